/*
 * Builds the 80 × 80 panel from a label for the background picture and a PaintBox stacked above
 * it, both inset one pixel inside the frame, and connects each PaintPop item to a command through
 * runMenuCommand. On each paint-timer tick the stream accessor supplies a stream, and while it
 * plays DrawVisualization copies samples or FFT magnitudes into the panel's frame buffers and
 * hands them to the chosen visualizer, which draws onto the PaintBox. Mode and colour setters push
 * a value to the visualizers in visualizers() order before writing its settings key.
 */
#include "visualizationpanel.h"

#include "draw/circlescope.h"
#include "draw/drawmode.h"
#include "draw/ocilloscope.h"
#include "settings/settingsfile.h"
#include "vis/backgroundpicture.h"
#include "vis/paintbox.h"
#include "vis/paintpop.h"
#include "widgets/theme.h"
#include "widgets/writeerrorbox.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Where the visualizers draw, in frame coordinates: the circle's centre, the oscilloscope's first
// point (so that points 40 to 119 fill the 80 visible columns) and the spectrum's offset.
constexpr int kCircleX = 40;
constexpr int kCircleY = 40;
constexpr int kOscilloscopeX = -40;
constexpr int kOscilloscopeY = 40;

} // namespace

VisualizationPanel::VisualizationPanel(TSpectrum& spectrum, TOcilloScope& oscilloscope,
    TCircleScope& circleScope, SettingsFile& settings, const QString& executableFolder,
    StreamAccessor currentStream, ColorPicker pickColor, QWidget* parent)
    : QFrame(parent)
    , m_spectrum(spectrum)
    , m_oscilloscope(oscilloscope)
    , m_circleScope(circleScope)
    , m_settings(settings)
    , m_executableFolder(executableFolder)
    , m_currentStream(std::move(currentStream))
    , m_pickColor(std::move(pickColor))
    , m_frameColor(Theme::kFrameColor)
{
    setObjectName(u"PaintPanel"_s);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFixedSize(kSize, kSize);
    // The frame and the inside are painted here in full.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_background = new QLabel(this);
    m_background->setObjectName(u"Background"_s);
    // Placed at 1, 1 and 78 wide so that it lies exactly inside the one-pixel frame drawn in
    // paintEvent: 1 + 78 + 1 = 80.
    m_background->setGeometry(1, 1, kPaintBoxSize, kPaintBoxSize);
    // At its own size from the top-left corner; the label cuts what lies beyond 78 × 78.
    m_background->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Created after the label, so as the later sibling it stacks above it; while it holds no frame
    // it is transparent and the picture shows through.
    m_paintBox = new PaintBox(kPaintBoxSize, kPaintBoxSize, this);
    m_paintBox->setObjectName(u"PaintBox"_s);
    m_paintBox->move(1, 1);

    m_paintPop = new PaintPop(this);
    // With CustomContextMenu a right click emits customContextMenuRequested with a point in the
    // paint box's own coordinates, which mapToGlobal turns into the screen point where the menu
    // pops up.
    m_paintBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_paintBox, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { m_paintPop->popup(m_paintBox->mapToGlobal(position)); });

    // Every item runs its command through runMenuCommand rather than directly, so the command
    // executes inside runCommand and a refused settings write ends there instead of leaving the
    // slot.
    const auto bind = [this](QAction* item, void (VisualizationPanel::*command)()) {
        connect(item, &QAction::triggered, this, [this, command] { runMenuCommand(command); });
    };
    bind(m_paintPop->Circle1(), &VisualizationPanel::Circle1Click);
    bind(m_paintPop->Oscilloscope1(), &VisualizationPanel::Oscilloscope1Click);
    bind(m_paintPop->Spectrum1(), &VisualizationPanel::Spectrum1Click);
    bind(m_paintPop->Line1(), &VisualizationPanel::Line1Click);
    bind(m_paintPop->Solid1(), &VisualizationPanel::Solid1Click);
    bind(m_paintPop->Pixel1(), &VisualizationPanel::Pixel1Click);
    bind(m_paintPop->Baclcolor1(), &VisualizationPanel::Baclcolor1Click);
    bind(m_paintPop->Pencolor1(), &VisualizationPanel::Pencolor1Click);
    bind(m_paintPop->Peackcolor1(), &VisualizationPanel::Peackcolor1Click);
    bind(m_paintPop->Background1(), &VisualizationPanel::Background1Click);
}

VisualizationPanel::~VisualizationPanel() = default;

void VisualizationPanel::setFrameColor(const QColor& color)
{
    m_frameColor = color;
    update();
}

