#pragma once

#include <QColor>

// The look of the application's hints (tool tips), which all windows share: a background and a
// one-pixel border of the interface colours. An invalid border leaves the frame to the desktop's
// style. GUI thread only, with a QApplication.
namespace HintLook {

void setBackground(const QColor& color);
void setBorder(const QColor& color);
QColor background();
QColor border();

} // namespace HintLook
