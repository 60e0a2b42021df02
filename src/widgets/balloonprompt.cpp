/*
 * Shows a frameless, modal question balloon with a pointer triangle placed against an anchor
 * widget, and a prompt object that runs such balloons and returns the answer. BalloonWindow lays
 * out title, icon, text and buttons; place sizes it, and position picks the side of the anchor,
 * the left edge and the pointer's x. setPointer turns that choice into layout margins, and outline
 * gives the shape used both for painting and for the window mask. BalloonPrompt::ask builds one
 * balloon per question, runs its event loop and tracks the texts still waiting so one question is
 * not asked twice at once.
 */
#include "balloonprompt.h"

#include "widgets/apptitle.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kPointerHeight = 14;
constexpr int kPointerWidth = 16;
constexpr int kPointerInset = 24;
constexpr qreal kCornerRadius = 8;
constexpr int kPadding = 10;
constexpr int kTextWidth = 260;

// Falls back to the primary screen when no screen holds the point, and to a fixed 1024 × 768 area
// when there is no screen at all, so a rectangle is returned in every case.
QRect screenAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

BalloonWindow::BalloonWindow(const QString& title, const QString& text, Buttons buttons,
    const QColor& background, const QColor& border, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_background(background)
    , m_border(border)
{
    setModal(true);
    setWindowTitle(title);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("BalloonTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);

    auto* icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(extent, extent));
    icon->setAlignment(Qt::AlignTop);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("BalloonText"));
    m_text->setTextFormat(Qt::PlainText);
    // A long question wraps at a fixed width, so that the balloon's height is known before it is
    // shown and it can be placed exactly.
    if (m_text->fontMetrics().horizontalAdvance(text) > kTextWidth) {
        m_text->setWordWrap(true);
        m_text->setFixedWidth(kTextWidth);
    }

    const QDialogButtonBox::StandardButtons standard = buttons == Buttons::YesNo
        ? QDialogButtonBox::Yes | QDialogButtonBox::No
        : QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel;
    m_buttons = new QDialogButtonBox(standard, this);
    // Yes is the default button, so Enter answers yes.
    m_buttons->button(QDialogButtonBox::Yes)->setDefault(true);
    // Any button other than Yes and No ends the balloon as cancelled.
    connect(m_buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton* clicked) {
        switch (m_buttons->standardButton(clicked)) {
        case QDialogButtonBox::Yes:
            done(kAnswerYes);
            break;
        case QDialogButtonBox::No:
            done(kAnswerNo);
            break;
        default:
            done(kAnswerCancel);
            break;
        }
    });

    auto* body = new QHBoxLayout;
    body->setSpacing(kPadding);
    body->addWidget(icon);
    body->addWidget(m_text, 1);
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_title);
    m_layout->addLayout(body);
    m_layout->addWidget(m_buttons);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    // Starts pointing up at the standard inset so that the margins are set for the first size
    // computation; position replaces both values later.
    setPointer(true, kPointerInset);
}

QString BalloonWindow::title() const { return m_title->text(); }

QString BalloonWindow::text() const { return m_text->text(); }

// QDialogButtonBox::button returns null for a button the box lacks, so Cancel on a YesNo balloon
// yields null.
QAbstractButton* BalloonWindow::button(AnswerCode answer) const
{
    switch (answer) {
    case kAnswerYes:
        return m_buttons->button(QDialogButtonBox::Yes);
    case kAnswerNo:
        return m_buttons->button(QDialogButtonBox::No);
    case kAnswerCancel:
        return m_buttons->button(QDialogButtonBox::Cancel);
    }
    return nullptr;
}

// Escape and closing the window go through reject, so they end with kAnswerCancel rather than
// QDialog's Rejected code.
void BalloonWindow::reject() { done(kAnswerCancel); }

void BalloonWindow::setPointer(bool up, int x)
{
    m_pointsUp = up;
    m_pointerX = x;
    // The pointer's height is added to the margin on the side it sticks out from: pointing up, the
    // top margin is 10 + 14 = 24 and the bottom 10; pointing down the two swap.
    m_layout->setContentsMargins(kPadding, kPadding + (up ? kPointerHeight : 0), kPadding,
        kPadding + (up ? 0 : kPointerHeight));
    update();
}

void BalloonWindow::pointAt(const QWidget* anchor)
{
    m_anchor = anchor;
    place();
}

void BalloonWindow::showEvent(QShowEvent* event)
{
    // Showing can settle the size once more (fonts are final only then): place it again.
    place();
    QDialog::showEvent(event);
}

// Polishing and activating the layout first makes adjustSize use the final size hint, so position
// works with the size the balloon will have.
void BalloonWindow::place()
{
    ensurePolished();
    m_layout->activate();
    adjustSize();
    position();
}

