/*
 * Builds the fixed-size main window's widgets with absolute positions: a gradient main panel fills
 * the window and carries the title strip, the visualization panel, the time labels and sliders, a
 * toolbar strip, a splitter holding the two list panes, and a status strip. Small helpers set a
 * widget's object name and geometry in one call and give labels, tool buttons and sliders a common
 * look. buildPlayFormLayout runs the section builders from top to bottom, and each one fills its
 * part of the returned layout. The status strip's label and panel are then shared into the
 * transport group as well. Nothing is connected here.
 */
#include "playformlayout.h"

#include "vis/visualizationpanel.h"
#include "widgets/apptitle.h"
#include "widgets/gradientpanel.h"
#include "widgets/gradientsplitter.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/screenfit.h"
#include "widgets/theme.h"
#include "widgets/veklabel.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTitleImageSize = 16;
constexpr int kToolButtonHeight = 25;
constexpr int kToolButtonWidth = 30;
constexpr int kAddButtonWidth = 40;
// Serves both as the splitter's handle width and as the amount subtracted when the panes are
// sized, so the two panes and the handle together fill the panel's width.
constexpr int kSplitterWidth = 5;
// The playlist-name pane starts this wide and the file list takes the rest: 368 − 68 − 5 = 295
// pixels.
constexpr int kMusicListsWidth = 68;
constexpr int kNameLabelLeft = 4;
const QString kHomePage = u"https://lurimo.org/"_s;

enum class Weight { Normal, Bold };

// Starts from the platform's general font and changes only its size and weight, so the family
// follows the desktop.
QFont systemFont(int pointSize, Weight weight = Weight::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(pointSize);
    font.setBold(weight == Weight::Bold);
    return font;
}

QFont linkFont(const QString& family)
{
    // An empty family falls back to the 8-point system font. The pixel size set next replaces that
    // point size in either case, so only the family is kept from the fallback.
    QFont font = family.isEmpty() ? systemFont(8) : QFont(family);
    font.setPixelSize(11);
    font.setUnderline(true);
    return font;
}

// Changes only the WindowText role, in a copy of the widget's palette, and sets the copy back.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Sets the object name and the absolute geometry together and returns the same pointer with its
// own type, so a widget can be made, placed and stored in one expression.
template <typename Widget>
Widget* place(Widget* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* timeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    // Sizes the label to the text it was given. These labels have no fixed width, so a longer text
    // grows rightwards from left, top.
    label->adjustSize();
    return label;
}

// Every toolbar button sits 2 pixels down in the 29-pixel toolbar strip and is 25 high, leaving 2
// pixels below it. Only left and width vary between buttons.
QToolButton* toolButton(QWidget* parent, const QString& name, int image, int left, int width)
{
    auto* button = new QToolButton(parent);
    place(button, name, left, 2, width, kToolButtonHeight);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(ImageList::icon(image));
    // With NoFocus, clicking a button does not take keyboard focus from the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QSlider* trackBar(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* slider = place(new QSlider(Qt::Horizontal, parent), name, left, top, width, height);
    slider->setFocusPolicy(Qt::NoFocus);
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, Theme::kFrameColor);
    slider->setPalette(palette);
    return slider;
}

GradientPanel* strip(QWidget* parent, const QString& name, int top, int height)
{
    // Strips run from x 1 and are 368 wide inside the 370-wide main panel, which leaves one pixel
    // of the main panel showing on each side.
    auto* panel = place(new GradientPanel(parent), name, 1, top, 368, height);
    panel->setGradientColors(Qt::white, Theme::kInterfaceColor);
    panel->setFrameVisible(false);
    return panel;
}

TitleStrip buildTitleStrip(GradientPanel* main)
{
    TitleStrip title;
    title.CAPLAB = place(new QLabel(applicationTitle(), main), u"CAPLAB"_s, 8, 3, 93, 14);
    title.CAPLAB->setFont(systemFont(9, Weight::Bold));

    // Each title image loads two resources, :/title/<picture>.png and its -hover variant, and is
    // placed as a 16 × 16 square at y 1.
    const auto titleImage = [main](const QString& name, const QString& picture, int left) {
        auto* image = new ImageButton(
            u":/title/%1.png"_s.arg(picture), u":/title/%1-hover.png"_s.arg(picture), main);
        return place(image, name, left, 1, kTitleImageSize, kTitleImageSize);
    };
    // The images sit 22 pixels apart (308, 330, 352), so the last one ends at 368, the same right
    // edge as the strips.
    title.IDOWN = titleImage(u"IDOWN"_s, u"hide"_s, 308);
    title.MINIMG = titleImage(u"MINIMG"_s, u"minimize"_s, 330);
    title.CLOSEIMG = titleImage(u"CLOSEIMG"_s, u"close"_s, 352);
    return title;
}

