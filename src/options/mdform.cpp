/*
 * Drives the options dialog: the constructor builds the controls through buildMDFormLayout, wires
 * them and applies the stored colours, and every showing re-reads the equalizer, language and
 * association state through FormShow. Colour buttons go through the caller's picker, then through
 * ColorTheme for the main window and through the dialog's own setters for itself. Every action
 * that writes or applies something runs inside runCommand with this dialog as parent. Dragging is
 * done in eventFilter on the main panel and the title, while the page control keeps its own
 * presses.
 */
#include "mdform.h"

#include "i18n/languagetexts.h"
#include "options/colortheme.h"
#include "options/gradientbutton.h"
#include "playback/equalizer.h"
#include "settings/settingsfile.h"
#include "widgets/gradientpanel.h"
#include "widgets/imagebutton.h"
#include "widgets/imagelist.h"
#include "widgets/screenfit.h"
#include "widgets/writeerrorbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;
using namespace MDFormGeometry;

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
    m_controls = buildMDFormLayout(this);
    // Filled before connectControls, whose loop indexes it by band.
    m_bands = { m_controls.vsEQBASS, m_controls.vsEQMID, m_controls.vsEQTREBLE };
    connectControls();
    FormCreate();
}

void TMDForm::connectControls()
{
    const MDFormControls& c = m_controls;
    c.MainPanel->installEventFilter(this);
    c.CAPLAB->installEventFilter(this);
    connect(c.CLOSEIMG, &ImageButton::clicked, this, &TMDForm::CLOSEIMGClick);
    for (int band = 0; band < Equalizer::kBandCount; ++band) {
        connect(m_bands[size_t(band)], &BandSlider::released, this,
            [this, band] { sliderMouseUp(band); });
    }
    connect(c.chkEqualizer, &QCheckBox::clicked, this, &TMDForm::chkEqualizerClick);
    connect(c.RzToolButton1, &QToolButton::clicked, this, &TMDForm::RzToolButton1Click);
    connect(c.RzToolButton2, &QToolButton::clicked, this, &TMDForm::RzToolButton2Click);
    connect(c.RzToolButton3, &QToolButton::clicked, this, &TMDForm::RzToolButton3Click);
    connect(c.LanguageList, &QComboBox::currentIndexChanged, this, &TMDForm::LanguageListChange);
    connect(c.OkBtn, &QToolButton::clicked, this, &TMDForm::OkBtnClick);
}

void TMDForm::FormCreate()
{
    // A stored 0 leaves the design colour; the main window's controls are not touched here.
    if (const int color = m_settings.ReadColour(SettingsKeys::kColor))
        setBackgroundColor(colorFromBgr(color));
    if (const int frame = m_settings.ReadColour(SettingsKeys::kFrameColor))
        setBorderColor(colorFromBgr(frame));
}

int TMDForm::showPage(int page)
{
    m_controls.PageControl->setCurrentIndex(page);
    // exec blocks until the dialog closes; showEvent runs FormShow on the way in.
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
        // The rule is built one text line high; height 1 leaves a thin line under the title.
        c.Label2->resize(c.Label2->width(), 1);
        c.CAPLAB->setText(m_texts.ReadLagText(m_texts.LagCode, u"EQUALIZE"_s));
        setFixedSize(kEqualizerSize);
        placePageControl(this, c, kEqualizerPageSize);
        c.CLOSEIMG->move(kEqualizerCloseLeft, kCloseTop);
        // The sliders are reset from the equalizer, so a level moved without a release over its
        // slider is not kept.
        for (int band = 0; band < Equalizer::kBandCount; ++band)
            m_bands[size_t(band)]->setValue(m_equalizer.EqLevels()[size_t(band)]);
        c.chkEqualizer->setChecked(m_equalizer.EqualizerOn());
        break;
    case kSettingsPage: {
        c.Label6->resize(c.Label6->width(), 1);
        setFixedSize(kSettingsSize);
        placePageControl(this, c, kSettingsPageSize);
        c.CAPLAB->setText(m_texts.ReadLagText(m_texts.LagCode, u"OPTIONS"_s));
        c.CLOSEIMG->move(kSettingsCloseLeft, kCloseTop);
        // Showing the current language is no choice of one.
        const QSignalBlocker quiet(c.LanguageList);
        // The index is the language code, so the list's item order must stay Chinese, then
        // English.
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
    // Each page has its own size: the dialog stays where it was unless that page would leave
    // the screen.
    moveKeptOnScreen(this, pos());
    if (m_texts.LagCode == kEnglish)
        emit englishCaptionsWanted();
    if (const int selection = m_settings.ReadColour(SettingsKeys::kItemSelectColor))
        setFill(c.CPanel3, colorFromBgr(selection));
    // The OK button's resting end follows the main panel's gradient, whatever colour set it.
    c.OkBtn->setColorTo(c.MainPanel->gradientColorStop());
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
        // setBackgroundColor has just put color on the band sliders' Highlight, so the OK button
        // ends in the new background.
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
    // The swatch is filled first and the value stored is read back from it, so the setting matches
    // what the swatch shows.
    setFill(m_controls.CPanel3, colorFromBgr(*picked));
    const int shown = bgrFromColor(m_controls.CPanel3->palette().color(QPalette::Window));
    runCommand(this, [this, shown] { m_theme.chooseItemSelection(shown); });
}

void TMDForm::LanguageListChange(int index)
{
    // Any other index, such as -1 when the list has no current item, changes nothing.
    if (index != kChinese && index != kEnglish)
        return;
    const auto code = quint8(index);
    // Set and signalled before the write, so the window re-captions before the setting is written.
    m_texts.LagCode = code;
    emit languageChosen(code);
    runCommand(this, [this, code] {
        m_settings.WriteInteger(SettingsKeys::kLanguage, code);
        // Reached only after the write returns, so a failed write leaves the title as it was.
        m_controls.CAPLAB->setText(fixedText(FixedText::OptionsTitle, code));
    });
}

void TMDForm::chkEqualizerClick()
{
    // clicked comes after the toggle, so isChecked already holds the new state.
    const bool on = m_controls.chkEqualizer->isChecked();
    runCommand(this, [this, on] { m_equalizer.SetEqualizerOn(on); });
}

void TMDForm::sliderMouseUp(int band)
{
    // The level is read at release time and applied once, not on every step of a drag.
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
        // The error box shows the message; the dialog stays open, since OkBtnClick never closes
        // it.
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
        // The origin is in the watched control's coordinates, e.g. (10, 5) on the title.
        m_dragOrigin = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            const QPoint offset = mouse->position().toPoint() - m_dragOrigin;
            // Moving the dialog carries the control with it, so the pointer is back at the origin:
            // a move to (14, 7) shifts the dialog by (4, 2) and the next offset starts from zero
            // again.
            move(pos() + offset);
        }
        return true;
    }
    default:
        // Releases and all other events go on to the usual handling.
        return QDialog::eventFilter(watched, event);
    }
}
