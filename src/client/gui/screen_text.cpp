/*
 * Turns values into the short texts the screens show, wraps long text into lines, and moves the
 * achievements map with the mouse. Most texts are built by a small writer that appends pieces to
 * the caller's buffer and remembers the first piece that did not fit, so a function can append
 * everything and check once at the end. Wrapping gathers words in a line buffer, measures it with
 * the font's widths and copies finished lines into a fixed-size result. Several functions may
 * return a view of their input instead of the buffer, so both must outlive the result.
 */
#include "client/gui/screen_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "client/app/platform.h"
#include "core/player/stats.h"

namespace quarrow {

namespace {

constexpr std::string_view kUnknownKey = "???";
constexpr std::string_view kArgumentMark = "%1$s";

// Appends into a caller's buffer; once a piece does not fit, nothing more is
// written and fits() turns false.
class BufferWriter {
public:
    explicit BufferWriter(std::span<char> buffer) : buffer_(buffer) {}
    void put(std::string_view s) {
        // used_ never exceeds the buffer's size, so the subtraction cannot wrap. The flag is
        // tested first so that a short piece after a refused one is refused too, and the text
        // never has a hole in the middle.
        if (!fits_ || s.size() > buffer_.size() - used_) {
            fits_ = false;
            return;
        }
        std::copy(s.begin(), s.end(), buffer_.begin() + static_cast<ptrdiff_t>(used_));
        used_ += s.size();
    }
    // As much of `s` as there is room for.
    void putCut(std::string_view s) { put(s.substr(0, std::min(s.size(), buffer_.size() - used_))); }
    bool fits() const { return fits_; }
    // Gives what was written so far even after a refused piece; result() reports the error
    // instead.
    std::string_view text() const { return {buffer_.data(), used_}; }
    Result<std::string_view> result() const {
        if (!fits_) return std::unexpected(Error::NoSpaceLeft);
        return text();
    }

private:
    std::span<char> buffer_;
    size_t used_ = 0;
    bool fits_ = true;
};

// A number in plain decimal notation with two digits after the point;
// NoSpaceLeft when it is longer than any buffer it goes into.
Result<void> putTwoDecimals(BufferWriter& out, double value) {
    char digits[128];
    const int n = std::snprintf(digits, sizeof digits, "%.2f", value);
    // snprintf returns the length the whole number needs, even when it was cut. A value such as
    // 1e300 needs over 300 digits and stops here.
    if (n < 0 || size_t(n) >= sizeof digits) return std::unexpected(Error::NoSpaceLeft);
    // A number that does not fit in the caller's buffer is not reported by this function; it shows
    // up when the caller asks for result().
    out.put({digits, size_t(n)});
    return kOk;
}

// An empty view counts as blank too, since there is nothing to find in it.
bool allBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The steps of wrapText for the lines it makes.
class Wrapper {
public:
    // Keeps a reference to the widths, which must outlive the wrapper.
    Wrapper(const GlyphWidths& widths, uint32_t maxWidth) : widths_(widths), max_(maxWidth) {}

    void sourceLine(std::string_view line) {
        // Splits at each single blank. Two blanks in a row give an empty word between them, which
        // adds one more blank to the buffer, so inner spacing is kept. When no blank is left,
        // substr up to npos takes the whole rest.
        size_t blank = line.find(' ');
        start(line.substr(0, blank));
        while (blank != std::string_view::npos) {
            line.remove_prefix(blank + 1);
            blank = line.find(' ');
            addWord(line.substr(0, blank));
        }
        flush({buffer_.data(), count_});
    }
    WrappedText& result() { return out_; }

private:
    uint64_t width(std::string_view s) const { return textWidth(widths_, s); }

    // The first word of a buffer, and one blank after it.
    void start(std::string_view word) {
        // Leaves one byte for the blank; the part of a word beyond 511 bytes is dropped.
        const size_t n = std::min(word.size(), kWrappedBytes - 1);
        std::copy_n(word.data(), n, buffer_.data());
        buffer_[n] = ' ';
        count_ = n + 1;
    }

