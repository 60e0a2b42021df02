#include "library/panelook.h"
#include "widgets/gradientsplitter.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QColor kIconColor(255, 0, 255);
const QColor kSilver(192, 192, 192);
const QColor kLineColor(91, 173, 255);
const QColor kWhite(255, 255, 255);
const int kColumnWidths[] = { 190, 70, 60, 26 };
// A family other than the application's, so a row drawn in the wrong font shows.
const QString kWindowFontFamily = u"DejaVu Serif"_s;

QFont rowFont()
{
    QFont font(kWindowFontFamily);
    font.setPixelSize(FileRowDelegate::kTextPixelSize);
    return font;
}

QIcon rowIcon()
{
    QPixmap pixmap(FileRowDelegate::kIconSize, FileRowDelegate::kIconSize);
    pixmap.fill(kIconColor);
    return QIcon(pixmap);
}

// Counts the paint events a widget receives, to see that a setter asks for a repaint.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The two panes as the window lays them out: a 368-pixel panel split into the 68-pixel list of
// playlists, a 5-pixel handle and the file pane with its four columns.
struct Panes {
    QWidget panel;
    GradientSplitter* splitter;
    QListWidget* musicLists;
    QTreeWidget* fileList;
    std::unique_ptr<PaneLook> look;

    Panes()
    {
        panel.resize(368, 335);
        panel.setFont(QFont(kWindowFontFamily, 8));
        splitter = new GradientSplitter(Qt::Horizontal, &panel);
        splitter->setGeometry(panel.rect());
        splitter->setHandleWidth(5);
        splitter->setChildrenCollapsible(false);
        musicLists = new QListWidget;
        musicLists->setFrameShape(QFrame::NoFrame);
        fileList = new QTreeWidget;
        fileList->setFrameShape(QFrame::NoFrame);
        fileList->setColumnCount(4);
        fileList->setHeaderHidden(true);
        fileList->setRootIsDecorated(false);
        fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
        fileList->setIconSize(QSize(16, 16));
        fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (int column = 0; column < 4; ++column)
            fileList->setColumnWidth(column, kColumnWidths[column]);
        splitter->addWidget(musicLists);
        splitter->addWidget(fileList);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({ 68, 368 - 68 - 5 });
        look = std::make_unique<PaneLook>(musicLists, fileList, rowIcon());
    }

    void addRow(const QString& caption, const QString& size = u"3.50   MB"_s,
        const QString& length = u"03:25"_s)
    {
        new QTreeWidgetItem(fileList, { caption, size, length, u"/music/"_s + caption });
    }

    bool show()
    {
        panel.show();
        return QTest::qWaitForWindowExposed(&panel);
    }

    QRect rowRect(int row) const
    {
        const QRect first = fileList->visualRect(fileList->model()->index(row, 0));
        return QRect(0, first.top(), fileList->viewport()->width(), first.height());
    }

    QRect cellRect(int row, int column) const
    {
        return fileList->visualRect(fileList->model()->index(row, column));
    }

    QImage files() const { return fileList->viewport()->grab().toImage(); }
    QImage lists() const { return musicLists->viewport()->grab().toImage(); }
};

// The smallest rectangle holding every pixel of the given colour inside area.
QRect boundsOf(const QImage& image, const QRect& area, const QColor& color)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class TestPaneLook : public QObject {
    Q_OBJECT

private slots:
    void rowFillFollowsCurrentSelectedRow_data();
    void rowFillFollowsCurrentSelectedRow();
    void rowIconSitsInTheSlotLeftOfTheCaption();
    void rowTextsShowTrimmedOnOneLineAndElided_data();
    void rowTextsShowTrimmedOnOneLineAndElided();
    void musicListItemsAreFramedFields();
    void settersRecolourBothPanes();
    void musicListsShowNoToolTips();
    void horizontalScrollBarStaysHidden();
};

void TestPaneLook::rowFillFollowsCurrentSelectedRow_data()
{
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("filledRow");

    QTest::newRow("current and selected") << 1 << 0 << QList<int> { 1 } << 1;
    QTest::newRow("current cell in another column") << 1 << 2 << QList<int> { 1 } << 1;
    QTest::newRow("selected, current elsewhere") << 0 << 0 << QList<int> { 2 } << -1;
    QTest::newRow("current, nothing selected") << 1 << 0 << QList<int> {} << -1;
    QTest::newRow("no current row") << -1 << 0 << QList<int> {} << -1;
}

