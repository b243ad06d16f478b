// The user's settings: one record, read once at start-up from "options.txt"
// in the base folder and written whole again whenever a setting changes.
// The file is plain lines of key, ':' and value; the record holds nothing
// the file does not and the file nothing the record does not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

struct SDL_Window;

namespace quarrow {

struct AppState;

inline constexpr std::string_view kOptionsFileName = "options.txt";
inline constexpr size_t kMaxOptionsFileBytes = 65536; // a larger file is not ours
inline constexpr size_t kMaxOptionTextBytes = 128;    // skin and lastServer keep this much
inline constexpr size_t kMaxFloatOptionChars = 32;    // a longer float text is not written

enum class KeyBinding : uint8_t { Forward, Left, Back, Right, Jump, Sneak, Drop, Inventory, Chat, Fog };
inline constexpr size_t kKeyBindingCount = 10;

struct KeyBindingInfo {
    KeyBinding binding;
    std::string_view name; // in the file after "key_"
    uint32_t defaultCode;  // a platform key code
};
inline constexpr std::array<KeyBindingInfo, kKeyBindingCount> kKeyBindings = {{
    {KeyBinding::Forward, "key.forward", 119},     // W
    {KeyBinding::Left, "key.left", 97},            // A
    {KeyBinding::Back, "key.back", 115},           // S
    {KeyBinding::Right, "key.right", 100},         // D
    {KeyBinding::Jump, "key.jump", 32},            // Space
    {KeyBinding::Sneak, "key.sneak", 1073742049},  // Left Shift
    {KeyBinding::Drop, "key.drop", 113},           // Q
    {KeyBinding::Inventory, "key.inventory", 101}, // E
    {KeyBinding::Chat, "key.chat", 116},           // T
    {KeyBinding::Fog, "key.fog", 102},             // F
}};

constexpr std::array<uint32_t, kKeyBindingCount> defaultKeyCodes() {
    std::array<uint32_t, kKeyBindingCount> codes{};
    for (size_t i = 0; i < kKeyBindingCount; ++i) codes[i] = kKeyBindings[i].defaultCode;
    return codes;
}

// The defaults are the member initialisers: Options{} is the default record.
struct Options {
    std::string skin = "Default"; // the texture pack's file name; "Default" for the built-in textures
    std::string lastServer;       // ':' stored as '_'
    float music = 1.0f;           // volumes and sensitivity: 0..1
    float sound = 1.0f;
    float mouseSensitivity = 0.5f;
    std::array<uint32_t, kKeyBindingCount> keys = defaultKeyCodes();
    bool invertYMouse = false;
    uint8_t difficulty = 2; // 0 peaceful .. 3 hard
    bool fancyGraphics = true;
    uint8_t viewDistance = 0; // 0 far .. 3 tiny
    bool ao = true;
    uint8_t fpsLimit = 1; // 0 none, 1 the display's rate, 2 forty a second
    bool anaglyph3d = false;
    bool bobView = true;
    uint8_t guiScale = 0; // 0 automatic, else the largest factor
    bool advancedOpengl = false;
    bool fullscreen = false;
    bool autoJump = false;
    uint8_t touchScheme = 0; // kept by the file only

    friend bool operator==(const Options&, const Options&) = default;
};

uint32_t& keyCode(Options& options, KeyBinding binding);

// The record a file's bytes give, starting from the defaults; lines that do
// not parse are skipped one by one.
Options parseOptions(std::span<const uint8_t> bytes);
// The whole file for a record; NoSpaceLeft for a float whose text is too long.
Result<std::string> optionsFileText(const Options& options);

// "options.txt" in the folder, or the defaults when it is missing, empty,
// too large or unreadable. Logs nothing.
Options loadOptions(int baseFolderFd);
// Writes "options.txt" through a new file renamed over the old one; any
// failure is one warning, and the old file stays as it was.
void saveOptions(int baseFolderFd, const Options& options);
void saveOptions(const AppState& app);

// Number syntax of the file. Unsigned: an optional '+' ('-' only before
// zeros), digits with '_' between them. Floats: "true" 1, "false" 0, else a
// decimal or 0x form with '_' between digits, or nan, inf, infinity.
std::optional<uint64_t> parseOptionUnsigned(std::string_view text, uint64_t max);
// The shared integer syntax: an optional sign, then digits with '_' anywhere
// but first and last; none for any other byte or a magnitude above max.
struct DecimalNumber {
    bool negative = false;
    uint64_t magnitude = 0;
};
std::optional<DecimalNumber> parseDecimal(std::string_view text, uint64_t max);
std::optional<float> parseOptionValue(std::string_view text);
// One "key:value" line of a float: the shortest text that reads back as the
// same float, without exponent, ".0" added to a whole number.
Result<void> writeFloatOption(std::string& out, std::string_view key, float value);

// Carries the fullscreen option to the window; when the platform refuses,
// the option is inverted so that it matches the window again.
void applyFullscreen(SDL_Window* window, Options& options);

} // namespace quarrow
