/*
 * Builds the hint for the now-playing line from the label's text, taken as a path, and shows it as
 * a tooltip when the pointer enters the status strip. An event filter on the strip turns its Enter
 * events into RzPanelMouseEnter. A click on the label hands the same text to the desktop shell to
 * reveal the file.
 */
#include "nowplayingline.h"

#include "i18n/languagetexts.h"
#include "library/filerows.h"
#include "platform/desktopshell.h"
#include "widgets/veklabel.h"

#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QRect>
#include <QToolTip>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBalloonShowMs = 5000;

// The hint as rich text: the title in bold on its own line, and the text with its runs of blanks
// kept, since they separate size and length.
QString balloonHtml(const NowPlayingBalloon& balloon)
{
    // Escaping keeps characters such as < and & in a file name from being read as markup.
    return u"<qt><b>"_s + balloon.title.toHtmlEscaped() + u"</b><p style=\"white-space:pre\">"_s
        + balloon.text.toHtmlEscaped() + u"</p></qt>"_s;
}

} // namespace

std::optional<NowPlayingBalloon> nowPlayingBalloon(
    const QString& path, quint8 code, const std::function<QString(const QString& path)>& lengthText)
{
    const QFileInfo info(path);
    // isFile fails for an empty line, a missing file, a folder or a notice, so no hint shows.
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    NowPlayingBalloon balloon;
    balloon.title = info.fileName() + u" ↓ "_s;
    // Only these two codes have the fixed texts; other languages get the title alone.
    if (code == kChinese || code == kEnglish) {
        // The size prefix, SizeText such as "1.50   MB", the separator, then the length text.
        balloon.text = fixedText(FixedText::SizePrefix, code) + SizeText(FileSizeOf(path))
            + fixedText(FixedText::TimeSeparator, code) + lengthText(path);
    }
    return balloon;
}

NowPlayingLine::NowPlayingLine(TVekLabel* NameLabel, QWidget* RzPanel, const LanguageTexts& texts,
    std::function<QString(const QString& path)> lengthText, QObject* parent)
    : QObject(parent)
    , m_nameLabel(NameLabel)
    , m_rzPanel(RzPanel)
    , m_texts(texts)
    , m_lengthText(std::move(lengthText))
{
    // Watching the strip's events avoids subclassing it.
    m_rzPanel->installEventFilter(this);
    connect(m_nameLabel, &TVekLabel::clicked, this, &NowPlayingLine::NameLabelClick);
}

void NowPlayingLine::RzPanelMouseEnter()
{
    const std::optional<NowPlayingBalloon> balloon
        = nowPlayingBalloon(m_nameLabel->text(), m_texts.LagCode, m_lengthText);
    if (!balloon)
        return;
    // With an empty QRect the tip is not tied to an area and hides after kBalloonShowMs.
    QToolTip::showText(QCursor::pos(), balloonHtml(*balloon), m_rzPanel, QRect(), kBalloonShowMs);
}

void NowPlayingLine::NameLabelClick() { desktopshell::revealFile(m_nameLabel->text()); }

bool NowPlayingLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_rzPanel && event->type() == QEvent::Enter)
        RzPanelMouseEnter();
    // The event is never consumed, so the strip still gets its Enter.
    return QObject::eventFilter(watched, event);
}
