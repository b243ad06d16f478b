/*
 * Lays out, labels and draws the three settings pages. Every page works from an array of
 * rectangles whose index is also the row number, so the draws cast the index to the row enum and
 * the hit test returns that same index; the layout order and the enum order must change together.
 * A page's draw hands a callback to one common frame, which collects button faces and text in two
 * builders and then draws them in turn. Labels are mostly composed in a buffer the caller owns, so
 * a label must be used while its buffer is alive.
 */
#include "client/gui/option_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "client/app/platform.h"
#include "client/gui/gui_draw.h"
#include "client/gui/screen_text.h"

namespace quarrow {

namespace {

// sliderValueFromX divides by this fixed travel, while drawSlider derives its own from the
// control's width; the two agree only for sliders 150 wide.
constexpr float kSliderTravel = 142; // a 150-wide slider less its 8-wide knob
constexpr float kKnobWidth = 8;
constexpr float kSheet = 256;
constexpr uint32_t kLabelColor = 0xFFE0E0E0;
constexpr uint32_t kLabelHoverColor = 0xFFFFFFA0;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr std::string_view kUnknownKey = "???";

// Indexed by binding, in the same order as options.keys: entry 0 names the key held in keys[0].
// Reordering one without the other would put names beside the wrong keys.
constexpr std::string_view kActionLabels[kKeyBindingCount] = {
    "Forward", "Left", "Back", "Right", "Jump", "Sneak", "Drop", "Inventory", "Chat", "Toggle Fog",
};

// The left column at cx - 155, the right one at cx + 5, a row every 24 units.
OptionControl gridControl(OptionAnchor a, size_t k, float width) {
    // The remainder picks the column and the integer division the row: k = 5 gives the right
    // column of the third row, (cx + 5, cy + 48).
    return {a.cx - 155 + 160 * float(k % 2), a.cy + 24 * float(k / 2), width};
}
// 100 units to each side of cx, so the control is centred.
OptionControl wideControl(OptionAnchor a, float dy) { return {a.cx - 100, a.cy + dy, 200}; }

std::string_view onOff(bool on) { return on ? "ON" : "OFF"; }

// prefix + word in the buffer; the tables' texts always fit.
std::string_view compose(LabelBuffer buffer, std::string_view prefix, std::string_view word) {
    // Both lengths are cut to the room left, so a text that is too long loses its end instead of
    // running past the buffer. A prefix of 64 bytes or more leaves m at 0.
    const size_t n = std::min(prefix.size(), buffer.size());
    std::copy_n(prefix.data(), n, buffer.data());
    const size_t m = std::min(word.size(), buffer.size() - n);
    std::copy_n(word.data(), m, buffer.data() + n);
    return {buffer.data(), n + m};
}

// The remainder keeps a stored value beyond the table inside it: 5 reads as words[1]. The returned
// view points at the literal, not at the array parameter, so it outlives the call.
std::string_view ofFour(uint8_t value, std::array<std::string_view, 4> words) { return words[value % 4]; }

std::string_view performanceWord(uint8_t fpsLimit) {
    // Only 0 and 2 have words of their own; 1 and every other value read as "Balanced".
    if (fpsLimit == 0) return "Max FPS";
    if (fpsLimit == 2) return "Power saver";
    return "Balanced";
}

bool hovered(const OptionControl& c, GuiPoint mouse) { return insideRect(mouse, c.x, c.y, c.width, kButtonHeight); }

void drawTitle(MeshBuilder& text, const ScreenContext& c, std::string_view title) {
    drawShadowedText(text, c.font, title, centredTextX(c.font, title, optionAnchor(c.scale).cx), 20, kWhite, c.scale);
}

// The track is the disabled face; the knob is the two 4-column ends of the
// normal face side by side.
void drawSlider(MeshBuilder& sheet, MeshBuilder& text, const ScreenContext& c, const OptionControl& s,
                std::string_view label, float value, bool lit) {
    drawButtonBackground(sheet, s.x, s.y, s.width, ButtonFace::Disabled, c.scale);
    // The knob's left edge moves over the width less the knob: with width 150 and value 0.5 it
    // stands 71 units in, covers 71 to 79, and is centred at 75.
    const float kx = s.x + (s.width - kKnobWidth) * value;
    // Texture coordinates are sheet columns and rows divided by 256. The left half takes columns 0
    // to 4 and the right half 196 to 200, both from rows 66 to 86.
    addGuiQuad(sheet, c.scale, {kx, s.y, kx + 4, s.y + kButtonHeight}, {0, 66 / kSheet, 4 / kSheet, 86 / kSheet},
               kWhite);
    addGuiQuad(sheet, c.scale, {kx + 4, s.y, kx + 8, s.y + kButtonHeight},
               {196 / kSheet, 66 / kSheet, 200 / kSheet, 86 / kSheet}, kWhite);
    const float x = s.x + std::floor(s.width / 2) - float(textWidth(c.font.widths, label) / 2);
    drawShadowedText(text, c.font, label, x, s.y + 6, lit ? kLabelHoverColor : kLabelColor, c.scale);
}

// The common frame of a page: background, the page's controls into two
// builders, the title, then the builders in their order.
template <typename DrawControls>
void drawOptionPage(const ScreenContext& c, const OptionPageView& view, std::string_view title, DrawControls&& draw) {
    // A named object, so it lasts until the function returns and spans every draw below.
    const GuiPass pass;
    drawScreenBackground(c, view.fromGame ? InGame::Yes : InGame::No);
    // One builder for each texture, because each is drawn in a single call with one texture bound:
    // the GUI sheet for faces, the font for text.
    MeshBuilder sheet(c.memory), text(c.memory);
    draw(sheet, text, mouseGuiPoint(c.mouseX, c.mouseY, c.scale));
    drawTitle(text, c, title);
    // Faces go first so that the labels land on top of them; swapping these two calls would cover
    // the text.
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace

// Rounding down puts every control on whole GUI units: a width of 427 and a height of 240 give cx
// = 213 and cy = 40.
OptionAnchor optionAnchor(const GuiScale& s) { return {std::floor(s.widthCeil * 0.5f), std::floor(s.heightCeil / 6)}; }

std::array<OptionControl, kOptionsRows> optionsPageControls(const GuiScale& scale) {
    // Listed in the order of OptionsRow. The five grid entries fill rows at cy, cy + 24 and cy +
    // 48, with Difficulty alone on the left of the third; the two links and "Done" follow as wide
    // buttons.
    const OptionAnchor a = optionAnchor(scale);
    return {gridControl(a, 0, 150), gridControl(a, 1, 150), gridControl(a, 2, 150), gridControl(a, 3, 150),
            gridControl(a, 4, 150), wideControl(a, 108),    wideControl(a, 132),    wideControl(a, 168)};
}

std::array<OptionControl, kVideoRows> videoPageControls(const GuiScale& scale) {
    const OptionAnchor a = optionAnchor(scale);
    std::array<OptionControl, kVideoRows> rows;
    // Stops one short of the end, since the last row is the wide "Done". The nine grid entries end
    // with Fullscreen at k = 8, in the left column at cy + 96.
    for (size_t k = 0; k + 1 < kVideoRows; ++k) rows[k] = gridControl(a, k, 150);
    rows[kVideoRows - 1] = wideControl(a, 168);
    return rows;
}

std::array<OptionControl, kControlsRows> controlsPageControls(const GuiScale& scale) {
    const OptionAnchor a = optionAnchor(scale);
    std::array<OptionControl, kControlsRows> rows;
    // The buttons are only 70 wide because the action's name is drawn to the right of each.
    // Columns are 160 apart, so after the button and a gap of 6 the name has 84 units before the
    // next column.
    for (size_t k = 0; k < kKeyBindingCount; ++k) rows[k] = gridControl(a, k, 70);
    rows[kKeyBindingCount] = wideControl(a, 168);
    return rows;
}

std::optional<size_t> optionControlAt(std::span<const OptionControl> controls, GuiPoint point) {
    // The index found is the row number of the page whose controls were passed in; a point in the
    // gap between controls gives nullopt.
    for (size_t i = 0; i < controls.size(); ++i) {
        if (hovered(controls[i], point)) return i;
    }
    return std::nullopt;
}

std::optional<uint8_t> sliderOfRow(OptionsRow row) {
    // With no default case, a compiler can warn when a new row is not handled here. The slider
    // index is not the row number: Sensitivity is row 3 but slider 2.
    switch (row) {
    case OptionsRow::Music: return 0;
    case OptionsRow::Sound: return 1;
    case OptionsRow::Sensitivity: return 2;
    case OptionsRow::InvertMouse:
    case OptionsRow::Difficulty:
    case OptionsRow::VideoSettings:
    case OptionsRow::Controls:
    case OptionsRow::Done: return std::nullopt;
    }
    return std::nullopt;
}

// Returns a reference into the options, so assigning to it changes the setting directly. It is
// valid only as long as that Options object.
float& sliderValue(Options& o, uint8_t slider) {
    QUARROW_CHECK(slider < kSliderCount, "the options page has three sliders");
    return slider == 0 ? o.music : slider == 1 ? o.sound : o.mouseSensitivity;
}
float sliderValue(const Options& o, uint8_t slider) {
    QUARROW_CHECK(slider < kSliderCount, "the options page has three sliders");
    return slider == 0 ? o.music : slider == 1 ? o.sound : o.mouseSensitivity;
}

// The inverse of the knob placement in drawSlider, with 4 being half the knob. For left = 58 and x
// = 133 this is 71 / 142 = 0.5, and the knob is then drawn from 129 to 137, centred on the
// pointer. The clamp yields exactly 0 or 1 at the ends, which the label texts compare against.
float sliderValueFromX(float left, float x) { return std::clamp((x - (left + 4)) / kSliderTravel, 0.0f, 1.0f); }

std::string_view sensitivityText(LabelBuffer buffer, float value) {
    // The special texts need exactly 0 or 1, which the clamp in sliderValueFromX delivers at both
    // ends of the track.
    if (value == 0) return compose(buffer, "Sensitivity: *yawn*", "");
    if (value == 1) return compose(buffer, "Sensitivity: HYPERSPEED!!!", "");
    // As the volumes: a value outside 0..1 from the file still makes a number.
    const float percent = std::trunc(value * 200);
    const auto whole = percent >= 0 && percent <= float(std::numeric_limits<uint32_t>::max()) ? uint32_t(percent) : 0u;
    char digits[16];
    // At most ten digits, the percent sign and the terminator, so 16 bytes hold it.
    const int n = std::snprintf(digits, sizeof digits, "%u%%", whole);
    return compose(buffer, "Sensitivity: ", {digits, size_t(n)});
}

std::string_view optionsRowLabel(LabelBuffer buffer, OptionsRow row, const Options& o) {
    // Some rows return a literal and leave the buffer untouched, so callers must use the returned
    // view and not read the buffer.
    switch (row) {
    case OptionsRow::Music: return optionValueText(buffer, "Music: ", o.music);
    case OptionsRow::Sound: return optionValueText(buffer, "Sound: ", o.sound);
    case OptionsRow::InvertMouse: return compose(buffer, "Invert Mouse: ", onOff(o.invertYMouse));
    case OptionsRow::Sensitivity: return sensitivityText(buffer, o.mouseSensitivity);
    case OptionsRow::Difficulty:
        return compose(buffer, "Difficulty: ", ofFour(o.difficulty, {"Peaceful", "Easy", "Normal", "Hard"}));
    case OptionsRow::VideoSettings: return "Video Settings...";
    case OptionsRow::Controls: return "Controls...";
    case OptionsRow::Done: return "Done";
    }
    return {};
}

std::string_view videoRowLabel(LabelBuffer buffer, VideoRow row, const Options& o) {
    switch (row) {
    case VideoRow::Graphics: return o.fancyGraphics ? "Graphics: Fancy" : "Graphics: Fast";
    case VideoRow::RenderDistance:
        // The stored number grows as the distance shrinks: 0 is "Far" and 3 is "Tiny".
        return compose(buffer, "Render Distance: ", ofFour(o.viewDistance, {"Far", "Normal", "Short", "Tiny"}));
    case VideoRow::SmoothLighting: return compose(buffer, "Smooth Lighting: ", onOff(o.ao));
    case VideoRow::Performance: return compose(buffer, "Performance: ", performanceWord(o.fpsLimit));
    case VideoRow::Anaglyph: return compose(buffer, "3D Anaglyph: ", onOff(o.anaglyph3d));
    case VideoRow::ViewBobbing: return compose(buffer, "View Bobbing: ", onOff(o.bobView));
    case VideoRow::GuiScale:
        return compose(buffer, "GUI Scale: ", ofFour(o.guiScale, {"Auto", "Small", "Normal", "Large"}));
    case VideoRow::AdvancedOpengl: return compose(buffer, "Advanced OpenGL: ", onOff(o.advancedOpengl));
    case VideoRow::Fullscreen: return compose(buffer, "Fullscreen: ", onOff(o.fullscreen));
    case VideoRow::Done: return "Done";
    }
    return {};
}

std::string_view keyButtonLabel(LabelBuffer buffer, uint32_t keyCode, bool capturing) {
    // Holds the name apart from the output buffer, because platformName is destroyed at the end of
    // its block and the output must not overlap its own source. Names over 64 bytes are cut here.
    std::array<char, 64> nameBuffer;
    std::string_view name = kUnknownKey;
    if (keyCode != 0) {
        const std::string platformName = keyName(keyCode);
        if (!platformName.empty()) name = compose(nameBuffer, platformName, "");
    }
    if (capturing) {
        // The marks add four bytes, so a name of more than 60 does not fit; the plain name is then
        // written over whatever the attempt left in the buffer.
        if (auto marked = formatSelectedLabel(buffer, name)) return *marked;
    }
    return compose(buffer, name, "");
}

std::string_view keyActionLabel(size_t binding) {
    QUARROW_CHECK(binding < kKeyBindingCount, "the controls page shows the ten bindings");
    return kActionLabels[binding];
}

uint8_t nextPerformance(uint8_t fpsLimit) {
    // A table entry for 3 sends that value back into the cycle, and the remainder keeps any larger
    // byte within the table.
    constexpr uint8_t kNext[4] = {1, 2, 0, 0};
    return kNext[fpsLimit % 4];
}

// The sum is computed as an int, so 255 becomes 256 and then 0 without wrapping first.
uint8_t nextOfFour(uint8_t value) { return uint8_t((value + 1) % 4); }

void drawOptionsScreen(const ScreenContext& c, const Options& options, const OptionPageView& view) {
    drawOptionPage(c, view, "Options", [&](MeshBuilder& sheet, MeshBuilder& text, GuiPoint mouse) {
        const auto controls = optionsPageControls(c.scale);
        for (size_t i = 0; i < controls.size(); ++i) {
            const auto row = static_cast<OptionsRow>(i);
            const OptionControl& k = controls[i];
            // A new buffer for each control. The label may point into it, so the control has to be
            // drawn before this iteration ends.
            std::array<char, 64> buffer;
            const std::string_view label = optionsRowLabel(buffer, row, options);
            const bool lit = hovered(k, mouse);
            // Rows with a slider index draw a track and knob at the current value; the rest are
            // ordinary buttons, always enabled.
            if (const auto slider = sliderOfRow(row)) {
                drawSlider(sheet, text, c, k, label, sliderValue(options, *slider), lit);
            } else {
                drawButton(sheet, text, c.font, {label, k.x, k.y, k.width, true}, lit, c.scale);
            }
        }
    });
}

void drawVideoSettingsScreen(const ScreenContext& c, const Options& options, const OptionPageView& view) {
    drawOptionPage(c, view, "Video Settings", [&](MeshBuilder& sheet, MeshBuilder& text, GuiPoint mouse) {
        const auto controls = videoPageControls(c.scale);
        for (size_t i = 0; i < controls.size(); ++i) {
            const OptionControl& k = controls[i];
            std::array<char, 64> buffer;
            const std::string_view label = videoRowLabel(buffer, static_cast<VideoRow>(i), options);
            drawButton(sheet, text, c.font, {label, k.x, k.y, k.width, true}, hovered(k, mouse), c.scale);
        }
    });
}

void drawControlsScreen(const ScreenContext& c, const Options& options, const OptionPageView& view) {
    drawOptionPage(c, view, "Controls", [&](MeshBuilder& sheet, MeshBuilder& text, GuiPoint mouse) {
        const auto controls = controlsPageControls(c.scale);
        // Covers only the bindings; the last control has no key or action name and is drawn after
        // the loop.
        for (size_t i = 0; i < kKeyBindingCount; ++i) {
            const OptionControl& k = controls[i];
            std::array<char, 64> buffer;
            // The index alone is not enough: it starts at 0, so without the flag "Forward" would
            // be marked when nothing is being captured.
            const bool capturing = view.keyCaptureActive && view.keyCaptureIndex == i;
            const std::string_view label = keyButtonLabel(buffer, options.keys[i], capturing);
            drawButton(sheet, text, c.font, {label, k.x, k.y, k.width, true}, hovered(k, mouse), c.scale);
            drawShadowedText(text, c.font, keyActionLabel(i), k.x + k.width + 6, k.y + 7, kWhite, c.scale);
        }
        const OptionControl& done = controls[kKeyBindingCount];
        drawButton(sheet, text, c.font, {"Done", done.x, done.y, done.width, true}, hovered(done, mouse), c.scale);
    });
}

} // namespace quarrow
