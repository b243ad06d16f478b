// The three settings pages: the options page (volumes, mouse, difficulty
// and the links to the other two), the video settings and the controls.
// Each page is a fixed table of controls laid out from the frame's scale;
// the draw and the click handler (app/option_menus.h) walk the same table,
// so a control is hit exactly where it is drawn. The draws only read the
// options; every change happens in the handlers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "client/app/options.h"
#include "client/gui/widgets.h"

namespace quarrow {

// One control of a page: its top-left corner and width, 20 units high.
struct OptionControl {
    float x = 0, y = 0, width = 0;
};

// cx = floor(W / 2), cy = floor(H / 6): every control is placed from them.
struct OptionAnchor {
    float cx = 0, cy = 0;
};
OptionAnchor optionAnchor(const GuiScale& scale);

enum class OptionsRow : uint8_t { Music, Sound, InvertMouse, Sensitivity, Difficulty, VideoSettings, Controls, Done };
inline constexpr size_t kOptionsRows = 8;
enum class VideoRow : uint8_t {
    Graphics,
    RenderDistance,
    SmoothLighting,
    Performance,
    Anaglyph,
    ViewBobbing,
    GuiScale,
    AdvancedOpengl,
    Fullscreen,
    Done,
};
inline constexpr size_t kVideoRows = 10;
// Rows 0..9 are the key buttons of the ten bindings, row 10 "Done".
inline constexpr size_t kControlsRows = kKeyBindingCount + 1;

std::array<OptionControl, kOptionsRows> optionsPageControls(const GuiScale& scale);
std::array<OptionControl, kVideoRows> videoPageControls(const GuiScale& scale);
std::array<OptionControl, kControlsRows> controlsPageControls(const GuiScale& scale);

// The first control whose rectangle holds the point: x <= px < x + w and
// y <= py < y + 20.
std::optional<size_t> optionControlAt(std::span<const OptionControl> controls, GuiPoint point);

// The three sliders of the options page, by their slider index.
inline constexpr uint8_t kSliderCount = 3;
std::optional<uint8_t> sliderOfRow(OptionsRow row);
float& sliderValue(Options& options, uint8_t slider);
float sliderValue(const Options& options, uint8_t slider);
// The value for the pointer at GUI x on a 150-wide slider whose left edge
// is `left`: (x - (left + 4)) / 142 within 0..1, so the knob's centre
// follows the pointer.
float sliderValueFromX(float left, float x);

// The texts, composed in a 64-byte buffer.
using LabelBuffer = std::span<char, 64>;
std::string_view optionsRowLabel(LabelBuffer buffer, OptionsRow row, const Options& options);
std::string_view videoRowLabel(LabelBuffer buffer, VideoRow row, const Options& options);
std::string_view sensitivityText(LabelBuffer buffer, float value);
// The bound key's name ("???" for code 0 or a nameless key), between
// "> " and " <" while it is the binding being captured.
std::string_view keyButtonLabel(LabelBuffer buffer, uint32_t keyCode, bool capturing);
// "Forward" .. "Toggle Fog", by binding index.
std::string_view keyActionLabel(size_t binding);

// The video page's cycles.
uint8_t nextPerformance(uint8_t fpsLimit); // 0 -> 1 -> 2 -> 0 (3 -> 0)
uint8_t nextOfFour(uint8_t value);         // (value + 1) mod 4

// What the page draws beyond the options.
struct OptionPageView {
    bool fromGame = false;         // opened from the pause screen: the dim gradient over the world
    bool keyCaptureActive = false; // controls page
    uint8_t keyCaptureIndex = 0;
};
void drawOptionsScreen(const ScreenContext& context, const Options& options, const OptionPageView& view);
void drawVideoSettingsScreen(const ScreenContext& context, const Options& options, const OptionPageView& view);
void drawControlsScreen(const ScreenContext& context, const Options& options, const OptionPageView& view);

} // namespace quarrow
