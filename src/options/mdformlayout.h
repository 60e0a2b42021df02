#pragma once

#include <QPoint>
#include <QSize>
#include <QSlider>

class GradientButton;
class GradientPanel;
class ImageButton;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;

// An equalizer band's slider. It reports a release of any mouse button over it once the slider has
// taken the release, so the level it reports is the one it shows.
class BandSlider : public QSlider {
    Q_OBJECT

public:
    explicit BandSlider(QWidget* parent = nullptr);

signals:
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The controls of the options dialog under the names their captions and colours find them by.
struct MDFormControls {
    GradientPanel* MainPanel = nullptr;
    ImageButton* CLOSEIMG = nullptr;
    QLabel* CAPLAB = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget* EXP = nullptr;
    QWidget* Settings = nullptr;
    // The equalizer page.
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    BandSlider* vsEQBASS = nullptr;
    BandSlider* vsEQMID = nullptr;
    BandSlider* vsEQTREBLE = nullptr;
    QCheckBox* chkEqualizer = nullptr;
    // The settings page.
    QLabel* Label6 = nullptr;
    QLabel* ColorLab = nullptr;
    QWidget* CPanel1 = nullptr;
    QToolButton* RzToolButton1 = nullptr;
    QLabel* ColorFix = nullptr;
    QWidget* CPanel2 = nullptr;
    QToolButton* RzToolButton2 = nullptr;
    QLabel* Item_SelectColor = nullptr;
    QWidget* CPanel3 = nullptr;
    QToolButton* RzToolButton3 = nullptr;
    QLabel* LANLEB = nullptr;
    QComboBox* LanguageList = nullptr;
    QLabel* AssociationLeb = nullptr;
    QListWidget* AssList = nullptr;
    GradientButton* OkBtn = nullptr;
};

// The dialog's place, its pages and the sizes it takes for each.
namespace MDFormGeometry {
// Where the dialog first appears; later showings keep the place it was dragged to.
constexpr QPoint kFirstPlace(416, 206);
// The pages of PageControl, in their order.
constexpr int kEqualizerPage = 0;
constexpr int kSettingsPage = 1;
constexpr QSize kEqualizerSize(120, 175);
constexpr QSize kEqualizerPageSize(116, 148);
constexpr int kEqualizerCloseLeft = 102;
constexpr QSize kSettingsSize(189, 237);
constexpr QSize kSettingsPageSize(187, 216);
constexpr int kSettingsCloseLeft = 171;
constexpr int kCloseTop = 3;
} // namespace MDFormGeometry

// Builds the controls of the options dialog inside dialog, each with its object name at its place,
// its built-in caption and its design colours, on the settings page; sets the dialog's name, font,
// size and position. Connects nothing. GUI thread only.
MDFormControls buildMDFormLayout(QDialog* dialog);

// Sets the page control's size: the main panel fills the dialog and the page control keeps to its
// bottom edge, inside the border, whatever size either is given.
void placePageControl(QDialog* dialog, const MDFormControls& controls, QSize pageSize);
// The colour that fills a plain area: a colour swatch or a rule under the title.
void setFill(QWidget* widget, const QColor& color);
// The colour of a slider's track.
void setTrackColor(QSlider* slider, const QColor& color);
