// The names of the UI's own sprites. They are drawn by the game's code at start-up and
// registered with the UI by name, so screens and scene files refer to them by these
// names; no image file stands behind them. The catalogue icons are the other UI
// sprites: baked pictures named by catalogue number ("1" … "18"), in assets/icons/.
//
// Sliced sprites have a border that keeps its size while the middle stretches.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui_sprites {

/// Sliced drawing's borders in pixels, measured inwards from each edge.
struct SliceBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
};

/// One sprite as drawn: RGBA8 with straight alpha, rows top to bottom.
struct UiSprite {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    SliceBorder border;
};

/// Draws every sprite of kAll, in that order. The same bytes on every run.
std::vector<UiSprite> makeUiSprites();

/// Registers them with the UI by name, once per process: scenes and templates that
/// name them load only after this.
void registerUiSprites();

/// Rounded frame with a light rim, sliced; the hint toast's box and panel frames.
inline constexpr std::string_view kFrame = "out_ui_kuang";
/// Rounded button background with a soft top light, sliced; white, tinted by the image colour.
inline constexpr std::string_view kButton = "ui_button";
/// Round button background (the game panel's icon buttons); white, tinted.
inline constexpr std::string_view kRoundButton = "ui_button_round";
/// Padlock on a dark round badge, for a catalogue entry locked behind a video.
inline constexpr std::string_view kLock = "ui_lock";
/// Page arrows of the catalogue.
inline constexpr std::string_view kArrowLeft = "ui_arrow_left";
inline constexpr std::string_view kArrowRight = "ui_arrow_right";
/// A soft-edged white disc: the piece the first-run dimming cuts its hole with.
inline constexpr std::string_view kDim = "ui_dim";
/// Page dots: the current page and the others.
inline constexpr std::string_view kDotOn = "ui_dot_on";
inline constexpr std::string_view kDotOff = "ui_dot_off";
/// Selection mark around a catalogue entry, sliced.
inline constexpr std::string_view kSelected = "ui_selected";
/// The pointing hand of the first-run guide (the "Finger" template shows it).
inline constexpr std::string_view kFinger = "ui_finger";
/// White glyphs of the game panel's buttons.
inline constexpr std::string_view kIconBack = "ui_icon_back";
inline constexpr std::string_view kIconSun = "ui_icon_sun";
inline constexpr std::string_view kIconMoon = "ui_icon_moon";
inline constexpr std::string_view kIconOrbit = "ui_icon_orbit";  // object camera
inline constexpr std::string_view kIconView = "ui_icon_view";    // distant view camera
inline constexpr std::string_view kIconLayout = "ui_icon_layout";
inline constexpr std::string_view kIconSettings = "ui_icon_settings";

inline constexpr std::array kAll = {kFrame,   kButton,  kRoundButton, kLock,     kArrowLeft, kArrowRight,
                                    kDim,     kDotOn,   kDotOff,      kSelected, kFinger,    kIconBack,
                                    kIconSun, kIconMoon, kIconOrbit,  kIconView, kIconLayout, kIconSettings};

}  // namespace ui_sprites
