/*
 * Builds every control of the options dialog in fixed pixel positions and returns them in
 * MDFormControls for TMDForm to wire. buildMDFormLayout sizes the dialog, lays the title over a
 * full-size main panel, stacks the two white pages in PageControl and fills them, then places the
 * page control for the settings page. placePageControl is called again at each showing to fit the
 * dialog to the chosen page, and setFill and setTrackColor are the palette helpers the dialog uses
 * for colour changes.
 */
#include "mdformlayout.h"

#include "i18n/languagetexts.h"
#include "options/gradientbutton.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/screenfit.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>

#include <array>

using namespace Qt::StringLiterals;
using namespace MDFormGeometry;

namespace {

// The dialog's own background before the user chooses one, a little deeper than the main
// window's.
const QColor kDesignBackground(79, 167, 255);
const QColor kAssListHighlight(255, 170, 255);
const QColor kSilver(192, 192, 192);

constexpr QSize kDesignSize(191, 237);
constexpr int kCloseSize = 16;
// The main panel's flat border; the page control sits inside it.
constexpr int kBorder = 1;

constexpr int kLevelCount = 20;
constexpr int kDesignLevel = 10;
constexpr int kAssItemHeight = 17;
// Up to the colour swatches, and up to the equalizer page's edge.
constexpr int kSettingsLabelWidth = 128;
constexpr int kCheckBoxWidth = 94;

// Names and places the widget and hands it back under its own type, so a call can be assigned
// straight to a typed member.
template <typename Widget>
Widget* place(Widget* widget, const QString& name, int left, int top, int width, int height)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label of the built-in text's height. Labels that the language switch re-captions get room up
// to the next control, since a label does not grow with its text.
QLabel* label(
    QWidget* parent, const QString& name, const QString& text, int left, int top, int width = 0)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    // adjustSize gives the label its text's width and height; a width above 0 then replaces only
    // the width.
    label->adjustSize();
    if (width > 0)
        label->resize(width, label->height());
    return label;
}

// A filled area of one colour: the colour swatches and the rules under the title.
template <typename Widget> Widget* filled(Widget* widget, const QColor& color)
{
    // Without autoFillBackground the Window colour set by setFill would not be painted.
    widget->setAutoFillBackground(true);
    setFill(widget, color);
    return widget;
}

// A rule under the page's title, one text line high until the page is shown.
QLabel* rule(QWidget* page, const QString& name)
{
    QLabel* rule = filled(new QLabel(page), Theme::kFrameColor);
    rule->setObjectName(name);
    // Spans the full settings page width; placePageControl later sets it to the width of the page
    // being shown.
    rule->setGeometry(0, 0, kSettingsPageSize.width(), rule->sizeHint().height());
    return rule;
}

void buildTitle(QDialog* dialog, MDFormControls& c)
{
    c.MainPanel
        = place(new GradientPanel(dialog), u"MainPanel"_s, 0, 0, dialog->width(), dialog->height());
    c.MainPanel->setGradientColors(QColor(), kDesignBackground);
    c.MainPanel->setFrameColor(Theme::kFrameColor);

    c.CLOSEIMG = new ImageButton(u":/title/close.png"_s, u":/title/close-hover.png"_s, c.MainPanel);
    // Placed where the settings page wants it, since that page is shown first; FormShow moves it
    // per page.
    place(c.CLOSEIMG, u"CLOSEIMG"_s, kSettingsCloseLeft, kCloseTop, kCloseSize, kCloseSize);

    c.CAPLAB = place(new QLabel(u"选项"_s, c.MainPanel), u"CAPLAB"_s, 5, 3, 95, 15);
    QFont title = dialog->font();
    title.setPixelSize(12);
    title.setBold(true);
    c.CAPLAB->setFont(title);
}

