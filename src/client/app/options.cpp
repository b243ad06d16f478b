/*
 * Reads and writes the options as text, one "key:value" line per setting. Loading splits the bytes
 * into lines and hands each to a setter chosen by its key, which starts from the defaults and, for
 * numbers, keeps the field's value when the text is malformed or out of range. Saving builds the
 * whole text in memory before the file is replaced, so an error while formatting leaves the old
 * file alone. The number parsers are strict about the entire text and don't depend on the process
 * locale. A failure to load or save is never passed on to the caller.
 */
#include "client/app/options.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "client/app/app_state.h"
#include "client/app/platform.h"
#include "core/log.h"
#include "core/world/file_io.h"

namespace quarrow {

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Only the ASCII letters are folded; other bytes must match exactly. The sizes are compared
    // first because std::equal reads b for as long as a lasts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Reads a run of digits from `pos`, where '_' may stand between two digits,
// into `out` without the separators. False when a '_' is not between digits;
// `any` tells whether a digit was read.
bool readDigits(std::string_view text, size_t& pos, bool hex, std::string& out, bool& any) {
    any = false;
    const auto digit = [hex](char c) { return hex ? isHexDigit(c) : isDecimalDigit(c); };
    while (pos < text.size()) {
        const char c = text[pos];
        if (digit(c)) {
            out += c;
            any = true;
        } else if (c == '_') {
            size_t next = pos;
            while (next < text.size() && text[next] == '_') ++next;
            // The look-ahead skips the whole run of '_', so "1__2" gives "12", while "_1", "1_"
            // and "1_.5" fail.
            if (!any || next == text.size() || !digit(text[next])) return false;
            pos = next;
            // pos already stands on the next digit, so the step at the loop's end must be skipped
            // or that digit would be lost.
            continue;
        } else {
            // Any other character ends the run without failing; the caller decides whether it may
            // stand there.
            break;
        }
        ++pos;
    }
    return true;
}

// The float syntax without the words: sign, then decimal digits with an
// optional fraction and exponent, or 0x, hexadecimal digits, an optional
// fraction and an optional 'p' exponent. The text without separators, or
// none.
std::optional<std::string> cleanNumber(std::string_view text) {
    std::string out;
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) out += text[pos++];
    // At least one character must follow the prefix. A bare "0x" is therefore read as the decimal
    // 0 and then refused for the 'x' left over.
    const bool hex = text.size() - pos > 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X');
    if (hex) {
        out += "0x";
        pos += 2;
    }
    bool whole = false, fraction = false, exponent = false;
    if (!readDigits(text, pos, hex, out, whole)) return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        out += text[pos++];
        if (!readDigits(text, pos, hex, out, fraction)) return std::nullopt;
    }
    // One side of the point is enough: "5." and ".5" pass, "." and "-" don't.
    if (!whole && !fraction) return std::nullopt;
    // A hexadecimal number needs another mark because 'e' is one of its digits. Subtracting 32
    // gives the capital letter.
    const char mark = hex ? 'p' : 'e';
    if (pos < text.size() && (text[pos] == mark || text[pos] == mark - 32)) {
        out += text[pos++];
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) out += text[pos++];
        // Exponent digits are decimal even after a hexadecimal number, and at least one is
        // required, so "1e" fails.
        if (!readDigits(text, pos, false, out, exponent) || !exponent) return std::nullopt;
    }
    // Nothing may follow the number: "0.5f" is refused, not read as 0.5.
    if (pos != text.size()) return std::nullopt;
    return out;
}

// Correctly rounded, whatever locale the process runs in.
float parseCleanFloat(const std::string& text) {
    // Created once on first use and kept for the life of the process. Under a locale with a
    // decimal comma, plain strtof would stop at the point and read "0.5" as 0.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // No end pointer is needed, as cleanNumber has already checked the full text.
    return strtof_l(text.c_str(), nullptr, cLocale);
}

// A volume or the sensitivity: within 0..1, the default for not-a-number.
float unitValue(float value, float fallback) { return std::isnan(value) ? fallback : std::clamp(value, 0.0f, 1.0f); }

// Any text but exactly "true" turns the flag off, unlike the numeric setters, which keep the field
// on bad text.
void applyBoolean(bool& field, std::string_view value) { field = value == "true"; }

void applySmall(uint8_t& field, std::string_view value, uint64_t bound) {
    // The bound is exclusive: with 4, the values 0 to 3 are taken and "4" leaves the field as it
    // was. It must lie within 1..256 for the subtraction and the cast to hold.
    if (auto v = parseOptionUnsigned(value, bound - 1)) field = static_cast<uint8_t>(*v);
}

void applyUnit(float& field, std::string_view value, float fallback) {
    if (auto v = parseOptionValue(value)) field = unitValue(*v, fallback);
}

