#pragma once

#include "options/mdformlayout.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <optional>

class ColorTheme;
class Equalizer;
class LanguageTexts;
class SettingsFile;

// The player's own file types in the desktop's registry of file handlers, one per row of the
// options dialog's check list: mp3, wma, ape and flac. GUI thread only.
class FileAssociations {
public:
    static constexpr int kRowCount = 4;

    virtual ~FileAssociations() = default;

    // Whether the player's file type of the row is registered, whatever the extension now names.
    virtual bool isAssociated(int row) const = 0;
    // Registers the type of every checked row and releases every other, rows in order, then tells
    // the desktop that handlers changed. A failure raises an exception derived from std::exception
    // whose what() is the message for the error box, in UTF-8; the rows after it stay as they were
    // and the desktop is not told.
    virtual void apply(const std::array<bool, kRowCount>& checked) = 0;
};

// The options dialog `MDForm`: a frameless dialog made once, hidden, and shown modally on one of
// two pages, the equalizer (EXP) or the settings (colours, language, file associations). It is
// moved by dragging its background or title and closed by its close image; colour and language
// choices take effect at once, the association marks only when OK is pressed. The window shows
// the captions of a language through the two signals; the dialog sets none itself.
//
// GUI thread only.
class TMDForm : public QDialog {
    Q_OBJECT

public:
    // Picks a colour: 0x00BBGGRR, or nothing when the user cancels. The main window's one colour
    // dialog serves it.
    using ColorPicker = std::function<std::optional<int>()>;

    static constexpr int kEqualizerPage = MDFormGeometry::kEqualizerPage;
    static constexpr int kSettingsPage = MDFormGeometry::kSettingsPage;

    // Runs FormCreate. Everything handed in must outlive the dialog.
    TMDForm(SettingsFile& settings, LanguageTexts& texts, Equalizer& equalizer,
        FileAssociations& associations, ColorTheme& theme, ColorPicker pickColor,
        QWidget* parent = nullptr);

    const MDFormControls& controls() const { return m_controls; }

    // Selects the page (kEqualizerPage or kSettingsPage) and shows the dialog modally; the
    // dialog's result, which nobody needs.
    int showPage(int page);
    // The tray menu's options item and the file pane menu's equalizer item.
    void OPTIONS1Click() { showPage(kSettingsPage); }
    void Equalizer1Click() { showPage(kEqualizerPage); }

signals:
    // The user chose the language of code (0 or 1); LagCode is already set. The window puts that
    // language's captions on itself and on this dialog.
    void languageChosen(quint8 code);
    // A showing with LagCode 1: the window puts the English captions on this dialog.
    void englishCaptionsWanted();

public slots:
    void CLOSEIMGClick();
    void RzToolButton1Click();
    void RzToolButton2Click();
    void RzToolButton3Click();
    void LanguageListChange(int index);
    void chkEqualizerClick();
    void OkBtnClick();

protected:
    // Sizes the dialog to its page and fills the page, at every showing.
    void FormShow();
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void FormCreate();
    void setBackgroundColor(const QColor& color);
    void setBorderColor(const QColor& color);
    // A release of any mouse button over the band's slider applies its level.
    void sliderMouseUp(int band);

    SettingsFile& m_settings;
    LanguageTexts& m_texts;
    Equalizer& m_equalizer;
    FileAssociations& m_associations;
    ColorTheme& m_theme;
    ColorPicker m_pickColor;

    MDFormControls m_controls;
    std::array<BandSlider*, 3> m_bands {};
    // Where the button went down, in the coordinates of the pressed control.
    QPoint m_dragOrigin;
};