void TestPaneLook::rowFillFollowsCurrentSelectedRow()
{
    // Only the row that is current and selected is filled with the selection colour, whatever
    // cell of it is current and without keyboard focus; every other row is white; each row ends in
    // a line across the whole visible width on its last pixel line.
    QFETCH(int, currentRow);
    QFETCH(int, currentColumn);
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, filledRow);

    Panes panes;
    for (int row = 0; row < 3; ++row)
        panes.addRow(u"Track %1.mp3"_s.arg(row));
    QItemSelectionModel* selection = panes.fileList->selectionModel();
    QAbstractItemModel* model = panes.fileList->model();
    if (currentRow >= 0) {
        selection->setCurrentIndex(
            model->index(currentRow, currentColumn), QItemSelectionModel::NoUpdate);
    }
    for (int row : selectedRows)
        selection->select(
            model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(panes.show());
    QVERIFY(!panes.fileList->hasFocus());

    const QImage image = panes.files();
    const int right = panes.fileList->viewport()->width() - 1;
    QCOMPARE(right, 294);
    for (int row = 0; row < 3; ++row) {
        const QRect rect = panes.rowRect(row);
        QCOMPARE(rect.height(), FileRowDelegate::kRowHeight);
        const QColor fill = row == filledRow ? kSilver : kWhite;
        // The top pixel line holds neither icon nor text.
        for (int x : { 0, 1, 100, 189, 190, 200, 260, right })
            QCOMPARE(image.pixelColor(x, rect.top()), fill);
        QCOMPARE(image.pixelColor(0, rect.bottom() - 1), fill);
        for (int x : { 0, 150, 190, 259, right })
            QCOMPARE(image.pixelColor(x, rect.bottom()), kLineColor);
    }
}

void TestPaneLook::rowIconSitsInTheSlotLeftOfTheCaption()
{
    // The row icon is drawn 16 by 16 with its left edge 18 pixels left of the caption's text
    // rectangle and centred in the row's height, also on a selected row; the caption's text
    // starts inside its rectangle, to the icon's right.
    Panes panes;
    panes.addRow(u"First.mp3"_s);
    panes.addRow(u"Second.mp3"_s);
    panes.fileList->setCurrentItem(panes.fileList->topLevelItem(1));
    QVERIFY(panes.show());

    const QImage image = panes.files();
    for (int row = 0; row < 2; ++row) {
        const QRect cell = panes.cellRect(row, 0);
        const QRect label = FileRowDelegate::labelRect(cell, 0);
        const QRect expected(label.left() - 18, cell.top() + (cell.height() - 16) / 2, 16, 16);
        QCOMPARE(boundsOf(image, panes.rowRect(row), kIconColor), expected);

        const QColor fill = row == 1 ? kSilver : kWhite;
        int firstInk = -1;
        for (int x = expected.right() + 1; x < cell.right() && firstInk < 0; ++x) {
            for (int y = cell.top(); y < cell.bottom() && firstInk < 0; ++y) {
                if (image.pixelColor(x, y) != fill)
                    firstInk = x;
            }
        }
        QVERIFY(firstInk >= label.left());
        QVERIFY(firstInk <= label.left() + 2);
    }
}

void TestPaneLook::rowTextsShowTrimmedOnOneLineAndElided_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    const QFontMetrics metrics(rowFont());
    const auto fitted = [&](const QString& text, int column) {
        const QRect label
            = FileRowDelegate::labelRect(QRect(0, 0, kColumnWidths[column], 18), column);
        return metrics.elidedText(text, Qt::ElideRight, label.width());
    };
    const QString longCaption
        = u"A very long caption of a live recording, second night, encore.mp3"_s;
    const QString longSize = u"123456789012.00   KB"_s;

    QTest::newRow("caption trimmed") << 0 << u"   Song.mp3  "_s << u"Song.mp3"_s;
    QTest::newRow("size trimmed") << 1 << u" 3.50   MB "_s << u"3.50   MB"_s;
    QTest::newRow("length trimmed") << 2 << u"\t03:25 "_s << u"03:25"_s;
    QTest::newRow("line break shown as a blank") << 0 << u"Song\nName.mp3"_s << u"Song Name.mp3"_s;
    QTest::newRow("long caption elided") << 0 << longCaption << fitted(longCaption, 0);
    QTest::newRow("long size elided") << 1 << longSize << fitted(longSize, 1);
    QVERIFY(fitted(longCaption, 0).endsWith(u'…') && fitted(longSize, 1).endsWith(u'…'));
}

