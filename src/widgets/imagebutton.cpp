/*
 * Turns a label into a clickable picture. It swaps to a hover picture, loaded the first time the
 * pointer enters, and emits clicked() only for a left press followed by a left release inside it.
 */
#include "imagebutton.h"

#include <QCursor>
#include <QMouseEvent>

ImageButton::ImageButton(const QString& picture, const QString& hoverPicture, QWidget* parent)
    : QLabel(parent)
    , m_picture(picture)
    , m_hoverPath(hoverPicture)
{
    setPixmap(m_picture);
}

QCursor downCursor()
{
    const QPixmap picture(QStringLiteral(":/cursor/down.png"));
    if (picture.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(picture, 0, 0);
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    // A cursor already set on the widget is kept; since setCursor sets this attribute, the Down
    // cursor is built only on the first entry.
    if (!testAttribute(Qt::WA_SetCursor))
        setCursor(downCursor());
    // If the hover file fails to load, m_hover stays null and loading is tried again on each
    // entry, keeping the plain picture.
    if (m_hover.isNull() && !m_hoverPath.isEmpty())
        m_hover.load(m_hoverPath);
    if (!m_hover.isNull())
        setPixmap(m_hover);
    QLabel::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event)
{
    setPixmap(m_picture);
    QLabel::leaveEvent(event);
}

void ImageButton::mousePressEvent(QMouseEvent* event)
{
    // Any other button clears the flag, so a later left release alone does not count as a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release over the picture, as with any button.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
