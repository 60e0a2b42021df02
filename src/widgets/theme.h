#pragma once

#include <QColor>

// The interface colours the window starts with, before the user chooses any.
namespace Theme {

// Gradient end colour of the main panel, the tool bar and the status strip.
inline const QColor kInterfaceColor(91, 173, 255);
// Flat borders and track bars.
inline const QColor kFrameColor(0, 128, 255);
// The selected playlist and the end of a selected menu item's gradient (silver).
inline const QColor kItemSelectColor(192, 192, 192);
// The balloon prompt before the user has chosen colours.
inline const QColor kBalloonColor(255, 255, 192);
inline const QColor kBalloonBorderColor(0, 0, 0);

} // namespace Theme