// Fills the contents (1 to 78 each way, inside the one-pixel frame) black, then outlines the rect
// narrowed by one at the right and bottom, so the one-pixel pen covers 0 and 79; together they
// touch every pixel, as WA_OpaquePaintEvent requires.
void VisualizationPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::black);
    painter.setPen(m_frameColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void VisualizationPanel::markVisMode(int mode) { m_paintPop->markVisMode(mode); }

void VisualizationPanel::markDrawMode(int drawMode) { m_paintPop->markDrawMode(drawMode); }

void VisualizationPanel::DrawVisualization(audio::Handle stream, std::uint8_t mode)
{
    if (audio::state(stream) != audio::ActiveState::Playing)
        return;

    switch (mode) {
    case kCircleScope:
    case kOscilloscope: {
        // The request's result is not looked at: whatever it leaves unfilled reads as silence.
        std::array<std::int16_t, 1024> samples {};
        audio::sampleData(stream, samples);
        // The library's buffer interleaves the channels, left then right, so 1024 values make 512
        // frames; each becomes one word with left in the low 16 bits and right in the high 16, the
        // layout waveSum takes apart. E.g. left -1 and right 2 give 0x0002FFFF.
        for (std::size_t frame = 0; frame < samples.size() / 2; ++frame) {
            // Going through uint16 keeps a negative sample to its own 16 bits instead of
            // sign-extending over the other channel's half.
            const auto left = static_cast<std::uint16_t>(samples[2 * frame]);
            const auto right = static_cast<std::uint16_t>(samples[2 * frame + 1]);
            m_waveData[frame] = std::uint32_t { left } | (std::uint32_t { right } << 16);
        }
        if (mode == kCircleScope)
            m_circleScope.Draw(*m_paintBox, m_waveData, kCircleX, kCircleY);
        else
            m_oscilloscope.Draw(*m_paintBox, m_waveData, kOscilloscopeX, kOscilloscopeY);
        break;
    }
    case kSpectrum: {
        std::array<float, 512> magnitudes {};
        audio::fftData(stream, magnitudes);
        // Only the first 512 entries of the FFT buffer are replaced; any entries past them keep
        // their values.
        std::copy(magnitudes.begin(), magnitudes.end(), m_fftData.begin());
        m_spectrum.Draw(*m_paintBox, m_fftData, 0, 0);
        break;
    }
    default:
        break;
    }
}

void VisualizationPanel::TimerPaintTimer()
{
    // Nothing is seen while the window is minimised, so the frame is not worth drawing.
    const audio::Handle stream = m_currentStream();
    // m_currentStream is asked first, so a tick with no stream returns before touching the window
    // state.
    if (stream == 0 || window()->isMinimized())
        return;
    // Modes 0 to 2 pass the low-byte mask unchanged.
    DrawVisualization(stream, static_cast<std::uint8_t>(m_visMode & 0xFF));
}

void VisualizationPanel::clearFrame() { m_paintBox->clearFrame(); }

std::array<VisualizerBase*, 3> VisualizationPanel::visualizers() const
{
    return { &m_circleScope, &m_oscilloscope, &m_spectrum };
}

void VisualizationPanel::SetVisDrawMode(std::uint8_t drawMode)
{
    for (VisualizerBase* visualizer : visualizers())
        visualizer->setMode(drawMode);
}

void VisualizationPanel::SetVisBackColor(int color)
{
    for (VisualizerBase* visualizer : visualizers())
        visualizer->setBackColor(static_cast<ColorRef>(color));
    m_settings.WriteColour(SettingsKeys::kBaclColor, color);
}

void VisualizationPanel::SetVisPenColor(int color)
{
    for (VisualizerBase* visualizer : visualizers())
        visualizer->setPen(static_cast<ColorRef>(color));
    m_settings.WriteColour(SettingsKeys::kPenColor, color);
}

// Only the spectrum receives the peak colour.
void VisualizationPanel::SetVisPeakColor(int color)
{
    m_spectrum.setPeak(static_cast<ColorRef>(color));
    m_settings.WriteColour(SettingsKeys::kPeackColor, color);
}

// The picture is converted once and the same bitmap goes to all three visualizers.
void VisualizationPanel::SetVisBackground(const QImage& picture)
{
    const Bitmap bitmap = BackgroundPicture::toBitmap(picture);
    for (VisualizerBase* visualizer : visualizers())
        visualizer->SetBackGround(true, bitmap);
}

// Unlike setVisMode, this also moves the check mark and stores the mode; both take effect before
// the write, so a refused write leaves them in use.
void VisualizationPanel::chooseVisMode(int mode)
{
    m_visMode = mode;
    m_paintPop->markVisMode(mode);
    m_settings.WriteInteger(SettingsKeys::kVisualyzation, mode);
}

void VisualizationPanel::chooseDrawMode(int drawMode)
{
    SetVisDrawMode(static_cast<std::uint8_t>(drawMode));
    m_settings.WriteInteger(SettingsKeys::kDrawMode, drawMode);
}

void VisualizationPanel::Circle1Click() { chooseVisMode(kCircleScope); }
void VisualizationPanel::Oscilloscope1Click() { chooseVisMode(kOscilloscope); }
void VisualizationPanel::Spectrum1Click() { chooseVisMode(kSpectrum); }

void VisualizationPanel::Line1Click() { chooseDrawMode(kDrawModeLine); }
void VisualizationPanel::Solid1Click() { chooseDrawMode(kDrawModeSolid); }
void VisualizationPanel::Pixel1Click() { chooseDrawMode(kDrawModePixel); }

// An empty optional means the picker was cancelled: nothing is applied and nothing is written.
void VisualizationPanel::Baclcolor1Click()
{
    if (const std::optional<int> color = m_pickColor())
        SetVisBackColor(*color);
}

void VisualizationPanel::Pencolor1Click()
{
    if (const std::optional<int> color = m_pickColor())
        SetVisPenColor(*color);
}

void VisualizationPanel::Peackcolor1Click()
{
    if (const std::optional<int> color = m_pickColor())
        SetVisPeakColor(*color);
}

void VisualizationPanel::Background1Click()
{
    QFileDialog dialog(this);
    dialog.setObjectName(u"OpenImg"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // m_executableFolder ends with "/", so the subfolder is appended directly.
    dialog.setDirectory(m_executableFolder + u"Images/Background/"_s);
    dialog.setNameFilter(u"(PNG, JPG, BMP)          FILE (*.png *.jpg *.bmp)"_s);
    // The emptiness check keeps constFirst from running on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    applyBackgroundPicture(dialog.selectedFiles().constFirst());
}

bool VisualizationPanel::applyBackgroundPicture(const QString& file)
{
    QImageReader reader(file);
    const QImage picture = reader.read();
    // QImageReader keeps the reason a read failed in errorString, which the box shows.
    if (picture.isNull()) {
        showErrorBox(this,
            u"The picture %1 cannot be read: %2"_s.arg(
                QDir::toNativeSeparators(file), reader.errorString()));
        return false;
    }

    // The fitted bitmap is written before the label or the visualizers change, so a failed write
    // leaves both showing the previous picture.
    const QImage bitmap = BackgroundPicture::fitted(picture);
    const QString stored = BackgroundPicture::filePath(m_executableFolder);
    QString error;
    if (!BackgroundPicture::write(bitmap, stored, error)) {
        showErrorBox(this,
            u"The background picture cannot be stored as %1: %2"_s.arg(
                QDir::toNativeSeparators(stored), error));
        return false;
    }
    m_background->setPixmap(QPixmap::fromImage(bitmap));
    SetVisBackground(bitmap);
    return true;
}

// Takes the stored file as it is, without fitting it again; applyBackgroundPicture stores it
// already fitted.
bool VisualizationPanel::showStoredBackground()
{
    const QImage picture(BackgroundPicture::filePath(m_executableFolder));
    // Without a picture the visualizers keep their plain background colour.
    if (picture.isNull())
        return false;
    m_background->setPixmap(QPixmap::fromImage(picture));
    SetVisBackground(picture);
    return true;
}

// setVisMode with markVisMode, and SetVisDrawMode with markDrawMode, restore the modes without
// writing them back. A colour read as 0 counts as unset and is skipped, leaving the visualizers'
// own colour in place; each non-zero colour goes through its setter, which writes it back.
void VisualizationPanel::restoreSettings()
{
    const int mode = m_settings.ReadInteger(SettingsKeys::kVisualyzation);
    setVisMode(mode);
    markVisMode(mode);
    const int drawMode = m_settings.ReadInteger(SettingsKeys::kDrawMode);
    SetVisDrawMode(static_cast<std::uint8_t>(drawMode));
    markDrawMode(drawMode);
    if (const int color = m_settings.ReadColour(SettingsKeys::kBaclColor))
        SetVisBackColor(color);
    if (const int color = m_settings.ReadColour(SettingsKeys::kPenColor))
        SetVisPenColor(color);
    if (const int color = m_settings.ReadColour(SettingsKeys::kPeackColor))
        SetVisPeakColor(color);
}

// The member pointer is captured by value, so the lambda calls the chosen command on this panel
// inside runCommand.
void VisualizationPanel::runMenuCommand(void (VisualizationPanel::*command)())
{
    runCommand(this, [this, command] { (this->*command)(); });
}
