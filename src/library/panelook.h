#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

class QListWidget;
class QTreeWidget;

// Paints the rows of the file pane (FileListAdvancedCustomDrawItem): each cell of a row is filled
// with the selection colour when the row is the current one and selected, else with white; the
// first column shows the row icon and the caption, the second and third the size and length
// texts, the fourth (the full path) nothing; a one-pixel line in the line colour closes every row
// at its bottom. The painting replaces the style's, so no focus frame or hover mark appears.
class FileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Height of a row: the 16-pixel icon with one blank pixel above it and the row's line below.
    static constexpr int kRowHeight = 18;
    static constexpr int kIconSize = 16;
    // The icon's left edge lies this far left of the caption's text rectangle.
    static constexpr int kIconToLabel = 18;
    // Blank kept between a text and its column's edges, so an ellipsis never touches the next
    // column's text.
    static constexpr int kTextMargin = 2;
    static constexpr int kTextPixelSize = 11;
    // Columns past the length column hold data that is never drawn.
    static constexpr int kLastDrawnColumn = 2;

    explicit FileRowDelegate(const QIcon& rowIcon, QObject* parent = nullptr);

    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& color) { m_selectionColor = color; }
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& color) { m_lineColor = color; }

    // The rectangle a column's text is drawn in, within the cell rectangle of that column; in the
    // first column it begins after the icon slot.
    static QRect labelRect(const QRect& cellRect, int column);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QIcon m_rowIcon;
    QColor m_selectionColor;
    QColor m_lineColor;
};

// Paints the items of the list of playlists: each on a white field inside a white frame with
// square corners, the selected one on the selection colour with black text.
class MusicListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 22;
    static constexpr int kFrameWidth = 1;
    static constexpr int kTextMargin = 2;

    explicit MusicListDelegate(QObject* parent = nullptr);

    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& color) { m_selectionColor = color; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_selectionColor;
};

// The look of the two playlist panes: installs both delegates, fixes the item heights, turns tool
// tips off over the list of playlists and keeps the file pane's horizontal scroll bar hidden. The
// colour theme changes the two colours at run time through the setters, which repaint the panes.
// GUI thread only.
class PaneLook : public QObject {
    Q_OBJECT

public:
    PaneLook(QListWidget* musicLists, QTreeWidget* fileList, const QIcon& rowIcon,
        QObject* parent = nullptr);

    // The item-selection colour, shared by the selected playlist and the selected row.
    QColor selectionColor() const;
    void setSelectionColor(const QColor& color);
    // The line under every row of the file pane (the main panel's gradient end colour).
    QColor lineColor() const;
    void setLineColor(const QColor& color);

    // The columns together are wider than the pane, so the blank fourth column stays outside the
    // visible width; the scroll bar that would reach it is hidden again after every resize.
    void FileListResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaint();

    QPointer<QListWidget> m_musicLists;
    QPointer<QTreeWidget> m_fileList;
    // Owned by their views, which may outlive this object.
    QPointer<FileRowDelegate> m_fileRows;
    QPointer<MusicListDelegate> m_musicListItems;
    QColor m_selectionColor;
    QColor m_lineColor;
};
