#pragma once

#include "audio/audiolibrary.h"
#include "draw/spectrum.h"
#include "draw/wavedata.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class PaintBox;
class PaintPop;
class QImage;
class QLabel;
class SettingsFile;
class TCircleScope;
class TOcilloScope;
class VisualizerBase;

// The 80 × 80 visualization panel of the main window: a picture (`Background`) under a drawing
// surface (`PaintBox`) inside a one-pixel flat frame, the routines that feed the visualizers from
// the audio library and apply a setting to all of them, and the commands of the surface's
// right-click menu `PaintPop`.
//
// The window owns the 37 ms paint timer and connects it to TimerPaintTimer; it calls clearFrame on
// Pause, Stop and when another playlist is opened, and runs the first showing's steps through
// showStoredBackground and restoreSettings.
//
// Routines that write a setting raise IniWriteError when the settings file refuses the write,
// after the new value is already in use; the menu's own commands catch it and show the error box.
//
// GUI thread only.
class VisualizationPanel : public QFrame {
    Q_OBJECT

public:
    // Picks a colour for a colour command: 0x00BBGGRR, or nothing when the user cancels.
    using ColorPicker = std::function<std::optional<int>()>;
    // The stream the paint timer draws: the program's current stream, 0 when there is none.
    using StreamAccessor = std::function<audio::Handle()>;

    static constexpr int kSize = 80;
    static constexpr int kPaintBoxSize = 78;

    // Visualization modes, the values of VisMode and of "Visualyzation".
    static constexpr int kCircleScope = 0;
    static constexpr int kOscilloscope = 1;
    static constexpr int kSpectrum = 2;

    // The visualizers, the settings file and whatever the accessor and the picker refer to must
    // outlive the panel. executableFolder ends with "/".
    VisualizationPanel(TSpectrum& spectrum, TOcilloScope& oscilloscope, TCircleScope& circleScope,
        SettingsFile& settings, const QString& executableFolder, StreamAccessor currentStream,
        ColorPicker pickColor, QWidget* parent = nullptr);
    ~VisualizationPanel() override;

    QLabel* background() const { return m_background; }
    PaintBox* paintBox() const { return m_paintBox; }
    PaintPop* paintPop() const { return m_paintPop; }

    QColor frameColor() const { return m_frameColor; }
    void setFrameColor(const QColor& color);

    int VisMode() const { return m_visMode; }
    // Takes effect from the next tick; neither marks a menu item nor writes the setting.
    void setVisMode(int mode) { m_visMode = mode; }
    // Marks the menu item of a visualization mode or draw mode; other numbers mark none.
    void markVisMode(int mode);
    void markDrawMode(int drawMode);

    // Draws one frame of the mode's visualizer for the stream onto the paint box, but only while
    // the stream plays; otherwise the last frame stays. Modes other than 0, 1 and 2 draw nothing.
    void DrawVisualization(audio::Handle stream, std::uint8_t mode);

    // Sets the draw mode of all three visualizers; stores nothing.
    void SetVisDrawMode(std::uint8_t drawMode);
    // Each sets the colour (0x00BBGGRR) on the visualizers that use it, then writes its key.
    void SetVisBackColor(int color);
    void SetVisPenColor(int color);
    void SetVisPeakColor(int color);
    // Gives the picture to the circle scope, the oscilloscope and the spectrum, in that order, and
    // makes them use it.
    void SetVisBackground(const QImage& picture);

    // Fits the picture file into a white 80 × 80 bitmap, stores it as "Images/Background.bmp",
    // shows it and gives it to the visualizers. A picture that cannot be read, or a bitmap that
    // cannot be stored, is reported in an error box and changes nothing. True when applied.
    bool applyBackgroundPicture(const QString& file);

    // The first showing's visualization steps. The stored "Images/Background.bmp" is shown and
    // given to the visualizers; false, and nothing changes, when it cannot be read.
    bool showStoredBackground();
    // Restores the mode and draw mode with their marks and the three colours that are set
    // (non-zero), which writes those back.
    void restoreSettings();

public slots:
    // A tick of the paint timer: draws the current stream in the chosen mode unless the main
    // window is minimised or there is no stream.
    void TimerPaintTimer();
    // Removes the last frame so that the background picture shows.
    void clearFrame();

    // The menu's commands. Called directly, the ones that write raise IniWriteError.
    void Circle1Click();
    void Oscilloscope1Click();
    void Spectrum1Click();
    void Line1Click();
    void Solid1Click();
    void Pixel1Click();
    void Baclcolor1Click();
    void Pencolor1Click();
    void Peackcolor1Click();
    // Asks for a picture in "Images/Background/" and applies it.
    void Background1Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseVisMode(int mode);
    void chooseDrawMode(int drawMode);
    // Runs a menu command; a refused settings write ends it with the toolkit's error box.
    void runMenuCommand(void (VisualizationPanel::*command)());

    // The circle scope, the oscilloscope and the spectrum: the order every setting reaches them in.
    std::array<VisualizerBase*, 3> visualizers() const;

    TSpectrum& m_spectrum;
    TOcilloScope& m_oscilloscope;
    TCircleScope& m_circleScope;
    SettingsFile& m_settings;
    const QString m_executableFolder;
    StreamAccessor m_currentStream;
    ColorPicker m_pickColor;

    QColor m_frameColor;
    QLabel* m_background = nullptr;
    PaintBox* m_paintBox = nullptr;
    PaintPop* m_paintPop = nullptr;

    int m_visMode = kCircleScope;
    // The buffers of one frame; the parts the audio library does not fill stay 0.
    TWaveData m_waveData {};
    TFFTData m_fftData {};
};
