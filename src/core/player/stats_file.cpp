/*
 * Saves the statistics map as JSON text with a checksum and loads it back, turning away any file
 * whose checksum doesn't match its entries. Writer and reader build the same checksum input, entry
 * by entry in file order, from the constants in the built-in table. A save goes to a temporary
 * file first and then moves into place by two renames, so an interrupted save leaves an earlier or
 * a complete new file behind. Loading tries the current file and then the other two, and takes the
 * first that passes.
 */
#include "core/player/stats_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/player/command_args.h"
#include "core/player/json_reader.h"
#include "core/player/stat_constants.h"
#include "core/world/file_io.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

constexpr const char* kStatsFolder = "stats";
constexpr std::string_view kSessionId = "local"; // never a real session: the file is offline
// The session id written here must equal kSessionId, with which the checksum input begins. The
// reader looks at neither the name nor the session id.
constexpr std::string_view kFileHead =
    "{\r\n  \"user\":{\r\n    \"name\":\"Player\",\r\n    \"sessionid\":\"local\"\r\n  },\r\n  \"stats-change\":[";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The table as a map from id to constant, built once. It answers what a
// scan for the first line beginning with "id," would, as every line is one.
std::unordered_map<uint32_t, std::string_view> indexConstantTable() {
    std::unordered_map<uint32_t, std::string_view> index;
    std::string_view rest = statConstantTable;
    while (!rest.empty()) {
        // Either character ends a line, so CR LF yields an extra empty line between the two;
        // having no comma, it is skipped. Without a final line end, the rest of the table is the
        // last line.
        const size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) continue;
        uint32_t id = 0;
        auto [p, ec] = std::from_chars(line.data(), line.data() + comma, id);
        if (ec != std::errc() || p != line.data() + comma) continue;
        // For a repeated id the first line wins. The constant is a view into the table, not a
        // copy.
        index.try_emplace(id, line.substr(comma + 1));
    }
    return index;
}

void appendNumber(std::string& out, int64_t v) {
    // The longest 64-bit number takes 20 characters with its sign, so the conversion can't run out
    // of room.
    std::array<char, 24> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), v);
    out.append(digits.data(), end);
}

// One element of "stats-change": its first member, as (id, value).
std::optional<std::pair<uint32_t, int32_t>> statEntry(const JsonValue& element) {
    const JsonObject* object = element.as<JsonObject>();
    if (object == nullptr || object->empty()) return std::nullopt;
    const JsonMember& first = object->front();
    const std::optional<uint32_t> id = parseCommandUint(first.name);
    if (!id) return std::nullopt;
    if (const int64_t* v = first.value.as<int64_t>()) {
        // A number beyond 32 bits is refused rather than clamped, and with it the whole file: a
        // clamped value would no longer be the one that is written there.
        if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return std::pair{*id, static_cast<int32_t>(*v)};
    }
    // A value may also be a quoted number; it enters the checksum as the parsed number, without
    // quotes.
    if (const std::string* s = first.value.as<std::string>()) {
        const std::optional<int32_t> v = parseCommandInt(*s);
        if (!v) return std::nullopt;
        return std::pair{*id, *v};
    }
    return std::nullopt;
}

// The stats files and their folder open through the storage helpers, as
// regular files of their own: a FIFO, a device or a folder in a file's place
// is refused without waiting, and so is a symbolic link in place of a file or
// of the folder, which could point the writer at any file of the user's.