void applyText(std::string& field, std::string_view value) {
    // Text that is too long is cut at the limit, not refused.
    field.assign(value.substr(0, std::min(value.size(), kMaxOptionTextBytes)));
}

void applyKey(Options& options, std::string_view name, std::string_view value) {
    for (const KeyBindingInfo& info : kKeyBindings) {
        if (info.name != name) continue;
        // An unreadable code keeps the present key, and a name that matches no binding is ignored.
        if (auto code = parseOptionUnsigned(value, std::numeric_limits<uint32_t>::max())) {
            keyCode(options, info.binding) = static_cast<uint32_t>(*code);
        }
        return;
    }
}

void applyLine(Options& o, std::string_view key, std::string_view value) {
    // Supplies the fallback for not-a-number, so "music:nan" gives the default volume even if an
    // earlier line had set another.
    static const Options defaults;
    // Key bindings are matched on the name after the prefix. A key that matches nothing in this
    // function is skipped without an error.
    if (key.size() >= 4 && key.substr(0, 4) == "key_") return applyKey(o, key.substr(4), value);
    if (key == "music") return applyUnit(o.music, value, defaults.music);
    if (key == "sound") return applyUnit(o.sound, value, defaults.sound);
    if (key == "mouseSensitivity") return applyUnit(o.mouseSensitivity, value, defaults.mouseSensitivity);
    if (key == "invertYMouse") return applyBoolean(o.invertYMouse, value);
    if (key == "bobView") return applyBoolean(o.bobView, value);
    if (key == "anaglyph3d") return applyBoolean(o.anaglyph3d, value);
    if (key == "autoJump") return applyBoolean(o.autoJump, value);
    if (key == "advancedOpengl") return applyBoolean(o.advancedOpengl, value);
    if (key == "fullscreen") return applyBoolean(o.fullscreen, value);
    if (key == "fancyGraphics") return applyBoolean(o.fancyGraphics, value);
    if (key == "ao") return applyBoolean(o.ao, value);
    if (key == "viewDistance") return applySmall(o.viewDistance, value, 4);
    if (key == "guiScale") return applySmall(o.guiScale, value, 4);
    if (key == "difficulty") return applySmall(o.difficulty, value, 4);
    if (key == "fpsLimit") return applySmall(o.fpsLimit, value, 3);
    if (key == "touchScheme") return applySmall(o.touchScheme, value, 2);
    if (key == "skin") return applyText(o.skin, value);
    if (key == "lastServer") return applyText(o.lastServer, value);
}

void writeLine(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += ':';
    out += value;
    out += '\n';
}

void writeBool(std::string& out, std::string_view key, bool value) { writeLine(out, key, value ? "true" : "false"); }

void writeDigit(std::string& out, std::string_view key, uint8_t value) {
    // The mask keeps the result to a single character from '0' to '3'; a field holding 5 would be
    // written as 1.
    const char digit = static_cast<char>('0' + (value & 3));
    writeLine(out, key, std::string_view(&digit, 1));
}

// A control byte would end the line early or start a line of its own.
void writeText(std::string& out, std::string_view key, std::string_view value) {
    std::string printable;
    for (char c : value) {
        // The cast matters where char is signed: bytes from 0x80 up would count as negative and
        // UTF-8 text would lose them.
        if (static_cast<unsigned char>(c) >= 32) printable += c;
    }
    writeLine(out, key, printable);
}

} // namespace

// The binding is used as an index without a check, so it must be below kKeyBindingCount.
uint32_t& keyCode(Options& options, KeyBinding binding) { return options.keys[static_cast<size_t>(binding)]; }

std::optional<DecimalNumber> parseDecimal(std::string_view text, uint64_t max) {
    DecimalNumber number;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        number.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Checked after the sign is removed, so "-_1" fails too, as does a sign alone. Separators
    // inside the number are skipped below, however many stand together.
    if (text.empty() || text.front() == '_' || text.back() == '_') return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c == '_') continue;
        if (!isDecimalDigit(c)) return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests value * 10 + digit against max without computing it, so nothing can overflow. With
        // max 255 and 25 read so far, a 5 passes since (255 - 5) / 10 is 25, but a 6 gives 24 and
        // fails. The first test keeps max - digit from wrapping below zero.
        if (digit > max || value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // The limit applied to the magnitude alone; what a minus sign means is left to the caller.
    number.magnitude = value;
    return number;
}

std::optional<uint64_t> parseOptionUnsigned(std::string_view text, uint64_t max) {
    const auto number = parseDecimal(text, max);
    if (!number || (number->negative && number->magnitude != 0)) return std::nullopt; // only "-0" is a valid negative
    return number->magnitude;
}