void buildUpperArea(GradientPanel* main, TransportControls& transport)
{
    const QString zero = u"00:00"_s;
    // The length label and the position label sit at y 52 with a "|" between them. Each starts as
    // 00:00 and is sized to that text.
    transport.LEGLAB = timeLabel(main, u"LEGLAB"_s, zero, 107, 52);
    transport.Label1 = timeLabel(main, u"Label1"_s, u"|"_s, 148, 52);
    transport.POSLAB = timeLabel(main, u"POSLAB"_s, zero, 165, 52);

    // Built by hand rather than through toolButton, because its top and height differ from that
    // helper's fixed 2 and 25. It gets the same raised, 16-pixel-icon, no-focus look.
    transport.volumeBtn = place(new QToolButton(main), u"volumeBtn"_s, 208, 48, 21, 21);
    transport.volumeBtn->setAutoRaise(true);
    transport.volumeBtn->setIconSize(QSize(16, 16));
    transport.volumeBtn->setIcon(ImageList::icon(ImageList::kSoundOn));
    transport.volumeBtn->setFocusPolicy(Qt::NoFocus);

    // Volume runs from 0 to 100 and starts at the top.
    transport.VOLTRACK = trackBar(main, u"VOLTRACK"_s, 235, 48, 133, 21);
    transport.VOLTRACK->setRange(0, 100);
    transport.VOLTRACK->setValue(100);
    // The position bar starts with a range of 0 to 1 and its thumb at the start.
    transport.TrackBar = trackBar(main, u"TrackBar"_s, 89, 90, 279, 20);
    transport.TrackBar->setRange(0, 1);
    transport.TrackBar->setValue(0);
}

void buildToolbar(GradientPanel* toolbar, TransportControls& transport, LibraryControls& library)
{
    // Buttons go left to right from x 4: the add button, 40 wide, then five 30-wide transport
    // buttons at 44, 74, 104, 134 and 164, ending at 194.
    int left = 4;
    library.AddFiles
        = toolButton(toolbar, u"AddFiles"_s, ImageList::kAddFile, left, kAddButtonWidth);
    left += kAddButtonWidth;
    // Captures left by reference, so each call places its button where the previous one ended and
    // then advances past it. The order of the calls below is therefore the order on screen.
    const auto next = [toolbar, &left](const QString& name, int image) {
        QToolButton* button = toolButton(toolbar, name, image, left, kToolButtonWidth);
        left += kToolButtonWidth;
        return button;
    };
    transport.BackBtn = next(u"BackBtn"_s, ImageList::kBack);
    transport.PlayBtn = next(u"PlayBtn"_s, ImageList::kPlay);
    transport.PauseBtn = next(u"PauseBtn"_s, ImageList::kPause);
    transport.StopBtn = next(u"StopBtn"_s, ImageList::kStop);
    transport.NextBtn = next(u"NextBtn"_s, ImageList::kNext);

    // A URL-type link label in the toolbar, with its target in LPSTR, an underlined 11-pixel font,
    // black text and a pointing-hand cursor.
    library.VekLabel1 = place(new TVekLabel(u"Lurimo"_s, toolbar), u"VekLabel1"_s, 241, 6, 79, 16);
    library.VekLabel1->setLinkType(TLinkType::URL);
    library.VekLabel1->LPSTR = kHomePage;
    library.VekLabel1->setFont(linkFont(u"Trebuchet MS"_s));
    setTextColor(library.VekLabel1, Qt::black);
    library.VekLabel1->setCursor(Qt::PointingHandCursor);
}

