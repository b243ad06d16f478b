/*
 * Turns the app's counters, the player's position and the process's memory into short lines of
 * text and draws them in one batch. Data goes one way: gatherDebugValues takes a snapshot,
 * debugOverlayText formats it without touching the app, and drawDebugOverlay places each line by
 * its index. Numbers are written with bounded conversions into fixed buffers, so an extreme value
 * shortens a line to its fallback instead of failing the frame.
 */
#include "client/app/debug_overlay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <variant>

#include "client/app/app_state.h"
#include "client/gui/font.h"
#include "core/world/file_io.h"

namespace quarrow {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kLightGrey = 0xFFE0E0E0;
constexpr std::string_view kFirstLine = "Stoneholm Build 4.1.9";
constexpr size_t kStatmBytes = 128; // seven numbers of pages

// One piece of a line: a literal, a number or an already written text.
struct Number {
    uint64_t value;
};
using Piece = std::variant<std::string_view, Number>;

// The pieces one after the other into the buffer's first `capacity` bytes;
// when they do not fit, the fallback, by default the first piece (always a
// literal) alone.
std::string_view compose(std::array<char, kDebugLineBytes>& buffer, size_t capacity,
                         std::initializer_list<Piece> pieces, std::string_view fallback = {}) {
    // The fallback is returned as a view of its own characters, not of the buffer, so text half
    // written before a failure never shows.
    if (fallback.empty()) fallback = std::get<std::string_view>(*pieces.begin());
    char* const begin = buffer.data();
    char* const end = begin + capacity;
    char* at = begin;
    for (const Piece& piece : pieces) {
        if (const auto* text = std::get_if<std::string_view>(&piece)) {
            // The room left is compared with the piece's size before copying, since std::copy has
            // no bound of its own; a piece that fits exactly is accepted.
            if (size_t(end - at) < text->size()) return fallback;
            at = std::copy(text->begin(), text->end(), at);
        } else {
            const auto [next, error] = std::to_chars(at, end, std::get<Number>(piece).value);
            if (error != std::errc()) return fallback;
            at = next;
        }
    }
    return {begin, size_t(at - begin)};
}

// The number's local buffer may go on return because compose copies it. A label of 3 characters
// and a number of at most 32 make 35, within the 64 of a short line.
std::string_view coordinateLine(std::array<char, kDebugLineBytes>& buffer, std::string_view label, double value) {
    std::array<char, kFloatTextBytes> number{};
    return compose(buffer, kDebugShortLineBytes, {label, coordinateText(number, value)});
}

// Rounds down to whole units of 1,048,576 bytes: 1,572,864 bytes give 1.
uint64_t megabytes(uint64_t bytes) { return bytes >> 20; }

// The first numbers of a /proc/self/statm line, in pages.
bool readStatm(uint64_t& size, uint64_t& resident) {
    auto file = openRegularFile(AT_FDCWD, "/proc/self/statm", O_RDONLY);
    if (!file) return false;
    std::array<char, kStatmBytes> text{};
    const ssize_t n = ::read(file->get(), text.data(), text.size());
    if (n <= 0) return false;
    const char* end = text.data() + n;
    auto [p, e1] = std::from_chars(text.data(), end, size);
    // A first number that runs to the end of what was read may be cut short, so it counts only
    // when a space follows. On false the outputs may already be partly written and must not be
    // used.
    if (e1 != std::errc() || p == end || *p != ' ') return false;
    auto [q, e2] = std::from_chars(p + 1, end, resident);
    return e2 == std::errc();
}

// Row i of kPlaces belongs to line i of debugOverlayText: adding or reordering lines means
// changing both together.
struct Place {
    float y;
    uint32_t argb;
    bool right; // right-aligned
};
// Where each line goes and its colour; the shadow is the colour's quarter.
constexpr std::array<Place, kDebugLines> kPlaces = {{
    {2, kWhite, false},
    {12, kWhite, false},
    {22, kWhite, false},
    {32, kWhite, false},
    {42, kWhite, false},
    {2, kLightGrey, true},
    {12, kLightGrey, true},
    {64, kLightGrey, false},
    {72, kLightGrey, false},
    {80, kLightGrey, false},
    {88, kLightGrey, false},
}};

} // namespace

MemoryUse processMemory() {
    uint64_t size = 0, resident = 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || !readStatm(size, resident)) return {};
    const auto pageBytes = uint64_t(page);
    // With pages of 4096 bytes, 50,000 pages of address space and 3,000 resident give 204,800,000
    // allocated and 12,288,000 used. The total stays 1 when the system's page count is unknown, so
    // that it can still be a divisor.
    MemoryUse m{.used = resident * pageBytes, .allocated = std::max(size, resident) * pageBytes, .total = 1};
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    if (pages > 0) m.total = std::max<uint64_t>(uint64_t(pages) * pageBytes, 1);
    return m;
}