void buildEqualizerPage(MDFormControls& c)
{
    QWidget* page = c.EXP;
    c.Label2 = rule(page, u"Label2"_s);
    // Each band's caption sits just right of its slider's left edge: 12, 49 and 85 against 11, 47
    // and 83.
    c.Label3 = label(page, u"Label3"_s, u"125hz"_s, 12, 126);
    c.Label4 = label(page, u"Label4"_s, u"1khz"_s, 49, 126);
    c.Label5 = label(page, u"Label5"_s, u"8khz"_s, 85, 126);

    const std::array<QString, 3> names { u"vsEQBASS"_s, u"vsEQMID"_s, u"vsEQTREBLE"_s };
    const std::array<int, 3> lefts { 11, 47, 83 };
    std::array<BandSlider*, 3> bands {};
    for (std::size_t band = 0; band < bands.size(); ++band) {
        bands[band] = place(new BandSlider(page), names[band], lefts[band], 25, 30, 101);
        // Levels 0 to 20, starting in the middle at 10 until FormShow loads the equalizer's
        // levels.
        bands[band]->setRange(0, kLevelCount);
        bands[band]->setValue(kDesignLevel);
        setTrackColor(bands[band], Theme::kFrameColor);
    }
    c.vsEQBASS = bands[0];
    c.vsEQMID = bands[1];
    c.vsEQTREBLE = bands[2];

    c.chkEqualizer = new QCheckBox(u"均衡器"_s, page);
    c.chkEqualizer->setObjectName(u"chkEqualizer"_s);
    c.chkEqualizer->move(20, 4);
    c.chkEqualizer->adjustSize();
    // Widened to kCheckBoxWidth after adjustSize, leaving room for a caption longer than the
    // built-in one.
    c.chkEqualizer->resize(kCheckBoxWidth, c.chkEqualizer->height());
}

QToolButton* colourButton(QWidget* page, const QString& name, int top)
{
    // At x 160, just right of the swatches, which end at 134 + 20 = 154.
    auto* button = place(new QToolButton(page), name, 160, top, 21, 21);
    button->setAutoRaise(true);
    button->setIcon(ImageList::icon(ImageList::kColour));
    button->setIconSize(QSize(16, 16));
    return button;
}

void buildColourRows(MDFormControls& c)
{
    QWidget* page = c.Settings;
    const auto swatch = [page](const QString& name, int top, const QColor& color) {
        // Every swatch sits at x 134 and is 20 pixels square; only its top and colour vary.
        return place(filled(new QWidget(page), color), name, 134, top, 20, 20);
    };
    c.ColorLab = label(page, u"ColorLab"_s, u"背景色 → "_s, 3, 10, kSettingsLabelWidth);
    c.CPanel1 = swatch(u"CPanel1"_s, 6, kDesignBackground);
    c.RzToolButton1 = colourButton(page, u"RzToolButton1"_s, 6);
    c.ColorFix = label(page, u"ColorFix"_s, u"边框色 → "_s, 3, 36, kSettingsLabelWidth);
    c.CPanel2 = swatch(u"CPanel2"_s, 32, Theme::kFrameColor);
    c.RzToolButton2 = colourButton(page, u"RzToolButton2"_s, 33);
    c.Item_SelectColor
        = label(page, u"Item_SelectColor"_s, u"选择背景色 → "_s, 3, 60, kSettingsLabelWidth);
    // The selection swatch starts silver; FormShow fills it from the stored selection colour when
    // there is one.
    c.CPanel3 = swatch(u"CPanel3"_s, 58, kSilver);
    c.RzToolButton3 = colourButton(page, u"RzToolButton3"_s, 58);
}