    void addWord(std::string_view word) {
        size_t candidate = kWrappedBytes - 1; // a full buffer takes nothing more
        if (count_ < kWrappedBytes) {
            // The word is written after the current content before it is known to fit. candidate
            // is the length with the word but without its trailing blank: "ab " plus "cd" gives a
            // candidate of 5, and count_ becomes 6 if the word stays.
            const size_t n = std::min(word.size(), kWrappedBytes - count_ - 1);
            std::copy_n(word.data(), n, buffer_.data() + count_);
            buffer_[count_ + n] = ' ';
            candidate = count_ + n;
        }
        // Reaching maxWidth exactly already wraps. The old count_ leaves the tentative word out of
        // the flushed line, and start() then writes it again at the front of the buffer.
        if (width({buffer_.data(), candidate}) >= max_) {
            flush({buffer_.data(), count_});
            start(word);
        } else {
            count_ = candidate + 1;
        }
    }

    // A piece wider than the line is broken where its bytes stop fitting;
    // a single byte wider than the line goes out whole.
    void flush(std::string_view piece) {
        // The piece usually ends in a blank, which may alone push it over the width. The words are
        // then emitted first, and the blank left over is dropped by emit().
        while (width(piece) > max_) {
            size_t k = 0;
            uint64_t w = 0;
            // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
            // With a maximum of 10 and bytes 6 wide, k stops at 1, since 6 + 6 is over the limit.
            while (k < piece.size() && w + widths_[static_cast<uint8_t>(piece[k])] <= max_) {
                w += widths_[static_cast<uint8_t>(piece[k])];
                ++k;
            }
            // Without this exit, a first byte wider than the line would never shorten the piece
            // and the loop would not end; what remains goes out as one line.
            if (k == 0) break;
            emit(piece.substr(0, k));
            piece.remove_prefix(k);
        }
        emit(piece);
    }

    void emit(std::string_view piece) {
        if (allBlanks(piece) || out_.lineCount == kWrappedLines) return;
        // A line starts where the previous one ended: "ab " followed by "cd " stores the ends 3
        // and 6. Text beyond the 512 bytes is cut.
        const size_t used = out_.lineCount == 0 ? 0 : static_cast<size_t>(out_.lineEnds[out_.lineCount - 1]);
        const size_t n = std::min(piece.size(), kWrappedBytes - used);
        std::copy_n(piece.data(), n, out_.bytes.data() + used);
        out_.lineEnds[out_.lineCount++] = used + n;
    }

