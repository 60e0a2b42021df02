#include "mdform.h"

#include "i18n/languagetexts.h"
#include "options/colortheme.h"
#include "options/gradientbutton.h"
#include "playback/equalizer.h"
#include "settings/settingsfile.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/theme.h"
#include "widgets/writeerrorbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The dialog's own background before the user chooses one, a little deeper than the main
// window's.
const QColor kDesignBackground(79, 167, 255);
const QColor kAssListHighlight(255, 170, 255);
const QColor kSilver(192, 192, 192);

constexpr QSize kDesignSize(191, 237);
constexpr QSize kEqualizerSize(120, 175);
constexpr QSize kEqualizerPageSize(116, 148);
constexpr int kEqualizerCloseLeft = 102;
constexpr QSize kSettingsSize(189, 237);
constexpr QSize kSettingsPageSize(187, 216);
constexpr int kSettingsCloseLeft = 171;
constexpr int kCloseTop = 3;
constexpr int kCloseSize = 16;
// The main panel's flat border; the page control sits inside it.
constexpr int kBorder = 1;

constexpr int kLevelCount = 20;
constexpr int kDesignLevel = 10;
constexpr int kAssItemHeight = 17;
// Up to the colour swatches, and up to the equalizer page's edge.
constexpr int kSettingsLabelWidth = 128;
constexpr int kCheckBoxWidth = 94;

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
    label->adjustSize();
    if (width > 0)
        label->resize(width, label->height());
    return label;
}

void setFill(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// A filled area of one colour: the colour swatches and the rules under the title.
template <typename Widget> Widget* filled(Widget* widget, const QColor& color)
{
    widget->setAutoFillBackground(true);
    setFill(widget, color);
    return widget;
}

void setTrackColor(QSlider* slider, const QColor& color)
{
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, color);
    slider->setPalette(palette);
}

// An equalizer slider that reports a release of any mouse button over it once the slider has
// taken the release, so the level it reports is the one it shows.
class BandSlider : public QSlider {
public:
    BandSlider(std::function<void()> released, QWidget* parent)
        : QSlider(Qt::Vertical, parent)
        , m_released(std::move(released))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QSlider::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint()))
            m_released();
    }

private:
    std::function<void()> m_released;
};

} // namespace