std::optional<float> parseOptionValue(std::string_view text) {
    // The flag words are accepted as numbers, in lower case only, while the words below match in
    // either case.
    if (text == "true") return 1.0f;
    if (text == "false") return 0.0f;
    std::string_view word = text;
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    if (equalsIgnoringCase(word, "nan")) return std::numeric_limits<float>::quiet_NaN();
    if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity")) {
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    // Takes the original text, sign included; word was only for comparing the names.
    auto clean = cleanNumber(text);
    if (!clean) return std::nullopt;
    return parseCleanFloat(*clean);
}

Result<void> writeFloatOption(std::string& out, std::string_view key, float value) {
    std::array<char, kMaxFloatOptionChars> buffer{};
    size_t length = 0;
    if (std::isnan(value)) {
        length = 3;
        std::copy_n("nan", 3, buffer.data());
    } else {
        // Gives the shortest digits that read back as the same float, without an exponent and in
        // any locale. A buffer too small for them is reported as an error.
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
        if (ec != std::errc()) return std::unexpected(Error::NoSpaceLeft);
        length = static_cast<size_t>(end - buffer.data());
    }
    std::string text(buffer.data(), length);
    // Whole numbers get a fraction, so 1 is written as "1.0". The 'n' in the search leaves "nan"
    // and "inf" as they are.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    writeLine(out, key, text);
    return kOk;
}

Options parseOptions(std::span<const uint8_t> bytes) {
    Options options;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!rest.empty()) {
        // Without a further newline, find returns the largest size_t, and the minimum makes the
        // rest of the text the last line.
        const size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        // Removes the newline as well; the minimum stops at the end when there is none, which also
        // ends the loop.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Splits at the first colon only, so "lastServer:host:1234" keeps "host:1234" as its
        // value. A line without a colon is skipped.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Lines apply in file order, so the last of several with the same key wins. Spaces aren't
        // trimmed: "ao: true" turns the flag off.
        applyLine(options, line.substr(0, colon), line.substr(colon + 1));
    }
    return options;
}

Result<std::string> optionsFileText(const Options& o) {
    std::string out;
    TRY(writeFloatOption(out, "music", o.music));
    TRY(writeFloatOption(out, "sound", o.sound));
    writeBool(out, "invertYMouse", o.invertYMouse);
    TRY(writeFloatOption(out, "mouseSensitivity", o.mouseSensitivity));
    writeDigit(out, "viewDistance", o.viewDistance);
    writeDigit(out, "guiScale", o.guiScale);
    writeBool(out, "bobView", o.bobView);
    writeBool(out, "anaglyph3d", o.anaglyph3d);
    writeBool(out, "advancedOpengl", o.advancedOpengl);
    writeBool(out, "fullscreen", o.fullscreen);
    writeBool(out, "autoJump", o.autoJump);
    writeDigit(out, "touchScheme", o.touchScheme);
    writeDigit(out, "fpsLimit", o.fpsLimit);
    writeDigit(out, "difficulty", o.difficulty);
    writeBool(out, "fancyGraphics", o.fancyGraphics);
    writeBool(out, "ao", o.ao);
    writeText(out, "skin", o.skin);
    writeText(out, "lastServer", o.lastServer);
    for (size_t i = 0; i < kKeyBindingCount; ++i) {
        // Names come by position here, while loading stores through info.binding. Entry i of
        // kKeyBindings must therefore describe the binding with value i, or keys would change
        // places after a save and a load.
        writeLine(out, "key_" + std::string(kKeyBindings[i].name), std::to_string(o.keys[i]));
    }
    return out;
}

Options loadOptions(int baseFolderFd) {
    auto bytes = readWholeFile(baseFolderFd, kOptionsFileName.data(), kMaxOptionsFileBytes);
    // Any read error gives the defaults, so callers needn't tell a first start from an unreadable
    // file.
    if (!bytes) return Options{};
    return parseOptions(*bytes);
}

void saveOptions(int baseFolderFd, const Options& options) {
    auto text = optionsFileText(options);
    // The span points into text, which must live through the call. If building the text failed,
    // the file isn't touched.
    Result<void> saved = text ? replaceFile(baseFolderFd, kOptionsFileName.data(),
                                            {reinterpret_cast<const uint8_t*>(text->data()), text->size()})
                              : Result<void>(std::unexpected(text.error()));
    if (!saved) {
        // A failed save is only logged; the options in memory stay in force.
        logWarning("could not save " + std::string(kOptionsFileName) + ": " + std::string(errorName(saved.error())));
    }
}

void saveOptions(const AppState& app) { saveOptions(app.baseDir.get(), app.options); }

void applyFullscreen(SDL_Window* window, Options& options) {
    if (setWindowFullscreen(window, options.fullscreen)) return;
    logWarning("could not change the fullscreen state: " + std::string(errorName(Error::SdlError)));
    // On entry the option holds the wanted state. After a refusal it is flipped back to match the
    // window, so a caller that saves must do so after this call.
    options.fullscreen = !options.fullscreen;
}

} // namespace quarrow
