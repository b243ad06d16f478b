/*
 * Builds the pack list from an open folder descriptor in two passes: the names are gathered and
 * sorted first, then each archive is read and searched for its text and icon. A failed listing
 * ends the scan with an error, while a failed archive costs only its own entry or details. No
 * state is kept between calls, and the caller's descriptor stays open.
 */
#include "client/render/texture_pack_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "client/render/texture_packs.h"
#include "client/render/zip_reader.h"
#include "core/world/file_io.h"

namespace quarrow {

namespace {

// Carriage returns go before the cut, so a line of exactly 34 bytes that ends in one keeps all 34.
std::string descriptionLine(std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line.substr(0, kPackDescriptionBytes));
}

// The regular files of the folder with an archive name; links and folders
// are not files of the list.
Result<std::vector<std::string>> packArchiveNames(int folderFd) {
    // Opening "." anew gives the listing its own read position and a descriptor that closedir may
    // close without touching folderFd.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        // The close may overwrite errno, so it is saved first; after a failed fdopendir the
        // descriptor is still ours to close.
        const int err = errno;
        ::close(fd);
        return std::unexpected(errorFromErrno(err, Error::ReadFailed));
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (!isPackArchiveName(name)) continue;
        struct stat st {};
        // Without AT_SYMLINK_NOFOLLOW a link to a regular file would pass the test. An entry that
        // can't be examined is skipped, not reported.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) return std::unexpected(errorFromErrno(err, Error::ReadFailed));
    return names;
}

} // namespace

// "A\r\nB\nC" gives "A" and "B"; with no line feed the whole text is the first line and the second
// stays empty.
PackDescription packDescription(std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t first = text.find('\n');
    if (first == std::string_view::npos) return {descriptionLine(text), {}};
    const std::string_view rest = text.substr(first + 1);
    return {descriptionLine(text.substr(0, first)), descriptionLine(rest.substr(0, rest.find('\n')))};
}

TexturePackEntry texturePackEntry(std::string name, std::span<const uint8_t> archive) {
    TexturePackEntry entry{.name = std::move(name), .line1 = {}, .line2 = {}, .icon = std::nullopt};
    // Both layers are tested: the search may fail, or succeed without finding the entry. Either
    // way the lines stay empty.
    if (auto text = zipFindEntry(archive, "pack.txt"); text && *text) {
        PackDescription lines = packDescription(**text);
        entry.line1 = std::move(lines.line1);
        entry.line2 = std::move(lines.line2);
    }
    if (auto icon = zipFindEntry(archive, "pack.png"); icon && *icon) entry.icon = std::move(**icon);
    return entry;
}

TexturePackEntry defaultPackEntry() {
    return {.name = std::string(kDefaultPackName), .line1 = std::string(kDefaultPackLine), .line2 = {}, .icon = {}};
}

bool isPackArchiveName(std::string_view name) {
    // Keeps the subtraction below from wrapping around on short names.
    if (name.size() < 4) return false;
    const std::string_view end = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(end.begin(), end.end(), std::string_view(".zip").begin(),
                      [&](char a, char b) { return lower(a) == b; });
}

// Plain char may be signed, which would sort bytes from 0x80 up before the ASCII letters.
bool packNameBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
}

Result<std::vector<TexturePackEntry>> scanTexturePackEntries(int texturePacksFd) {
    auto names = packArchiveNames(texturePacksFd);
    if (!names) return std::unexpected(names.error());
    std::stable_sort(names->begin(), names->end(), packNameBefore);
    std::vector<TexturePackEntry> entries;
    entries.reserve(names->size() + 1);
    // Added outside the sort, so it holds index 0 whatever the archives are called.
    entries.push_back(defaultPackEntry());
    for (std::string& name : *names) {
        // One archive in memory at a time, freed before the next is read.
        auto bytes = readWholeFile(texturePacksFd, name.c_str(), kMaxTexturePackBytes);
        if (!bytes) continue;
        entries.push_back(texturePackEntry(std::move(name), *bytes));
    }
    return entries;
}

std::optional<size_t> findPackIndex(std::span<const TexturePackEntry> entries, std::string_view name) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) return i;
    }
    return std::nullopt;
}

} // namespace quarrow