Result<std::vector<uint8_t>> readStatsBytes(int folder, StatsFile which) {
    auto f = openRegularFile(folder, statsFileName(which).data(), O_RDONLY);
    if (!f) return std::unexpected(f.error());
    struct stat st {};
    if (fstat(f->get(), &st) != 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    // The size is checked before memory is reserved for it. An empty file gets the same error as
    // one that is too large.
    if (st.st_size < 1 || static_cast<uint64_t>(st.st_size) > kMaxStatsFileBytes) {
        return std::unexpected(Error::StreamTooLong);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    auto n = preadAll(f->get(), bytes.data(), bytes.size(), 0);
    if (!n) return std::unexpected(n.error());
    // Fewer bytes than the size just read means the file shrank meanwhile.
    if (*n != bytes.size()) return std::unexpected(Error::EndOfStream);
    return bytes;
}

std::optional<timespec> modifiedTime(int folder, StatsFile which) {
    struct stat st {};
    if (fstatat(folder, statsFileName(which).data(), &st, 0) != 0) return std::nullopt;
    return st.st_mtim;
}

bool notOlder(const timespec& a, const timespec& b) {
    // Nanoseconds decide only within the same second; equal times count as not older.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// After the current file, the backup and the temporary file, the newer first.
std::array<StatsFile, 3> readingOrder(int folder) {
    const std::optional<timespec> backup = modifiedTime(folder, StatsFile::Backup);
    const std::optional<timespec> temporary = modifiedTime(folder, StatsFile::Temporary);
    // A save cut off between its two renames leaves no current file, the previous one as backup
    // and the newest as temporary. The later modification time then puts the temporary file first,
    // and so does a tie. If either file is missing the order doesn't matter, as the missing one is
    // passed over.
    if (backup && temporary && notOlder(*temporary, *backup)) {
        return {StatsFile::Current, StatsFile::Temporary, StatsFile::Backup};
    }
    return {StatsFile::Current, StatsFile::Backup, StatsFile::Temporary};
}

Result<FileHandle> openStatsFolder(const std::filesystem::path& baseDir, bool create) {
    FileHandle base(::open(baseDir.c_str(), kFolderFlags));
    if (!base.valid()) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    auto folder = openFolderIn(base.get(), kStatsFolder, create ? MakeFolder::Yes : MakeFolder::No);
    // Only something else in the folder's place is worth a warning; a folder that doesn't exist
    // yet is normal before the first save.
    if (!folder && folder.error() == Error::NotRegularFile) {
        logWarning((baseDir / kStatsFolder).string() + " is not a folder (a symbolic link is never followed); the " +
                   "statistics are not read or written there");
    }
    return folder;
}

Result<void> writeTemporary(int folder, std::string_view text) {
    const char* name = statsFileName(StatsFile::Temporary).data();
    // Truncated on opening, so a longer leftover from an earlier save can't trail behind the new
    // text.
    auto f = openRegularFile(folder, name, O_WRONLY | O_CREAT | O_TRUNC);
    if (!f) return std::unexpected(f.error());
    if (auto r = pwriteAll(f->get(), text.data(), text.size(), 0); !r) {
        unlinkat(folder, name, 0); // a partial file of ours; the others are untouched
        return r;
    }
    return kOk;
}

} // namespace

std::string_view statsFileName(StatsFile which) {
    // Literals, so each view ends in a terminator for the system calls.
    switch (which) {
    case StatsFile::Current: return "stats_player.dat";
    case StatsFile::Backup: return "stats_player.old";
    case StatsFile::Temporary: return "stats_player.tmp";
    }
    return "stats_player.dat";
}

std::optional<std::string_view> statChecksumConstant(uint32_t id) {
    // Built on the first call, when the table is sure to be initialized, and kept for the rest of
    // the run.
    static const std::unordered_map<uint32_t, std::string_view> index = indexConstantTable();
    auto it = index.find(id);
    if (it == index.end()) return std::nullopt;
    return it->second;
}

// An id without a constant adds the word null in its place: value 5 then appends "null,5,". Writer
// and reader both go through here, so their inputs can't differ in form.
void appendChecksumEntry(std::string& input, std::optional<std::string_view> constant, int32_t value) {
    input += constant.value_or("null");
    input += ',';
    appendNumber(input, value);
    input += ',';
}

Result<std::string> statsChecksumText(std::string_view input) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != 16) {
        return std::unexpected(Error::Unexpected);
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    // Leading zeros are dropped, so a digest starting with 00ab becomes text starting with ab. The
    // bound keeps the last digit of an all-zero digest, which gives "0" instead of an empty text.
    const size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    return text.substr(first);
}

Result<std::string> statsFileText(const StatMap& map) {
    std::vector<std::pair<uint32_t, int32_t>> entries;
    entries.reserve(map.values.size());
    for (const auto& [key, value] : map.values) {
        // A missing key already counts as 0, so leaving zeros out loses nothing.
        if (value != 0) entries.emplace_back(statId(key), value);
    }
    // The map's order is arbitrary; sorting by id makes equal statistics give equal text. The
    // checksum below takes the entries in this same order, which the reader meets again in the
    // file.
    std::sort(entries.begin(), entries.end());
    std::string text(kFileHead);
    std::string input(kSessionId);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [id, value] = entries[i];
        // The comma goes before every entry but the first, so an empty list needs no special case.
        text += i == 0 ? "\r\n    {\"" : ",\r\n    {\"";
        appendNumber(text, id);
        text += "\":";
        appendNumber(text, value);
        text += '}';
        appendChecksumEntry(input, statChecksumConstant(id), value);
    }
    auto checksum = statsChecksumText(input);
    if (!checksum) return std::unexpected(checksum.error());
    text += "\r\n  ],\r\n  \"checksum\":\"";
    text += *checksum;
    text += "\"\r\n}";
    return text;
}