    const GlyphWidths& widths_;
    uint32_t max_;
    WrappedText out_;
    std::array<char, kWrappedBytes> buffer_{};
    size_t count_ = 0;
};

} // namespace

std::string_view WrappedText::line(size_t i) const {
    // i must be below lineCount; the ends beyond it are still zero, and the length would wrap. The
    // view points into this object and lives no longer than it.
    const size_t begin = i == 0 ? 0 : static_cast<size_t>(lineEnds[i - 1]);
    return {bytes.data() + begin, static_cast<size_t>(lineEnds[i]) - begin};
}

WrappedText wrapText(const GlyphWidths& widths, std::string_view text, uint32_t maxWidth) {
    Wrapper wrapper(widths, maxWidth);
    if (text.empty()) return wrapper.result();
    for (;;) {
        // Each source line is wrapped by itself, so words never join across a line feed. An empty
        // source line, such as the one after a final line feed, becomes a lone blank and is
        // dropped.
        const size_t end = text.find('\n');
        wrapper.sourceLine(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return wrapper.result();
}

Result<std::string_view> formatWorldSizeText(std::span<char, 96> buffer, std::string_view text, float sizeMb) {
    BufferWriter out(buffer);
    out.put(text);
    out.put(" (");
    // Only a failed number conversion leaves early; pieces that did not fit are caught by result()
    // at the end. "World" and 1.5 give "World (1.50 MB)".
    TRY(putTwoDecimals(out, sizeMb));
    out.put(" MB)");
    return out.result();
}

Result<std::string_view> formatMeters(std::span<char, 32> buffer, double value) {
    BufferWriter out(buffer);
    TRY(putTwoDecimals(out, value));
    out.put(" m");
    return out.result();
}

std::string_view achievementDescription(std::span<char, 512> buffer, uint8_t index, std::string_view argument) {
    QUARROW_CHECK(index < kAchievementCount, "an achievement index names a row of the table");
    return replaceArgument(buffer, achievementTable[index].description, argument);
}

std::string_view replaceArgument(std::span<char, 512> buffer, std::string_view text, std::string_view argument) {
    const size_t at = text.find(kArgumentMark);
    // Without a mark the input itself is returned and the buffer stays untouched.
    if (at == std::string_view::npos) return text;
    BufferWriter out(buffer);
    out.put(text.substr(0, at));
    out.put(argument);
    // Everything after the first mark is copied as it is, so a second mark would stay visible.
    out.put(text.substr(at + kArgumentMark.size()));
    return out.fits() ? out.text() : text;
}

std::string inventoryKeyName(const Options& options) {
    const uint32_t code = options.keys[size_t(KeyBinding::Inventory)];
    // Code 0 means unbound and is answered here, without asking the platform for a name.
    if (code == 0) return std::string(kUnknownKey);
    std::string name = keyName(code);
    return name.empty() ? std::string(kUnknownKey) : name;
}

std::string_view optionValueText(std::span<char, 64> buffer, std::string_view label, float value) {
    BufferWriter out(buffer);
    out.putCut(label);
    // Only exactly 0 reads "OFF"; 0.004 is cut down to "0%", and 0.5 reads "50%".
    if (value == 0) {
        out.putCut("OFF");
        return out.text();
    }
    // Values are 0..1; anything else still makes a number, never an undefined conversion.
    const float percent = std::trunc(value * 100);
    const auto whole = percent >= 0 && percent <= float(std::numeric_limits<uint32_t>::max()) ? uint32_t(percent) : 0u;
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%u%%", whole);
    out.putCut({digits, size_t(n)});
    return out.text();
}

// The marks take four bytes, so the text may be at most the buffer's size less four.
Result<std::string_view> formatSelectedLabel(std::span<char> buffer, std::string_view text) {
    BufferWriter out(buffer);
    out.put("> ");
    out.put(text);
    out.put(" <");
    return out.result();
}

Result<std::string_view> deleteWorldWarningText(std::span<char, 96> buffer, std::string_view name) {
    BufferWriter out(buffer);
    // The fixed text takes 39 of the 96 bytes, which leaves the 57 for the name.
    out.put("'");
    out.put(name);
    out.put("' will be lost forever! (A long time!)");
    return out.result();
}

void dragAchievementsMap(AchievementsView& view, float mouseX, float mouseY, const GuiScale& scale, bool held) {
    // Ending the drag here makes the next press start afresh, without a jump from the old mouse
    // position.
    if (!held) {
        view.dragging = false;
        return;
    }
    const float mx = mouseX / scale.scale, my = mouseY / scale.scale;
    // The map area lies 8 and 17 units inside a centred panel of 256 x 202. For a screen of 427 x
    // 240 it starts at (93, 36).
    const float ox = std::floor((scale.widthCeil - 256) / 2) + 8, oy = std::floor((scale.heightCeil - 202) / 2) + 17;
    if (ox <= mx && mx < ox + 224 && oy <= my && my < oy + 155) {
        // The first step of a drag only records the mouse; movement starts with the second, once
        // there is a position to compare with.
        if (view.dragging) {
            // Subtracted because the target is the view's position: moving the mouse from 100 to
            // 110 lowers targetX by 10, so the map's content follows the pointer.
            view.targetX -= double(mx - view.lastMouseX);
            view.targetY -= double(my - view.lastMouseY);
            // Shown and previous positions take the target's value too, so no easing lags behind
            // the drag.
            view.shownX = view.previousX = view.targetX;
            view.shownY = view.previousY = view.targetY;
        } else {
            view.dragging = true;
        }
        view.lastMouseX = mx;
        view.lastMouseY = my;
    }
    view.targetX = std::max(view.targetX, -136.0);
    view.targetY = std::max(view.targetY, -232.0);
    // The upper limits are exclusive and step back by a whole unit: 114.5 stays, while 115 and
    // above become 114.
    if (view.targetX >= 115) view.targetX = 114;
    if (view.targetY >= 67) view.targetY = 66;
}

} // namespace quarrow