TMDForm::TMDForm(SettingsFile& settings, LanguageTexts& texts, Equalizer& equalizer,
    FileAssociations& associations, ColorTheme& theme, ColorPicker pickColor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_settings(settings)
    , m_texts(texts)
    , m_equalizer(equalizer)
    , m_associations(associations)
    , m_theme(theme)
    , m_pickColor(std::move(pickColor))
{
    initImageResources();
    setObjectName(u"MDForm"_s);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(kDesignSize);
    move(kFirstPlace);
    buildControls();
    FormCreate();
}

void TMDForm::buildControls()
{
    MDFormControls& c = m_controls;
    c.MainPanel = place(new GradientPanel(this), u"MainPanel"_s, 0, 0, width(), height());
    c.MainPanel->setGradientColors(QColor(), kDesignBackground);
    c.MainPanel->setFrameColor(Theme::kFrameColor);
    c.MainPanel->installEventFilter(this);

    c.CLOSEIMG = new ImageButton(u":/title/close.png"_s, u":/title/close-hover.png"_s, c.MainPanel);
    place(c.CLOSEIMG, u"CLOSEIMG"_s, kSettingsCloseLeft, kCloseTop, kCloseSize, kCloseSize);
    connect(c.CLOSEIMG, &ImageButton::clicked, this, &TMDForm::CLOSEIMGClick);

    c.CAPLAB = place(new QLabel(u"选项"_s, c.MainPanel), u"CAPLAB"_s, 5, 3, 95, 15);
    QFont title = font();
    title.setPixelSize(12);
    title.setBold(true);
    c.CAPLAB->setFont(title);
    c.CAPLAB->installEventFilter(this);

    c.PageControl = new QStackedWidget(c.MainPanel);
    c.PageControl->setObjectName(u"PageControl"_s);
    // A press on a page is the page's own, not the start of a drag of the dialog.
    c.PageControl->setAttribute(Qt::WA_NoMousePropagation);
    c.EXP = filled(new QWidget, Qt::white);
    c.EXP->setObjectName(u"EXP"_s);
    c.Settings = filled(new QWidget, Qt::white);
    c.Settings->setObjectName(u"Settings"_s);
    c.PageControl->addWidget(c.EXP);
    c.PageControl->addWidget(c.Settings);
    c.PageControl->setCurrentIndex(kSettingsPage);

    buildEqualizerPage();
    buildSettingsPage();
    placePageControl(kSettingsPageSize.width(), kSettingsPageSize.height());
}

void TMDForm::buildEqualizerPage()
{
    MDFormControls& c = m_controls;
    QWidget* page = c.EXP;
    c.Label2 = filled(new QLabel(page), Theme::kFrameColor);
    c.Label2->setObjectName(u"Label2"_s);
    c.Label2->setGeometry(0, 0, kSettingsPageSize.width(), c.Label2->sizeHint().height());

    c.Label3 = label(page, u"Label3"_s, u"125hz"_s, 12, 126);
    c.Label4 = label(page, u"Label4"_s, u"1khz"_s, 49, 126);
    c.Label5 = label(page, u"Label5"_s, u"8khz"_s, 85, 126);

    const std::array<QString, 3> names { u"vsEQBASS"_s, u"vsEQMID"_s, u"vsEQTREBLE"_s };
    const std::array<int, 3> lefts { 11, 47, 83 };
    for (int band = 0; band < 3; ++band) {
        auto* slider = new BandSlider([this, band] { sliderMouseUp(band); }, page);
        place(slider, names[size_t(band)], lefts[size_t(band)], 25, 30, 101);
        slider->setRange(0, kLevelCount);
        slider->setValue(kDesignLevel);
        setTrackColor(slider, Theme::kFrameColor);
        m_bands[size_t(band)] = slider;
    }
    c.vsEQBASS = m_bands[0];
    c.vsEQMID = m_bands[1];
    c.vsEQTREBLE = m_bands[2];

    c.chkEqualizer = new QCheckBox(u"均衡器"_s, page);
    c.chkEqualizer->setObjectName(u"chkEqualizer"_s);
    c.chkEqualizer->move(20, 4);
    c.chkEqualizer->adjustSize();
    c.chkEqualizer->resize(kCheckBoxWidth, c.chkEqualizer->height());
    connect(c.chkEqualizer, &QCheckBox::clicked, this, &TMDForm::chkEqualizerClick);
}

void TMDForm::buildSettingsPage()
{
    MDFormControls& c = m_controls;
    QWidget* page = c.Settings;
    c.Label6 = filled(new QLabel(page), Theme::kFrameColor);
    c.Label6->setObjectName(u"Label6"_s);
    c.Label6->setGeometry(0, 0, kSettingsPageSize.width(), c.Label6->sizeHint().height());

    const auto swatch = [page](const QString& name, int top, const QColor& color) {
        return place(filled(new QWidget(page), color), name, 134, top, 20, 20);
    };
    const auto colourButton = [this, page](const QString& name, int top, void (TMDForm::*click)()) {
        auto* button = place(new QToolButton(page), name, 160, top, 21, 21);
        button->setAutoRaise(true);
        button->setIcon(ImageList::icon(ImageList::kColour));
        button->setIconSize(QSize(16, 16));
        connect(button, &QToolButton::clicked, this, click);
        return button;
    };
    c.ColorLab = label(page, u"ColorLab"_s, u"背景色 → "_s, 3, 10, kSettingsLabelWidth);
    c.CPanel1 = swatch(u"CPanel1"_s, 6, kDesignBackground);
    c.RzToolButton1 = colourButton(u"RzToolButton1"_s, 6, &TMDForm::RzToolButton1Click);
    c.ColorFix = label(page, u"ColorFix"_s, u"边框色 → "_s, 3, 36, kSettingsLabelWidth);
    c.CPanel2 = swatch(u"CPanel2"_s, 32, Theme::kFrameColor);
    c.RzToolButton2 = colourButton(u"RzToolButton2"_s, 33, &TMDForm::RzToolButton2Click);
    c.Item_SelectColor
        = label(page, u"Item_SelectColor"_s, u"选择背景色 → "_s, 3, 60, kSettingsLabelWidth);
    c.CPanel3 = swatch(u"CPanel3"_s, 58, kSilver);
    c.RzToolButton3 = colourButton(u"RzToolButton3"_s, 58, &TMDForm::RzToolButton3Click);

    c.LANLEB = label(page, u"LANLEB"_s, u"语言 → "_s, 5, 88, 92);
    c.LanguageList = place(new QComboBox(page), u"LanguageList"_s, 98, 85, 86, 21);
    c.LanguageList->setIconSize(QSize(16, 16));
    c.LanguageList->addItem(QIcon(u":/flags/cn.png"_s), u"Chinese"_s);
    c.LanguageList->addItem(QIcon(u":/flags/us.png"_s), u"English-US"_s);
    c.LanguageList->setCurrentIndex(kChinese);
    connect(c.LanguageList, &QComboBox::currentIndexChanged, this, &TMDForm::LanguageListChange);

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
    for (const QString& type : { u"*.mp3"_s, u"*.wma"_s, u"*.ape"_s, u"*.flac"_s }) {
        auto* item = new QListWidgetItem(type, c.AssList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(c.AssList->width(), kAssItemHeight));
    }

    c.OkBtn = place(new GradientButton(page), u"OkBtn"_s, 108, 167, 66, 17);
    c.OkBtn->setText(u"  确定"_s);
    c.OkBtn->setIcon(ImageList::icon(ImageList::kCheckMark));
    c.OkBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    c.OkBtn->setColorTo(kDesignBackground);
    connect(c.OkBtn, &QToolButton::clicked, this, &TMDForm::OkBtnClick);
}

void TMDForm::FormCreate()
{
    if (const int color = m_settings.ReadColour(SettingsKeys::kColor))
        setBackgroundColor(colorFromBgr(color));
    if (const int frame = m_settings.ReadColour(SettingsKeys::kFrameColor))
        setBorderColor(colorFromBgr(frame));
}

int TMDForm::showPage(int page)
{
    m_controls.PageControl->setCurrentIndex(page);
    return exec();
}

void TMDForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TMDForm::FormShow()
{
    MDFormControls& c = m_controls;
    switch (c.PageControl->currentIndex()) {
    case kEqualizerPage:
        c.Label2->resize(c.Label2->width(), 1);
        c.CAPLAB->setText(m_texts.ReadLagText(m_texts.LagCode, u"EQUALIZE"_s));
        setFixedSize(kEqualizerSize);
        placePageControl(kEqualizerPageSize.width(), kEqualizerPageSize.height());
        c.CLOSEIMG->move(kEqualizerCloseLeft, kCloseTop);
        for (int band = 0; band < Equalizer::kBandCount; ++band)
            m_bands[size_t(band)]->setValue(m_equalizer.EqLevels()[size_t(band)]);
        c.chkEqualizer->setChecked(m_equalizer.EqualizerOn());
        break;
    case kSettingsPage: {
        c.Label6->resize(c.Label6->width(), 1);
        setFixedSize(kSettingsSize);
        placePageControl(kSettingsPageSize.width(), kSettingsPageSize.height());
        c.CAPLAB->setText(m_texts.ReadLagText(m_texts.LagCode, u"OPTIONS"_s));
        c.CLOSEIMG->move(kSettingsCloseLeft, kCloseTop);
        // Showing the current language is no choice of one.
        const QSignalBlocker quiet(c.LanguageList);
        c.LanguageList->setCurrentIndex(m_texts.LagCode);
        // The registry is the only record, so marks changed without OK are forgotten here.
        for (int row = 0; row < FileAssociations::kRowCount; ++row) {
            c.AssList->item(row)->setCheckState(
                m_associations.isAssociated(row) ? Qt::Checked : Qt::Unchecked);
        }
        break;
    }
    default:
        break;
    }
    if (m_texts.LagCode == kEnglish)
        emit englishCaptionsWanted();
    if (const int selection = m_settings.ReadColour(SettingsKeys::kItemSelectColor))
        setFill(c.CPanel3, colorFromBgr(selection));
    c.OkBtn->setColorTo(c.MainPanel->gradientColorStop());
}

void TMDForm::placePageControl(int width, int height)
{
    // The main panel fills the dialog and the page control keeps to its bottom edge, inside the
    // border, whatever size either is given.
    m_controls.MainPanel->setGeometry(rect());
    m_controls.PageControl->setGeometry(kBorder, this->height() - kBorder - height, width, height);
    m_controls.Label2->resize(width, m_controls.Label2->height());
    m_controls.Label6->resize(width, m_controls.Label6->height());
}

void TMDForm::setBackgroundColor(const QColor& color)
{
    m_controls.MainPanel->setGradientColorStop(color);
    setFill(m_controls.CPanel1, color);
    for (QSlider* slider : m_bands)
        setTrackColor(slider, color);
}

void TMDForm::setBorderColor(const QColor& color)
{
    m_controls.MainPanel->setFrameColor(color);
    setFill(m_controls.CPanel2, color);
    setFill(m_controls.Label2, color);
    setFill(m_controls.Label6, color);
}

void TMDForm::CLOSEIMGClick() { reject(); }

void TMDForm::RzToolButton1Click()
{
    const std::optional<int> picked = m_pickColor();
    if (!picked)
        return;
    runCommand(this, [this, color = *picked] {
        m_theme.chooseBackground(color);
        setBackgroundColor(colorFromBgr(color));
        m_controls.OkBtn->setColorTo(m_controls.vsEQMID->palette().color(QPalette::Highlight));
    });
}

void TMDForm::RzToolButton2Click()
{
    const std::optional<int> picked = m_pickColor();
    if (!picked)
        return;
    runCommand(this, [this, color = *picked] {
        m_theme.chooseBorder(color);
        setBorderColor(colorFromBgr(color));
    });
}

void TMDForm::RzToolButton3Click()
{
    const std::optional<int> picked = m_pickColor();
    if (!picked)
        return;
    setFill(m_controls.CPanel3, colorFromBgr(*picked));
    const int shown = bgrFromColor(m_controls.CPanel3->palette().color(QPalette::Window));
    runCommand(this, [this, shown] { m_theme.chooseItemSelection(shown); });
}

void TMDForm::LanguageListChange(int index)
{
    if (index != kChinese && index != kEnglish)
        return;
    const auto code = quint8(index);
    m_texts.LagCode = code;
    emit languageChosen(code);
    runCommand(this, [this, code] {
        m_settings.WriteInteger(SettingsKeys::kLanguage, code);
        m_controls.CAPLAB->setText(fixedText(FixedText::OptionsTitle, code));
    });
}

void TMDForm::chkEqualizerClick()
{
    const bool on = m_controls.chkEqualizer->isChecked();
    runCommand(this, [this, on] { m_equalizer.SetEqualizerOn(on); });
}

void TMDForm::sliderMouseUp(int band)
{
    const int level = m_bands[size_t(band)]->value();
    runCommand(this, [this, band, level] { m_equalizer.SetEqBand(band, level); });
}

void TMDForm::OkBtnClick()
{
    std::array<bool, FileAssociations::kRowCount> checked {};
    for (int row = 0; row < FileAssociations::kRowCount; ++row)
        checked[size_t(row)] = m_controls.AssList->item(row)->checkState() == Qt::Checked;
    try {
        m_associations.apply(checked);
    } catch (const std::exception& error) {
        showErrorBox(this, QString::fromUtf8(error.what()));
    }
}

bool TMDForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_controls.MainPanel && watched != m_controls.CAPLAB)
        return QDialog::eventFilter(watched, event);
    // The title takes its own presses, so that they do not reach the panel under it a second
    // time in the panel's coordinates.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragOrigin = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            const QPoint offset = mouse->position().toPoint() - m_dragOrigin;
            move(pos() + offset);
        }
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}
