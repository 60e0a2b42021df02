#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

// Driving the real player in an X server from outside, as a user would: xdotool for the pointer
// and the keyboard, ImageMagick's import for the pixels on the screen.
namespace xsession {

inline constexpr int kTimeoutMs = 30000;

inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kTimeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QString xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// The player's visible main window, found by its exact caption; empty when there is none.
inline QString visibleWindow()
{
    return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Lurimo$") })
        .split(u'\n')
        .value(0);
}

// The player's window once it shows, or an empty string after timeoutMs. Looked for until it is
// first found and not again after: xdotool's search can miss a window for a moment while others
// come and go, so a second look (as QTRY_VERIFY takes) could fail a window that is there.
inline QString waitForVisibleWindow(int timeoutMs)
{
    QString window;
    if (!QTest::qWaitFor([&window] { return !(window = visibleWindow()).isEmpty(); }, timeoutMs))
        return {};
    return window;
}

// Whether the player's window was found hidden within timeoutMs.
inline bool waitForHiddenWindow(int timeoutMs)
{
    return QTest::qWaitFor([] { return visibleWindow().isEmpty(); }, timeoutMs);
}

inline QPoint windowPosition(const QString& window)
{
    const QString text = xdotool({ QStringLiteral("getwindowgeometry"), window });
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(text);
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                            : QPoint(-10000, -10000);
}

// Clicks (or double-clicks) a mouse button at a point of the screen.
inline void clickAt(const QPoint& point, int button = 1, int repeat = 1)
{
    xdotool(
        { QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()) });
    xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
        QString::number(button) });
}

// The pixels of a rectangle of the screen, as a PNG.
inline QByteArray grabScreen(const QRect& area)
{
    QProcess process;
    process.start(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
            QStringLiteral("%1x%2+%3+%4")
                .arg(area.width())
                .arg(area.height())
                .arg(area.x())
                .arg(area.y()),
            QStringLiteral("png:-") });
    process.waitForFinished(kTimeoutMs);
    return process.readAllStandardOutput();
}

// The rows the file pane shows: each row ends in a line of the interface colour (the built-in
// one unless another was chosen) across the pane.
inline int rowLinesIn(const QImage& pane, const QColor& line = QColor(91, 173, 255))
{
    int rows = 0;
    for (int y = 0; y < pane.height(); ++y) {
        int matching = 0;
        for (int x = 0; x < pane.width(); ++x)
            matching += pane.pixelColor(x, y) == line ? 1 : 0;
        rows += matching > pane.width() * 3 / 4 ? 1 : 0;
    }
    return rows;
}

// The file pane of the main window whose top left corner is at corner.
inline QRect filePane(const QPoint& corner)
{
    return { corner + QPoint(1 + 73, 152), QSize(280, 335) };
}

} // namespace xsession
