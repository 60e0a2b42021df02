#include "veklabel.h"

#include "platform/desktopshell.h"

#include <QMouseEvent>
#include <QUrl>

namespace {

// How far the label drops while the pointer is over it, so that it visibly answers the pointer.
constexpr int kHoverDrop = 3;

} // namespace

TVekLabel::TVekLabel(QWidget* parent)
    : TVekLabel(QString(), parent)
{
}

TVekLabel::TVekLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // The window usually sets a font and colour of its own, which replace these.
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, QColor(113, 195, 247));
    setPalette(linkPalette);
}

void TVekLabel::Click()
{
    emit clicked();
    switch (m_linkType) {
    case TLinkType::URL:
        desktopshell::openUrl(QUrl::fromUserInput(LPSTR));
        break;
    case TLinkType::MailAddress:
        desktopshell::openMailTo(LPSTR);
        break;
    case TLinkType::OpenFile:
        desktopshell::openFile(LPSTR);
        break;
    case TLinkType::None:
        break;
    }
}

void TVekLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Kept from the parent: a press on the link must not also start what a press on the parent
    // does, such as dragging the window by its background.
    m_pressed = true;
    event->accept();
}

void TVekLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Like a button: the click counts only when the press and the release both fall on the label.
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Click();
}

void TVekLabel::enterEvent(QEnterEvent*)
{
    if (m_lowered)
        return;
    m_lowered = true;
    move(x(), y() + kHoverDrop);
}

void TVekLabel::leaveEvent(QEvent*)
{
    if (!m_lowered)
        return;
    m_lowered = false;
    move(x(), y() - kHoverDrop);
}
