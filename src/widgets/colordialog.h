#pragma once

#include <QColor>

#include <optional>

class QWidget;

// The colour dialog of the visualization menu and of the colour theme, over the toolkit's colour
// picker. It opens at the colour last picked; a cancel forgets that colour, so the next showing
// opens at the picker's default again.
//
// GUI thread only.
class ColorDialog {
public:
    // Shows the dialog modally over parent. The chosen colour as 0x00BBGGRR when the user
    // confirms; nothing when they cancel.
    std::optional<int> execute(QWidget* parent);

    // The colour the next showing opens at, when one was picked since the last cancel.
    std::optional<QColor> lastColor() const { return m_last; }

private:
    std::optional<QColor> m_last;
};
