/*
 * Carries the background, border and item-selection colours onto the main window's controls and
 * into the settings file. ThemeTargets is filled partly by themeTargetsOf and partly by the
 * window, and ColorTheme keeps its own copy for its life. The background and border colours are
 * also kept in two members, because each tool button's style sheet needs both and each setter
 * changes only one; styleToolButtons rebuilds the sheet from them. The choose* functions add the
 * menu colours on top of the plain setters, and applyMenuColours reads the colours back from the
 * panels themselves.
 */
#include "colortheme.h"

#include "library/librarycontrols.h"
#include "library/panelook.h"
#include "playback/transportcontrols.h"
#include "settings/settingsfile.h"
#include "vis/visualizationpanel.h"
#include "widgets/balloonprompt.h"
#include "widgets/gradientpanel.h"
#include "widgets/gradientsplitter.h"
#include "widgets/hintlook.h"
#include "widgets/menustyle.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// palette() hands back a copy, so the Highlight role is changed on it and the whole palette is set
// back.
void setTrackColor(QSlider* slider, const QColor& color)
{
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, color);
    slider->setPalette(palette);
}

} // namespace

// Leaves MainPanel, Toolbar, Assistant, PaintPanel, MenuController and paneLook null; the
// constructor asserts all of them, so the window must set them before the theme is made.
ThemeTargets themeTargetsOf(const TransportControls& transport, const LibraryControls& library)
{
    ThemeTargets targets;
    targets.toolButtons = { library.AddFiles, transport.BackBtn, transport.PlayBtn,
        transport.PauseBtn, transport.StopBtn, transport.NextBtn, transport.volumeBtn };
    targets.VOLTRACK = transport.VOLTRACK;
    targets.TrackBar = transport.TrackBar;
    targets.Label1 = transport.Label1;
    targets.RzPanel = library.RzPanel;
    targets.PaneSplitter = library.PaneSplitter;
    return targets;
}

ColorTheme::ColorTheme(const ThemeTargets& targets, SettingsFile& settings)
    : m_targets(targets)
    , m_settings(settings)
    , m_highlight(Theme::kInterfaceColor)
    , m_highlightFrame(Theme::kFrameColor)
{
    Q_ASSERT(m_targets.MainPanel && m_targets.VOLTRACK && m_targets.TrackBar && m_targets.Toolbar
        && m_targets.RzPanel && m_targets.Assistant && m_targets.PaneSplitter
        && m_targets.PaintPanel && m_targets.Label1 && m_targets.MenuController
        && m_targets.paneLook);
    // The buttons get their highlight in the design colours before any stored colour is restored.
    styleToolButtons();
}

void ColorTheme::SetColor(int bgr)
{
    const QColor color = colorFromBgr(bgr);
    // Stored before styleToolButtons, which reads it to build the new sheet.
    m_highlight = color;
    styleToolButtons();
    m_targets.MainPanel->setGradientColorStop(color);
    m_targets.paneLook->setLineColor(color);
    setTrackColor(m_targets.VOLTRACK, color);
    setTrackColor(m_targets.TrackBar, color);
    m_targets.Toolbar->setGradientColorStop(color);
    m_targets.RzPanel->setGradientColorStop(color);
    HintLook::setBackground(color);
    m_targets.Assistant->setColor(color);
    m_targets.PaneSplitter->setGradientColorStop(color);
    m_settings.WriteColour(SettingsKeys::kColor, bgr);
}

void ColorTheme::SetFlatColor(int bgr)
{
    const QColor color = colorFromBgr(bgr);
    m_highlightFrame = color;
    styleToolButtons();
    m_targets.MainPanel->setFrameColor(color);
    m_targets.PaintPanel->setFrameColor(color);
    HintLook::setBorder(color);
    m_targets.Assistant->setBorderColor(color);
    m_settings.WriteColour(SettingsKeys::kFrameColor, bgr);
}

void ColorTheme::chooseBackground(int bgr)
{
    SetColor(bgr);
    const QColor color = colorFromBgr(bgr);
    m_targets.PaneSplitter->setGradientColorStop(color);
    m_targets.MenuController->setIconBarColor(color);
}

void ColorTheme::chooseBorder(int bgr)
{
    SetFlatColor(bgr);
    const QColor color = colorFromBgr(bgr);
    QPalette palette = m_targets.Label1->palette();
    palette.setColor(QPalette::WindowText, color);
    m_targets.Label1->setPalette(palette);
    m_targets.MenuController->setSelectionFrameColor(color);
}

void ColorTheme::chooseItemSelection(int bgr)
{
    const QColor color = colorFromBgr(bgr);
    m_targets.paneLook->setSelectionColor(color);
    m_settings.WriteColour(SettingsKeys::kItemSelectColor, bgrFromColor(color));
    m_targets.MenuController->setSelectionColor(color);
}

void ColorTheme::restoreColours()
{
    if (const int color = m_settings.ReadColour(SettingsKeys::kColor))
        SetColor(color);
    if (const int frame = m_settings.ReadColour(SettingsKeys::kFrameColor))
        SetFlatColor(frame);
}

void ColorTheme::restoreItemSelection()
{
    // Only the playlist takes the stored selection colour here; the menus get it from paneLook in
    // applyMenuColours.
    if (const int selection = m_settings.ReadColour(SettingsKeys::kItemSelectColor))
        m_targets.paneLook->setSelectionColor(colorFromBgr(selection));
}

void ColorTheme::applyMenuColours()
{
    // Reads the colours from the widgets, not from settings, so the menus match whatever SetColor,
    // SetFlatColor and the restores left on them.
    m_targets.MenuController->setIconBarColor(m_targets.MainPanel->gradientColorStop());
    m_targets.MenuController->setSelectionColor(m_targets.paneLook->selectionColor());
    m_targets.MenuController->setSelectionFrameColor(m_targets.MainPanel->frameColor());
}

void ColorTheme::styleToolButtons()
{
    // Only the hover and pressed states are styled: a button at rest keeps the style's own flat
    // look, as an auto-raised button should.
    const QString sheet = uR"(QToolButton:hover, QToolButton:pressed {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %1, stop: 1 %2);
    border: 1px solid %3;
})"_s.arg(m_highlight.name(), kHighlightEnd.name(), m_highlightFrame.name());
    for (QToolButton* button : m_targets.toolButtons) {
        button->setProperty(kHighlightStartProperty, m_highlight);
        button->setProperty(kHighlightFrameProperty, m_highlightFrame);
        // Setting the sheet replaces any sheet the button had; the properties carry the same two
        // colours for code that reads them.
        button->setStyleSheet(sheet);
    }
}