void buildPanes(GradientPanel* main, LibraryControls& library)
{
    // The pane area spans y 152 to 487 across the main panel. The status strip starts at 487,
    // directly below it. Auto-fill makes the panel paint its own background instead of letting the
    // gradient show through.
    library.Panel = place(new QWidget(main), u"Panel"_s, 1, 152, 368, 335);
    library.Panel->setAutoFillBackground(true);

    auto* splitter = new GradientSplitter(Qt::Horizontal, library.Panel);
    splitter->setObjectName(u"PaneSplitter"_s);
    // Sized once to the panel's rectangle and not put in a layout, so it keeps this size. The
    // window's fixed size keeps the panel from changing.
    splitter->setGeometry(library.Panel->rect());
    splitter->setHandleWidth(kSplitterWidth);
    splitter->setChildrenCollapsible(false);
    library.PaneSplitter = splitter;

    // Both panes are created without a parent; addWidget below reparents them into the splitter.
    library.MusicLists = new QListWidget;
    library.MusicLists->setObjectName(u"MusicLists"_s);
    library.MusicLists->setFrameShape(QFrame::NoFrame);

    QTreeWidget* files = new QTreeWidget;
    files->setObjectName(u"FileList"_s);
    files->setFrameShape(QFrame::NoFrame);
    // Four columns with fixed widths of 190 + 70 + 60 + 26 = 346 pixels, no header, no root
    // decoration, whole-row selection and no horizontal scroll bar.
    files->setColumnCount(4);
    files->setHeaderHidden(true);
    files->setRootIsDecorated(false);
    files->setSelectionBehavior(QAbstractItemView::SelectRows);
    files->setIconSize(QSize(16, 16));
    files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int columnWidths[] = { 190, 70, 60, 26 };
    for (int column = 0; column < 4; ++column)
        files->setColumnWidth(column, columnWidths[column]);
    library.FileList = files;

    // The order of adding makes the playlist-name pane index 0 on the left and the file list index
    // 1 on the right. The stretch factor and the handle below depend on those indices.
    splitter->addWidget(library.MusicLists);
    splitter->addWidget(library.FileList);
    splitter->setStretchFactor(1, 1);
    // The panes start at 68 and 368 − 68 − 5 = 295 pixels. Stretch factor 1 on index 1 sends any
    // extra width to the file list.
    splitter->setSizes(
        { kMusicListsWidth, library.Panel->width() - kMusicListsWidth - kSplitterWidth });
    // Handle 1 is the one between the two panes; QSplitter never shows handle 0. It is named so
    // that it can be found as AdvSplitter.
    library.AdvSplitter = splitter->handle(1);
    library.AdvSplitter->setObjectName(u"AdvSplitter"_s);
}

void buildStatusStrip(GradientPanel* main, LibraryControls& library)
{
    // The status strip is 20 pixels high and starts at 487, so it ends at 507, inside the
    // 508-pixel window.
    library.RzPanel = strip(main, u"RzPanel"_s, 487, 20);
    // A plain label with no link type. Its font comes from the system family at 11 pixels,
    // underlined, with navy text, and it is sized to its empty text at the start.
    library.NameLabel = new TVekLabel(library.RzPanel);
    library.NameLabel->setObjectName(u"NameLabel"_s);
    library.NameLabel->setLinkType(TLinkType::None);
    library.NameLabel->move(kNameLabelLeft, 5);
    library.NameLabel->setFont(linkFont(QString()));
    setTextColor(library.NameLabel, QColor(0, 0, 128));
    library.NameLabel->setCursor(Qt::PointingHandCursor);
    library.NameLabel->adjustSize();
}

} // namespace

PlayFormLayout buildPlayFormLayout(QWidget* window, VisualizationPanel* paintPanel)
{
    using namespace PlayFormGeometry;
    window->setObjectName(u"PlayForm"_s);
    window->setFont(systemFont(8));
    window->setFixedSize(kClientWidth, kClientHeight);
    // Starts from the window's initial left and top, which moveKeptOnScreen is given as the place
    // to move the window to.
    moveKeptOnScreen(window, { kInitialLeft, kInitialTop });

    PlayFormLayout layout;
    layout.MainPanel
        = place(new GradientPanel(window), u"MainPanel"_s, 0, 0, kClientWidth, kClientHeight);
    layout.MainPanel->setGradientColors(QColor(), Theme::kInterfaceColor);
    layout.MainPanel->setFrameColor(Theme::kFrameColor);

    // Sections are built from top to bottom. Because later siblings stack above earlier ones, the
    // strips and panes built last lie over anything they overlap.
    layout.title = buildTitleStrip(layout.MainPanel);
    layout.PaintPanel = paintPanel;
    // The visualization panel passed in is reparented into the main panel and placed at (8, 30),
    // under the title strip.
    paintPanel->setParent(layout.MainPanel);
    paintPanel->move(8, 30);
    buildUpperArea(layout.MainPanel, layout.transport);
    // The toolbar strip lies at y 123 and is 29 pixels high, between the position bar (y 90 to
    // 110) and the panes at 152.
    layout.Toolbar = strip(layout.MainPanel, u"Toolbar"_s, 123, 29);
    buildToolbar(layout.Toolbar, layout.transport, layout.library);
    buildPanes(layout.MainPanel, layout.library);
    buildStatusStrip(layout.MainPanel, layout.library);
    // The status strip's label and panel are made in the library group and their pointers copied
    // into the transport group, so both groups point to the same widgets. This has to come after
    // buildStatusStrip.
    layout.transport.NameLabel = layout.library.NameLabel;
    layout.transport.RzPanel = layout.library.RzPanel;
    return layout;
}
