#include "panelook.h"

#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>

namespace {

// Names on disk may hold line breaks; a row shows its texts on one line all the same.
QString oneLine(const QString& text)
{
    QString line = text.trimmed();
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

void drawFittedText(QPainter* painter, const QRect& rect, const QString& text)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const QString fitted = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted);
}

// A single-selection list keeps its current row selected, so "current and selected" marks the
// row the user last chose. Keyboard focus is deliberately left out: the row stays marked while
// the user works the transport buttons.
bool holdsFocus(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!(option.state & QStyle::State_Selected))
        return false;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view)
        return true;
    const QModelIndex current = view->currentIndex();
    return current.isValid() && current.row() == index.row() && current.parent() == index.parent();
}

} // namespace

FileRowDelegate::FileRowDelegate(const QIcon& rowIcon, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_rowIcon(rowIcon)
    , m_selectionColor(Theme::kItemSelectColor)
    , m_lineColor(Theme::kInterfaceColor)
{
}

QRect FileRowDelegate::labelRect(const QRect& cellRect, int column)
{
    const int left = column == 0 ? kTextMargin + kIconToLabel : kTextMargin;
    return cellRect.adjusted(left, 0, -kTextMargin, 0);
}

void FileRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QRect cell = item.rect;
    const int column = index.column();

    painter->save();
    // Each cell fills its own part of the row; together they cover the row's whole width, the
    // stretched last column reaching the pane's right edge.
    painter->fillRect(cell, holdsFocus(item, index) ? m_selectionColor : QColor(Qt::white));

    if (column <= kLastDrawnColumn) {
        const QRect label = labelRect(cell, column);
        if (column == 0 && !m_rowIcon.isNull()) {
            // Half the spare height, truncated toward zero rather than floored: in a row lower
            // than the icon, the icon overhangs the top by the smaller half.
            const int top = label.top() + (label.height() - kIconSize) / 2;
            m_rowIcon.paint(painter, QRect(label.left() - kIconToLabel, top, kIconSize, kIconSize));
        }
        QFont font = item.font;
        font.setPixelSize(kTextPixelSize);
        painter->setFont(font);
        painter->setPen(item.palette.color(QPalette::Text));
        drawFittedText(painter, label, oneLine(item.text));
    }

    painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), m_lineColor);
    painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

MusicListDelegate::MusicListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_selectionColor(Theme::kItemSelectColor)
{
}

void MusicListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const bool selected = item.state & QStyle::State_Selected;
    const QRect field = item.rect.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);

    painter->save();
    painter->fillRect(item.rect, Qt::white);
    painter->fillRect(field, selected ? m_selectionColor : QColor(Qt::white));
    painter->setFont(item.font);
    painter->setPen(selected ? QColor(Qt::black) : item.palette.color(QPalette::Text));
    drawFittedText(painter, field.adjusted(kTextMargin, 0, -kTextMargin, 0), oneLine(item.text));
    painter->restore();
}

QSize MusicListDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
}

PaneLook::PaneLook(
    QListWidget* musicLists, QTreeWidget* fileList, const QIcon& rowIcon, QObject* parent)
    : QObject(parent)
    , m_musicLists(musicLists)
    , m_fileList(fileList)
    , m_selectionColor(Theme::kItemSelectColor)
    , m_lineColor(Theme::kInterfaceColor)
{
    if (m_musicLists) {
        m_musicListItems = new MusicListDelegate(m_musicLists);
        m_musicLists->setItemDelegate(m_musicListItems);
        m_musicLists->setUniformItemSizes(true);
        // Tool tips reach the viewport first and travel up to the list when ignored there.
        m_musicLists->installEventFilter(this);
        m_musicLists->viewport()->installEventFilter(this);
    }
    if (m_fileList) {
        m_fileRows = new FileRowDelegate(rowIcon, m_fileList);
        m_fileList->setItemDelegate(m_fileRows);
        // Every row has the same height, which spares the view measuring thousands of rows.
        m_fileList->setUniformRowHeights(true);
        m_fileList->installEventFilter(this);
        FileListResize();
    }
}

QColor PaneLook::selectionColor() const { return m_selectionColor; }

void PaneLook::setSelectionColor(const QColor& color)
{
    m_selectionColor = color;
    if (m_musicListItems)
        m_musicListItems->setSelectionColor(color);
    if (m_fileRows)
        m_fileRows->setSelectionColor(color);
    repaint();
}

QColor PaneLook::lineColor() const { return m_lineColor; }

void PaneLook::setLineColor(const QColor& color)
{
    m_lineColor = color;
    if (m_fileRows)
        m_fileRows->setLineColor(color);
    repaint();
}

void PaneLook::FileListResize()
{
    if (m_fileList)
        m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool PaneLook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_musicLists
        && (watched == m_musicLists || watched == m_musicLists->viewport())) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Resize && watched == m_fileList)
        FileListResize();
    return QObject::eventFilter(watched, event);
}

void PaneLook::repaint()
{
    if (m_musicLists)
        m_musicLists->viewport()->update();
    if (m_fileList)
        m_fileList->viewport()->update();
}