std::optional<StatMap> parseStatsFile(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxStatsFileBytes) return std::nullopt;
    auto root = parseJson(bytes);
    if (!root) return std::nullopt;
    const JsonValue* list = root->member("stats-change");
    const JsonArray* elements = list ? list->as<JsonArray>() : nullptr;
    if (elements == nullptr) return std::nullopt;
    StatMap map;
    std::string input(kSessionId);
    for (const JsonValue& element : *elements) {
        const std::optional<std::pair<uint32_t, int32_t>> entry = statEntry(element);
        // One malformed entry rejects the whole file, as the checksum can't be rebuilt without it.
        if (!entry) return std::nullopt;
        // An id that occurs twice is added up. Every nonzero entry also marks the new map as
        // changed, as any increment does.
        appendChecksumEntry(input, statChecksumConstant(entry->first), entry->second);
        // Ids no statistic has only count in the checksum.
        if (const std::optional<StatKey> key = decodeStatId(entry->first)) incrementStat(map, *key, entry->second);
    }
    const JsonValue* stored = root->member("checksum");
    const std::string* checksum = stored ? stored->as<std::string>() : nullptr;
    auto expected = statsChecksumText(input);
    // Compared only after all entries are read; until then the map is provisional and is thrown
    // away on a mismatch.
    if (checksum == nullptr || !expected || *checksum != *expected) return std::nullopt;
    return map;
}

// The text is made and measured before any file is touched. Then the temporary file is written,
// the current one becomes the backup and the temporary one becomes current. Swapping the renames
// would overwrite the last good file before it was kept. After a failure changed stays as it was,
// so the caller can tell that the statistics are still unsaved.
Result<void> writeStatsFile(const std::filesystem::path& baseDir, StatMap& map) {
    auto folder = openStatsFolder(baseDir, true);
    if (!folder) return std::unexpected(folder.error());
    auto text = statsFileText(map);
    if (!text) return std::unexpected(text.error());
    // The reader would refuse it: keep the files that it still reads.
    if (text->size() > kMaxStatsFileBytes) return std::unexpected(Error::StreamTooLong);
    const int fd = folder->get();
    if (auto r = writeTemporary(fd, *text); !r) return r;
    // rename replaces the old backup in one step; no current file yet is normal.
    if (renameat(fd, statsFileName(StatsFile::Current).data(), fd, statsFileName(StatsFile::Backup).data()) != 0 &&
        errno != ENOENT) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    if (renameat(fd, statsFileName(StatsFile::Temporary).data(), fd, statsFileName(StatsFile::Current).data()) != 0) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    // Cleared only now that the new text stands under the current name.
    map.changed = false;
    return kOk;
}

LoadedStats readStatsFile(const std::filesystem::path& baseDir) {
    auto folder = openStatsFolder(baseDir, false);
    if (!folder) return {};
    for (StatsFile which : readingOrder(folder->get())) {
        auto bytes = readStatsBytes(folder->get(), which);
        // A file that is missing, unreadable or fails its check just passes the turn to the next.
        // If none passes, the result is a default LoadedStats, the same as without a folder.
        if (!bytes) continue;
        if (std::optional<StatMap> map = parseStatsFile(*bytes)) return {std::move(*map), which};
    }
    return {};
}

} // namespace quarrow