void buildSettingsPage(MDFormControls& c)
{
    QWidget* page = c.Settings;
    c.Label6 = rule(page, u"Label6"_s);
    buildColourRows(c);

    c.LANLEB = label(page, u"LANLEB"_s, u"语言 → "_s, 5, 88, 92);
    c.LanguageList = place(new QComboBox(page), u"LanguageList"_s, 98, 85, 86, 21);
    c.LanguageList->setIconSize(QSize(16, 16));
    // Item order must match the language codes, since the dialog takes the index as the code.
    c.LanguageList->addItem(QIcon(u":/flags/cn.png"_s), u"Chinese"_s);
    c.LanguageList->addItem(QIcon(u":/flags/us.png"_s), u"English-US"_s);
    c.LanguageList->setCurrentIndex(kChinese);

    c.AssociationLeb = label(page, u"AssociationLeb"_s, u"关联 ↓ "_s, 5, 122, 180);
    c.AssList = place(new QListWidget(page), u"AssList"_s, 2, 140, 59, 77);
    c.AssList->setFrameShape(QFrame::NoFrame);
    c.AssList->setUniformItemSizes(true);
    // The list is 59 pixels wide, made for an 8-point face beside a 13-pixel check box: at the
    // desktop's larger default the names were cut to "*.m...".
    QFont small = c.AssList->font();
    small.setPixelSize(11);
    c.AssList->setFont(small);
    c.AssList->setTextElideMode(Qt::ElideNone);
    QPalette highlight = c.AssList->palette();
    highlight.setColor(QPalette::Highlight, kAssListHighlight);
    c.AssList->setPalette(highlight);
    // The row order is the FileAssociations row order: row 0 is mp3, row 3 flac.
    for (const QString& type : { u"*.mp3"_s, u"*.wma"_s, u"*.ape"_s, u"*.flac"_s }) {
        auto* item = new QListWidgetItem(type, c.AssList);
        // Checkable but unchecked here; FormShow sets each mark from isAssociated.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Four rows of 17 pixels take 68 of the list's 77.
        item->setSizeHint(QSize(c.AssList->width(), kAssItemHeight));
    }

    c.OkBtn = place(new GradientButton(page), u"OkBtn"_s, 108, 167, 66, 17);
    c.OkBtn->setText(u"  确定"_s);
    c.OkBtn->setIcon(ImageList::icon(ImageList::kCheckMark));
    c.OkBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The OK button starts on the design background; FormShow replaces it with the main panel's
    // gradient end.
    c.OkBtn->setColorTo(kDesignBackground);
}

QWidget* page(const QString& name)
{
    // Made without a parent; addWidget reparents it into the page control.
    QWidget* page = filled(new QWidget, Qt::white);
    page->setObjectName(name);
    return page;
}

} // namespace

BandSlider::BandSlider(QWidget* parent)
    : QSlider(Qt::Vertical, parent)
{
}

void BandSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    // A release outside the slider emits nothing, so the level dragged to stays unapplied until a
    // release inside it.
    if (rect().contains(event->position().toPoint()))
        emit released();
}

MDFormControls buildMDFormLayout(QDialog* dialog)
{
    dialog->setObjectName(u"MDForm"_s);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Set before the controls are built, so each adjustSize measures text in this face.
    font.setPointSize(8);
    dialog->setFont(font);
    dialog->setFixedSize(kDesignSize);
    moveKeptOnScreen(dialog, kFirstPlace);

    MDFormControls c;
    buildTitle(dialog, c);
    c.PageControl = new QStackedWidget(c.MainPanel);
    c.PageControl->setObjectName(u"PageControl"_s);
    // A press on a page is the page's own, not the start of a drag of the dialog.
    c.PageControl->setAttribute(Qt::WA_NoMousePropagation);
    c.EXP = page(u"EXP"_s);
    c.Settings = page(u"Settings"_s);
    c.PageControl->addWidget(c.EXP);
    c.PageControl->addWidget(c.Settings);
    // The settings page is current while building, matching the close button's first place and the
    // page size used below.
    c.PageControl->setCurrentIndex(kSettingsPage);

    buildEqualizerPage(c);
    buildSettingsPage(c);
    placePageControl(dialog, c, kSettingsPageSize);
    return c;
}

void placePageControl(QDialog* dialog, const MDFormControls& controls, QSize pageSize)
{
    controls.MainPanel->setGeometry(dialog->rect());
    // The page sits at the bottom inside the border: in the 237-high design size a page 200 high
    // would start at 237 - 1 - 200 = 36.
    controls.PageControl->setGeometry(kBorder, dialog->height() - kBorder - pageSize.height(),
        pageSize.width(), pageSize.height());
    controls.Label2->resize(pageSize.width(), controls.Label2->height());
    // Both rules are resized whichever page is shown, since each page keeps its own.
    controls.Label6->resize(pageSize.width(), controls.Label6->height());
}

void setFill(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Window is the role an auto-filled widget paints its background with.
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

void setTrackColor(QSlider* slider, const QColor& color)
{
    QPalette palette = slider->palette();
    // The colour goes in the Highlight role; TMDForm reads it back from there for the OK button.
    palette.setColor(QPalette::Highlight, color);
    slider->setPalette(palette);
}