void BalloonWindow::position()
{
    const QWidget* anchor = m_anchor;
    if (!anchor) {
        // With no anchor the balloon is centred on the screen holding the origin, or the primary
        // one.
        const QRect area = screenAreaAt(QPoint());
        move(area.center() - rect().center());
        return;
    }
    const QRect target(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Under a child widget the tip starts at its bottom centre; for a top-level window, at its
    // centre.
    QPoint tip
        = anchor->isWindow() ? target.center() : QPoint(target.center().x(), target.bottom());
    const QRect area = screenAreaAt(tip);
    // It hangs below the tip, pointing up, if its whole height fits above the screen area's
    // bottom; otherwise it goes above, and for a child widget the tip moves to the widget's top
    // edge so the balloon does not cover it.
    const bool up = tip.y() + height() <= area.bottom();
    if (!up && !anchor->isWindow())
        tip.setY(target.top());
    int left = tip.x() - kPointerInset;
    // The left edge starts 24 pixels left of the tip and is clamped to the screen area; qMax keeps
    // the bounds ordered when the balloon is wider than the area. E.g. tip x 10 in an area
    // starting at 0 gives left -14, clamped to 0.
    left = qBound(area.left(), left, qMax(area.left(), area.right() + 1 - width()));
    // The pointer's x is held at least kPointerWidth from each side so its base stays clear of the
    // rounded corners; in the example above, 10 - 0 = 10 is raised to 16.
    const int pointerX
        = qBound(kPointerWidth, tip.x() - left, qMax(kPointerWidth, width() - kPointerWidth));
    setPointer(up, pointerX);
    // Pointing down, the bottom row (height - 1) lands on the tip's y, the same row pointerTip
    // reports.
    move(left, up ? tip.y() : tip.y() - height() + 1);
}

QPoint BalloonWindow::pointerTip() const
{
    return mapToGlobal(QPoint(m_pointerX, m_pointsUp ? 0 : height() - 1));
}

QPainterPath BalloonWindow::outline() const
{
    // The half-pixel inset puts the one-pixel antialiased border on whole pixels.
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF body
        = whole.adjusted(0, m_pointsUp ? kPointerHeight : 0, 0, m_pointsUp ? 0 : -kPointerHeight);
    QPainterPath path;
    path.addRoundedRect(body, kCornerRadius, kCornerRadius);
    QPainterPath pointer;
    const qreal x = m_pointerX + 0.5;
    // The triangle's base reaches one pixel into the body, so their union leaves no seam at the
    // join.
    const qreal baseY = m_pointsUp ? body.top() + 1 : body.bottom() - 1;
    const qreal tipY = m_pointsUp ? whole.top() : whole.bottom();
    pointer.moveTo(x - kPointerWidth / 2.0, baseY);
    pointer.lineTo(x, tipY);
    pointer.lineTo(x + kPointerWidth / 2.0, baseY);
    pointer.closeSubpath();
    return path.united(pointer);
}

void BalloonWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_background);
    painter.drawPath(outline());
}

void BalloonWindow::resizeEvent(QResizeEvent* event)
{
    // Shaped by a mask rather than a translucent background, so that it also looks right on a
    // desktop without a compositor.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    QDialog::resizeEvent(event);
    // The layout can settle the size once more after showing; the pointer must stay on its mark.
    if (isVisible())
        position();
}

BalloonPrompt::BalloonPrompt(QObject* parent)
    : QObject(parent)
    , m_title(applicationTitle())
    , m_color(Theme::kBalloonColor)
    , m_borderColor(Theme::kBalloonBorderColor)
{
}

int BalloonPrompt::ask(const QString& text, BalloonWindow::Buttons buttons, QWidget* anchor)
{
    // The balloon's own event loop still takes calls from outside (the media controls' Quit runs
    // the exit command, which asks again): a question already waiting for its answer is not asked
    // a second time over itself, and the repeat is cancelled at once.
    if (m_waiting.contains(text))
        return kAnswerCancel;
    // Parented to the anchor's window; without an anchor the balloon has no parent.
    BalloonWindow balloon(
        m_title, text, buttons, m_color, m_borderColor, anchor ? anchor->window() : nullptr);
    balloon.pointAt(anchor);
    // Balloons can nest through the inner event loop, so the previous current balloon is saved and
    // restored after exec; QPointer turns it null if that balloon is destroyed meanwhile.
    const QPointer<BalloonWindow> outer = m_current;
    m_current = &balloon;
    m_waiting.append(text);
    const int answer = balloon.exec();
    // Removed once exec returns, so the same question can be asked again later.
    m_waiting.removeOne(text);
    m_current = outer;
    // A balloon closed by other means than its buttons counts as cancelled.
    return answer == kAnswerYes || answer == kAnswerNo ? answer : kAnswerCancel;
}
