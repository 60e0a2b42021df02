#pragma once

#include <QColor>
#include <QImage>
#include <QString>

enum class TitleButton { Hide, Minimize, Close };

// Title strip buttons, 16 x 16: a white glyph with a thin dark rim for the blue gradient; the
// hover picture adds a soft round backdrop.
QImage titleButton(TitleButton button, bool hover);

// The application and tray icon at any of its sizes (16 to 256).
QImage appIcon(int size);

// The pointing hand shown while a button is held; 32 x 32 with the fingertip at (0, 0), its hot
// spot.
QImage downCursor();

QImage chinaFlag();
QImage unitedStatesFlag();

// The note drawn at the start of every row of the file pane (16 or 32).
QImage musicRowIcon(int size);

// A page with a coloured label band naming its file type (16, 32 or 48). At 16 the band carries
// no letters, only the colour.
QImage fileTypeIcon(const QString& label, const QColor& band, int size);
