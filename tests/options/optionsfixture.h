#pragma once

#include "draw/circlescope.h"
#include "draw/ocilloscope.h"
#include "draw/spectrum.h"
#include "i18n/languagetexts.h"
#include "library/panelook.h"
#include "options/colortheme.h"
#include "options/mdform.h"
#include "playback/equalizer.h"
#include "settings/settingsfile.h"
#include "ui/playformlayout.h"
#include "vis/visualizationpanel.h"
#include "widgets/balloonprompt.h"
#include "widgets/menustyle.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The desktop's registry of file handlers as the dialog sees it: a row is associated after an OK
// that had it checked; a failure set beforehand is raised by the next OK, after it is recorded.
class FakeAssociations : public FileAssociations {
public:
    using Marks = std::array<bool, kRowCount>;

    bool isAssociated(int row) const override { return registered[size_t(row)]; }
    void apply(const Marks& checked) override
    {
        applied.push_back(checked);
        if (failure)
            throw std::runtime_error(*failure);
        registered = checked;
    }

    Marks registered {};
    std::vector<Marks> applied;
    std::optional<std::string> failure;
};

// One run of the player as far as the options dialog and the colour theme reach: the main window's
// controls as the window lays them out, its menu look, balloon prompt and pane look, the theme
// over them and the dialog, all on the data folder at root. Nothing is shown.
struct OptionsFixture {
    explicit OptionsFixture(const QString& root)
        : settings(SettingsFile::pathIn(root))
        , texts(root)
        , equalizer(settings)
    {
        auto* paintPanel = new VisualizationPanel(
            spectrum, oscilloscope, circleScope, settings, root, [] { return audio::Handle(0); },
            [] { return std::optional<int>(); });
        layout = buildPlayFormLayout(&window, paintPanel);
        paneLook
            = new PaneLook(layout.library.MusicLists, layout.library.FileList, QIcon(), &window);
        assistant = new BalloonPrompt(&window);

        ThemeTargets targets = themeTargetsOf(layout.transport, layout.library);
        targets.MainPanel = layout.MainPanel;
        targets.Toolbar = layout.Toolbar;
        targets.PaintPanel = layout.PaintPanel;
        targets.Assistant = assistant;
        targets.MenuController = &menuStyle;
        targets.paneLook = paneLook;
        theme = std::make_unique<ColorTheme>(targets, settings);
        dialog
            = std::make_unique<TMDForm>(settings, texts, equalizer, associations, *theme, [this] {
                  ++pickerCalls;
                  return pickedColor;
              });
    }

    MDFormControls controls() const { return dialog->controls(); }

    SettingsFile settings;
    LanguageTexts texts;
    Equalizer equalizer;
    FakeAssociations associations;
    TSpectrum spectrum { 80, 80 };
    TOcilloScope oscilloscope { 80, 80 };
    TCircleScope circleScope { 80, 80 };
    MenuStyle menuStyle;
    QWidget window;
    PlayFormLayout layout;
    PaneLook* paneLook = nullptr;
    BalloonPrompt* assistant = nullptr;
    std::unique_ptr<ColorTheme> theme;
    std::unique_ptr<TMDForm> dialog;

    // What the colour picker answers next, and how often it was asked.
    std::optional<int> pickedColor;
    int pickerCalls = 0;
};