void TestPaneLook::rowTextsShowTrimmedOnOneLineAndElided()
{
    // A stored text is drawn trimmed, on one line and cut with an ellipsis at its end, in the
    // window's font 11 pixels high, left-aligned and vertically centred in its column's text
    // rectangle; no ink passes that rectangle.
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    Panes panes;
    QStringList texts(4);
    texts[column] = stored;
    new QTreeWidgetItem(panes.fileList, texts);
    QVERIFY(panes.show());

    const QImage image = panes.files();
    const QRect cell = panes.cellRect(0, column);
    const QRect label = FileRowDelegate::labelRect(cell, column).intersected(image.rect());
    QImage expected(label.size(), image.format());
    expected.fill(kWhite);
    QPainter painter(&expected);
    painter.setFont(rowFont());
    painter.drawText(QRect(QPoint(0, 0), FileRowDelegate::labelRect(cell, column).size()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.end();
    QImage blank(label.size(), image.format());
    blank.fill(kWhite);
    QVERIFY(expected != blank);
    // The row's last pixel line holds the line, not text.
    QCOMPARE(image.copy(label.adjusted(0, 0, 0, -1)),
        expected.copy(0, 0, expected.width(), expected.height() - 1));

    // Between this column's text rectangle and the next one's lies only the white fill.
    const int gapLeft = label.right() + 1;
    const int gapRight
        = FileRowDelegate::labelRect(panes.cellRect(0, column + 1), column + 1).left();
    for (int x = gapLeft; x < gapRight && x < image.width(); ++x) {
        for (int y = cell.top(); y < cell.bottom(); ++y)
            QCOMPARE(image.pixelColor(x, y), kWhite);
    }
}

void TestPaneLook::musicListItemsAreFramedFields()
{
    // Playlist names stand 22 pixels apart on white fields in a white frame; the selected one's
    // field takes the selection colour and its text is black even where the palette's text colour
    // is not; below the last name the list shows its background.
    Panes panes;
    QPalette palette = panes.musicLists->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    panes.musicLists->setPalette(palette);
    panes.musicLists->addItems({ u"Rock"_s, u"Jazz"_s, u"Blues"_s });
    panes.musicLists->setCurrentRow(1);

    QVERIFY(panes.show());
    const QImage image = panes.lists();
    for (int row = 0; row < 3; ++row) {
        const QRect rect = panes.musicLists->visualItemRect(panes.musicLists->item(row));
        QCOMPARE(rect.top(), row * MusicListDelegate::kItemHeight);
        QCOMPARE(rect.height(), MusicListDelegate::kItemHeight);
        const QColor field = row == 1 ? kSilver : kWhite;
        QCOMPARE(image.pixelColor(rect.left(), rect.top()), kWhite);
        QCOMPARE(image.pixelColor(rect.right(), rect.bottom()), kWhite);
        QCOMPARE(image.pixelColor(rect.left() + 1, rect.top() + 1), field);
        QCOMPARE(image.pixelColor(rect.right() - 1, rect.bottom() - 1), field);

        // The darkest pixel of the text tells its colour.
        QColor ink = field;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() + pixel.green() < ink.red() + ink.green())
                    ink = pixel;
            }
        }
        QVERIFY2(ink.red() < 100, qPrintable(ink.name()));
        if (row == 1)
            QVERIFY2(ink.blue() < 100, qPrintable(ink.name()));
        else
            QVERIFY2(ink.blue() > 200, qPrintable(ink.name()));
    }
    QCOMPARE(image.pixelColor(10, 3 * MusicListDelegate::kItemHeight + 5),
        panes.musicLists->palette().color(QPalette::Base));
}

