#pragma once

#include <QLatin1StringView>

// The keys of the settings file's one section, with the value each reads as when it is missing.
// Colours are 0x00BBGGRR integers; 0 means "not set", and the built-in colour stays.
namespace SettingsKeys {

struct StringKey {
    QLatin1StringView name;
};
struct IntegerKey {
    QLatin1StringView name;
    int defaultValue;
};
struct BoolKey {
    QLatin1StringView name;
    bool defaultValue;
};
struct ColourKey {
    QLatin1StringView name;
    static constexpr int defaultValue = 0;
};

inline constexpr QLatin1StringView kSection("Lurimo");

inline constexpr StringKey kListName { QLatin1StringView("List_Name") };
inline constexpr IntegerKey kVisualyzation { QLatin1StringView("Visualyzation"), 0 };
inline constexpr IntegerKey kDrawMode { QLatin1StringView("Draw_mode"), 0 };
inline constexpr ColourKey kBaclColor { QLatin1StringView("Bacl_color") };
inline constexpr ColourKey kPenColor { QLatin1StringView("Pen_color") };
inline constexpr ColourKey kPeackColor { QLatin1StringView("Peack_color") };
inline constexpr BoolKey kBEqualizer { QLatin1StringView("B_Equalizer"), false };
inline constexpr IntegerKey kE1 { QLatin1StringView("E1"), 10 };
inline constexpr IntegerKey kE2 { QLatin1StringView("E2"), 10 };
inline constexpr IntegerKey kE3 { QLatin1StringView("E3"), 10 };
inline constexpr ColourKey kColor { QLatin1StringView("Color") };
inline constexpr ColourKey kFrameColor { QLatin1StringView("FrameColor") };
inline constexpr IntegerKey kLanguage { QLatin1StringView("Language"), 0 };
inline constexpr ColourKey kItemSelectColor { QLatin1StringView("ItemSelectColor") };

} // namespace SettingsKeys