// The memory file is read anew at each call, thus once for each drawing of the overlay; the frame
// rate and chunk updates are the values already prepared for display.
DebugValues gatherDebugValues(AppState& app) {
    const EntityStore& e = app.world.entities;
    const PlayerEntity& p = *app.player;
    return {.fps = app.fps.shownFps,
            .chunkUpdates = app.fps.shownChunkUpdates,
            .chunksDrawn = app.chunksDrawn,
            .meshes = app.chunkRender.chunkMeshes.size(),
            // Primed TNT, fishing hooks and lightning are not counted.
            .entities = e.items.size() + e.arrows.size() + e.fireballs.size() + e.throwables.size() +
                        e.fallingBlocks.size() + e.mobs.size() + e.paintings.size() + e.boats.size() +
                        e.minecarts.size(),
            .particles = e.particles.size() + e.pickupEffects.size(),
            .loadedChunks = app.world.chunks.size(),
            .memory = processMemory(),
            .x = p.base.pos.x,
            .y = p.base.pos.y,
            .z = p.base.pos.z,
            .yaw = p.yaw};
}

uint8_t facingOf(float yaw) {
    // Adding a half before the floor centres each direction on its angle: 90 gives floor(1.5) = 1,
    // and 350 gives floor(4.39) = 4, which the remainder turns into 0.
    const double quarter = std::floor(double(yaw) * 4 / 360 + 0.5);
    // The low two bits of the whole number, also for one beyond any integer type.
    if (!std::isfinite(quarter)) return 0;
    double r = std::fmod(quarter, 4);
    // fmod keeps the sign of its first operand: a yaw of -90 gives -1 here, and adding 4 makes it
    // 3.
    if (r < 0) r += 4;
    return uint8_t(r);
}

std::string_view coordinateText(std::span<char, kFloatTextBytes> buffer, double value) {
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    // Fixed notation writes out every digit before the point, so 1e300 cannot fit and takes this
    // path, while 12.5 is simply "12.5". The literal outlives the call, as a view of it must.
    if (error != std::errc()) return "(float)";
    return {buffer.data(), size_t(end - buffer.data())};
}

DebugText debugOverlayText(const DebugValues& v) {
    DebugText t;
    auto& b = t.buffers;
    const MemoryUse& m = v.memory;
    // The percentages below divide by this, and the values may come from any caller, so a total of
    // 0 is raised to 1 here too.
    const uint64_t total = std::max<uint64_t>(m.total, 1);
    // This line names its fallback because its first piece ends in an open bracket, which would
    // look cut off alone.
    t.lines[0] = compose(
        b[0], kDebugLineBytes,
        {"Stoneholm Build 4.1.9 (", Number{v.fps}, " fps, ", Number{v.chunkUpdates}, " chunk updates)"}, kFirstLine);
    // The zeros after F, O and E are fixed text, not measurements.
    t.lines[1] =
        compose(b[1], kDebugLineBytes, {"C: ", Number{v.chunksDrawn}, "/", Number{v.meshes}, ". F: 0, O: 0, E: 0"});
    t.lines[2] = compose(b[2], kDebugLineBytes, {"E: ", Number{v.entities}, "/", Number{v.entities}, ". B: 0, I: 0"});
    t.lines[3] = compose(b[3], kDebugLineBytes, {"P: ", Number{v.particles}, ". T: All: ", Number{v.entities}});
    t.lines[4] = compose(b[4], kDebugShortLineBytes, {"ChunkCache: ", Number{v.loadedChunks}});
    // Multiplying by 100 before the division keeps the whole-number percentage: 512 MB of 2048 MB
    // gives 25, where dividing first would give 0.
    t.lines[5] = compose(b[5], kDebugLineBytes,
                         {"Used memory: ", Number{m.used * 100 / total}, "% (", Number{megabytes(m.used)}, "MB) of ",
                          Number{megabytes(m.total)}, "MB"});
    t.lines[6] = compose(
        b[6], kDebugLineBytes,
        {"Allocated memory: ", Number{m.allocated * 100 / total}, "% (", Number{megabytes(m.allocated)}, "MB)"});
    t.lines[7] = coordinateLine(b[7], "x: ", v.x);
    t.lines[8] = coordinateLine(b[8], "y: ", v.y);
    t.lines[9] = coordinateLine(b[9], "z: ", v.z);
    t.lines[10] = compose(b[10], kDebugShortLineBytes, {"f: ", Number{facingOf(v.yaw)}});
    return t;
}

void drawDebugOverlay(AppState& app, const ScreenContext& c) {
    const DebugText text = debugOverlayText(gatherDebugValues(app));
    const GuiPass pass;
    MeshBuilder builder(c.memory);
    for (size_t i = 0; i < kDebugLines; ++i) {
        const Place& place = kPlaces[i];
        const std::string_view line = text.lines[i];
        // Right-aligned lines end 2 units before the edge, so their start depends on the measured
        // text: a width of 427 and a text of 120 give x = 305.
        const float x = place.right ? c.scale.widthCeil - float(textWidth(c.font.widths, line)) - 2 : 2;
        drawShadowedText(builder, c.font, line, x, place.y, place.argb, c.scale);
    }
    drawTexturedBuilder(builder, c.shader, c.font.texture);
}

} // namespace quarrow
