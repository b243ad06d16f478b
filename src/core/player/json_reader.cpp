/*
 * Reads JSON by recursive descent: one cursor moves over the bytes, and value() picks the rule for
 * the next byte and is called again for every array item and object member. Each rule returns
 * false at the first fault, which unwinds the whole descent, and parseJson turns that into one
 * ParseFailed. Results are built in place in the caller's value, so a failed parse leaves a
 * half-filled tree that parseJson drops. The depth passed down and the count of values keep
 * hostile nesting and size in bounds.
 */
#include "core/player/json_reader.h"

#include <charconv>
#include <cmath>

namespace quarrow {

namespace {

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is no hex digit, which hex4 takes as a failure.
int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one code point as one to four bytes, six bits in each byte after the first. 0x20AC takes
// the three-byte branch and gives E2 82 AC. The caller must keep out surrogate halves, since no
// branch tests for them.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The cursor never passes the end of the input, so size minus position cannot wrap in the length
// tests. After a failure it may rest anywhere, so a parser is good for one document.
class Parser {
public:
    explicit Parser(std::span<const uint8_t> in) : in_(in) {}

    bool document(JsonValue& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return pos_ == in_.size();
    }

private:
    bool atEnd() const { return pos_ >= in_.size(); }
    // Has no bounds test of its own: callers check atEnd() first.
    uint8_t peek() const { return in_[pos_]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    bool take(uint8_t c) {
        if (atEnd() || peek() != c) return false;
        ++pos_;
        return true;
    }

    bool literal(std::string_view word) {
        if (in_.size() - pos_ < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            if (in_[pos_ + i] != static_cast<uint8_t>(word[i])) return false;
        }
        pos_ += word.size();
        return true;
    }

    bool value(JsonValue& out, size_t depth) {
        // Containers count as values too, so empty arrays and objects also use up the limit.
        if (atEnd() || ++values_ > kMaxJsonValues) return false;
        switch (peek()) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': {
            std::string s;
            if (!string(s)) return false;
            out.value = std::move(s);
            return true;
        }
        // The value is set before the word is checked. A misspelt word fails the whole parse, so
        // the early value is never seen.
        case 't': out.value = true; return literal("true");
        case 'f': out.value = false; return literal("false");
        case 'n': out.value = nullptr; return literal("null");
        // Anything else has to be a number. A stray bracket or letter fails there for want of a
        // digit.
        default: return number(out);
        }
    }

    bool array(JsonValue& out, size_t depth) {
        // The outermost container has depth 0, so 32 may nest and the 33rd fails. This also bounds
        // the recursion and with it the call stack.
        if (depth >= kMaxJsonDepth) return false;
        ++pos_;
        JsonArray items;
        skipSpace();
        if (!take(']')) {
            do {
                // After a comma another value is required: in "[1,]" the closing bracket reaches
                // number() and fails.
                skipSpace();
                items.emplace_back();
                if (!value(items.back(), depth + 1)) return false;
                skipSpace();
            } while (take(','));
            if (!take(']')) return false;
        }
        out.value = std::move(items);
        return true;
    }

    bool object(JsonValue& out, size_t depth) {
        if (depth >= kMaxJsonDepth) return false;
        ++pos_;
        JsonObject members;
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                members.emplace_back();
                // The reference holds until the next emplace_back on this list. Nested objects
                // fill lists of their own, so parsing the value does not move it.
                JsonMember& m = members.back();
                // string() skips its first byte unseen, so the quote must be checked here.
                if (atEnd() || peek() != '"' || !string(m.name)) return false;
                skipSpace();
                if (!take(':')) return false;
                skipSpace();
                if (!value(m.value, depth + 1)) return false;
                skipSpace();
            } while (take(','));
            if (!take('}')) return false;
        }
        out.value = std::move(members);
        return true;
    }

    bool hex4(uint32_t& out) {
        if (in_.size() - pos_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(in_[pos_++]);
            if (h < 0) return false;
            out = out << 4 | static_cast<uint32_t>(h);
        }
        return true;
    }

    // After the backslash and the "u": one code point, a surrogate pair whole.
    bool unicodeEscape(std::string& out) {
        uint32_t cp = 0;
        if (!hex4(cp)) return false;
        // A low surrogate has no meaning without a high one before it.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits. D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }

    bool string(std::string& out) {
        ++pos_; // the opening quote
        while (!atEnd()) {
            const uint8_t c = in_[pos_++];
            if (c == '"') return true;
            // Control characters must be written as escapes. The byte is unsigned, so those from
            // 0x80 up pass this test and are copied as they are.
            if (c < 0x20) return false;
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (atEnd()) return false;
            switch (in_[pos_++]) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u':
                if (!unicodeEscape(out)) return false;
                break;
            default: return false;
            }
        }
        // The input ended before the closing quote.
        return false;
    }

    bool digits() {
        const size_t start = pos_;
        while (!atEnd() && isDigit(peek())) ++pos_;
        return pos_ > start;
    }

    bool number(JsonValue& out) {
        // The grammar is checked first, moving the cursor. The start is kept so that the same text
        // can then be converted.
        const size_t start = pos_;
        take('-');
        if (take('0')) {
            // no further digits may follow a leading zero
        } else if (!digits()) {
            return false;
        }
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (!digits()) return false;
        }
        if (take('e') || take('E')) {
            integral = false;
            // At most one sign is taken, so "1e+-5" fails for want of a digit.
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        if (!atEnd() && isDigit(peek())) return false; // "01"
        const char* first = reinterpret_cast<const char*>(in_.data() + start);
        const char* last = reinterpret_cast<const char*>(in_.data() + pos_);
        if (integral) {
            int64_t v = 0;
            auto [end, ec] = std::from_chars(first, last, v);
            // An integer too large for 64 bits is no error: 9223372036854775808 goes on to be read
            // as a double.
            if (ec == std::errc() && end == last) {
                out.value = v;
                return true;
            }
        }
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        // A number such as 1e400 fits no double and fails the parse.
        if (ec != std::errc() || end != last || !std::isfinite(d)) return false;
        out.value = d;
        return true;
    }

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    size_t values_ = 0;
};

} // namespace

const JsonValue* JsonValue::member(std::string_view name) const {
    const JsonObject* object = as<JsonObject>();
    if (object == nullptr) return nullptr;
    // With repeated names the first one wins. A member holding JSON null still gives a pointer, so
    // only a missing name gives nullptr.
    for (const JsonMember& m : *object) {
        if (m.name == name) return &m.value;
    }
    return nullptr;
}

Result<JsonValue> parseJson(std::span<const uint8_t> bytes) {
    // Checked before the first byte is read; input of exactly the limit is still accepted.
    if (bytes.size() > kMaxJsonBytes) return std::unexpected(Error::ParseFailed);
    JsonValue root;
    Parser parser(bytes);
    if (!parser.document(root)) return std::unexpected(Error::ParseFailed);
    return root;
}

} // namespace quarrow