void TestPaneLook::settersRecolourBothPanes()
{
    // The colour theme's new selection and line colours repaint both panes at once and show in
    // the selected playlist, the selected row and every row's line.
    Panes panes;
    panes.musicLists->addItems({ u"Rock"_s, u"Jazz"_s });
    panes.musicLists->setCurrentRow(0);
    panes.addRow(u"One.mp3"_s);
    panes.addRow(u"Two.mp3"_s);
    panes.fileList->setCurrentItem(panes.fileList->topLevelItem(0));
    QVERIFY(panes.show());
    QCOMPARE(panes.look->selectionColor(), kSilver);
    QCOMPARE(panes.look->lineColor(), kLineColor);

    PaintCounter listPaints(panes.musicLists->viewport());
    PaintCounter filePaints(panes.fileList->viewport());
    const QColor selection(200, 30, 30);
    const QColor line(20, 160, 20);
    panes.look->setSelectionColor(selection);
    panes.look->setLineColor(line);
    QCOMPARE(panes.look->selectionColor(), selection);
    QCOMPARE(panes.look->lineColor(), line);
    QTRY_VERIFY(listPaints.count > 0 && filePaints.count > 0);

    const QImage files = panes.files();
    QCOMPARE(files.pixelColor(100, panes.rowRect(0).top()), selection);
    QCOMPARE(files.pixelColor(100, panes.rowRect(1).top()), kWhite);
    QCOMPARE(files.pixelColor(100, panes.rowRect(0).bottom()), line);
    QCOMPARE(files.pixelColor(100, panes.rowRect(1).bottom()), line);
    const QImage lists = panes.lists();
    QCOMPARE(lists.pixelColor(2, 2), selection);
    QCOMPARE(lists.pixelColor(2, MusicListDelegate::kItemHeight + 2), kWhite);
}

void TestPaneLook::musicListsShowNoToolTips()
{
    // Pointing at a playlist shows no tool tip, neither an item's own nor the list's, while the
    // same list without the look would show one.
    Panes panes;
    QListWidget plain(&panes.panel);
    plain.setGeometry(0, 200, 60, 100);
    for (QListWidget* list : { panes.musicLists, &plain }) {
        list->addItem(u"Rock"_s);
        list->item(0)->setToolTip(u"All the rock"_s);
        list->setToolTip(u"Playlists"_s);
    }
    QVERIFY(panes.show());

    // A tip stays up for a moment after it is told to go; each probe waits until it has gone.
    const auto tipAt = [](QListWidget* list, const QPoint& pos) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return u"(previous tip still up)"_s;
        QHelpEvent event(QEvent::ToolTip, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(&plain, QPoint(5, 5)), u"All the rock"_s);
    QCOMPARE(tipAt(&plain, QPoint(5, 80)), u"Playlists"_s);
    QCOMPARE(tipAt(panes.musicLists, QPoint(5, 5)), QString());
    QCOMPARE(tipAt(panes.musicLists, QPoint(5, 80)), QString());
}

void TestPaneLook::horizontalScrollBarStaysHidden()
{
    // At the window's layout the four columns are wider than the file pane, the blank fourth one
    // lying wholly outside it, and no horizontal scroll bar shows, even after something asked for
    // one and the pane was resized.
    Panes panes;
    for (int row = 0; row < 40; ++row)
        panes.addRow(u"Track %1.mp3"_s.arg(row));
    QVERIFY(panes.show());
    QHeaderView* header = panes.fileList->header();
    const int visibleWidth = panes.fileList->viewport()->width();
    QVERIFY(visibleWidth <= 295);
    QVERIFY(header->sectionViewportPosition(3) >= visibleWidth);
    QVERIFY(header->length() > visibleWidth);
    QVERIFY(!panes.fileList->horizontalScrollBar()->isVisible());

    panes.fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panes.splitter->setSizes({ 120, 243 });
    QTRY_COMPARE(panes.fileList->width(), 243);
    QCOMPARE(panes.fileList->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!panes.fileList->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestPaneLook)
#include "tst_panelook.moc"
