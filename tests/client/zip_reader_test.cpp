// The zip reader on archives built here, well-formed and broken.
#include "client/render/zip_reader.h"

#include <gtest/gtest.h>

#include "client/zip_fixture.h"

namespace quarrow::test {
namespace {

using Found = Result<std::optional<std::vector<uint8_t>>>;

// 24 bytes of plain text: the reader returns an entry's bytes and does not look into them, so no
// real image is needed.
const std::vector<uint8_t> kTerrain = bytesOf("pretend this is an image");

std::vector<uint8_t> oneEntry(ZipEntry e, ZipLayout layout = {}) { return buildZip({std::move(e)}, layout); }

// One lookup in one archive. The expected result has three forms that must stay apart: the entry's
// bytes, which may be none at all, an empty optional for a name that is not there, and an error
// for an archive that cannot be read.
struct ZipCase {
    const char* name;
    std::vector<uint8_t> archive;
    // A view, not a copy: the text it points to must outlive the case, which the literals in the
    // table do.
    std::string_view lookup;
    Found expected;
};

std::vector<ZipCase> cases() {
    const ZipEntry stored{.name = "terrain.png", .data = kTerrain};
    ZipEntry deflated = stored;
    deflated.method = 8;
    std::vector<uint8_t> truncated = oneEntry(stored);
    // One byte less than the 22 of an end record without a comment, so no such record can fit.
    truncated.resize(21);
    // Each change is made to a fresh copy of the stored entry, so no case sees what another one
    // set.
    auto with = [&](auto change) {
        ZipEntry e = stored;
        change(e);
        return oneEntry(e);
    };
    // A change touches one thing where it can, so the error has one cause. The comment "made by
    // hand" has 12 bytes, hence the wrong lengths 11 and 13. The size limit is 16,777,216 bytes,
    // and its case states one more. The case with two entries counted looks for a name that is
    // absent, since a match on the first would end the walk before the second header is missed.
    return {
        {"Under22Bytes", truncated, "terrain.png", std::unexpected(Error::NotAnArchive)},
        {"NoEndRecord", bytesOf("just some text, not an archive at all"), "terrain.png",
         std::unexpected(Error::NotAnArchive)},
        {"CommentLengthOneShort", oneEntry(stored, {.archiveComment = "made by hand", .commentLength = 11}),
         "terrain.png", std::unexpected(Error::NotAnArchive)},
        {"CommentLengthOneLong", oneEntry(stored, {.archiveComment = "made by hand", .commentLength = 13}),
         "terrain.png", std::unexpected(Error::NotAnArchive)},
        {"CommentReachingTheEnd", oneEntry(stored, {.archiveComment = "made by hand"}), "terrain.png", kTerrain},
        {"NoEntries", buildZip({}), "terrain.png", std::nullopt},
        {"Stored", oneEntry(stored), "terrain.png", kTerrain},
        {"Deflated", oneEntry(deflated), "terrain.png", kTerrain},
        {"NameIsCaseSensitive", with([](ZipEntry& e) { e.name = "Terrain.png"; }), "terrain.png", std::nullopt},
        {"NameIsWhole", oneEntry(stored), "terrain.pn", std::nullopt},
        {"EmptyStoredEntryIsPresent", with([](ZipEntry& e) { e.data.clear(); }), "terrain.png", std::vector<uint8_t>{}},
        {"Method12", with([](ZipEntry& e) { e.method = 12; }), "terrain.png",
         std::unexpected(Error::UnsupportedCompression)},
        {"StatedSizeOverTheLimit", with([](ZipEntry& e) { e.statedSize = 16'777'217; }), "terrain.png",
         std::unexpected(Error::StreamTooLong)},
        {"StoredSizesDisagree", with([](ZipEntry& e) { e.statedSize = uint32_t(e.data.size() + 1); }), "terrain.png",
         std::unexpected(Error::CorruptArchive)},
        {"InflatesPastItsStatedSize", with([](ZipEntry& e) {
             e.method = 8;
             // States 23 bytes for a stream that inflates to 24. Only inflating shows this, so the
             // error is the one for too long a stream, not the one for stored sizes that disagree.
             e.statedSize = uint32_t(e.data.size() - 1);
         }),
         "terrain.png", std::unexpected(Error::StreamTooLong)},
        {"BrokenDeflateStream", with([](ZipEntry& e) {
             e.method = 8;
             // The data and so the stated size stay as they were; only the packed bytes are bad.
             e.rawPacked = bytesOf("\xff\xff\xff\xff"); // a block of the reserved type
         }),
         "terrain.png", std::unexpected(Error::ReadFailed)},
        {"DirectoryPastTheEnd", oneEntry(stored, {.directoryStart = 0x7FFFFFF0}), "terrain.png",
         std::unexpected(Error::CorruptArchive)},
        {"MoreEntriesThanTheDirectoryHolds", oneEntry(stored, {.entryCount = 2}), "missing.png",
         std::unexpected(Error::CorruptArchive)},
        {"LocalHeaderPastTheEnd", with([](ZipEntry& e) { e.localOffset = 0xFFFFFFF0; }), "terrain.png",
         std::unexpected(Error::CorruptArchive)},
        {"DataPastTheEnd", with([](ZipEntry& e) { e.packedSize = 0xFFFFFFFF; }), "terrain.png",
         std::unexpected(Error::CorruptArchive)},
    };
}

TEST(ZipReader, FindsEntriesAndRefusesBrokenArchives) {
    for (const ZipCase& c : cases()) {
        // Compares the whole result, so a wrong kind of error fails as much as wrong bytes do.
        EXPECT_EQ(zipFindEntry(c.archive, c.lookup), c.expected) << c.name;
    }
}

// Stored and deflated with extra fields and comments between them: the walk
// steps over each header whole.
TEST(ZipReader, WalksPastEntriesWithExtraFieldsAndComments) {
    // The third directory header is found only if name, extra field and comment are all stepped
    // over: 46 + 8 + 4 + 5 = 63 bytes for the first, 46 + 13 + 2 = 61 for the second.
    const auto archive = buildZip({
        {.name = "pack.txt", .data = bytesOf("A pack\n"), .extra = "xxxx", .comment = "first"},
        {.name = "gui/items.png", .data = bytesOf("items"), .method = 8, .extra = "yy"},
        {.name = "terrain.png", .data = kTerrain, .comment = "last"},
    });
    EXPECT_EQ(zipFindEntry(archive, "terrain.png"), Found(kTerrain));
    EXPECT_EQ(zipFindEntry(archive, "gui/items.png"), Found(bytesOf("items")));
    // Shares its first five characters with pack.txt, yet is absent, which is no error.
    EXPECT_EQ(zipFindEntry(archive, "pack.png"), Found(std::nullopt));
}

// A name whose bytes run past the end of the archive is not compared.
TEST(ZipReader, NameLengthPastTheEndIsCorrupt) {
    std::vector<uint8_t> archive = oneEntry({.name = "terrain.png", .data = kTerrain});
    // Counts back from the end: 22 bytes of end record, 46 of fixed directory header and 11 of
    // name. Here that is 144 - 79 = 65, just past the local header, name and data (30 + 11 + 24).
    const size_t directory = archive.size() - 22 - 46 - 11;
    // The name's length is the two bytes at offset 28 of the header, low byte first. Both at 0xFF
    // make it 65535, far more than the archive holds.
    archive[directory + 28] = 0xFF;
    archive[directory + 29] = 0xFF;
    EXPECT_EQ(zipFindEntry(archive, "terrain.png"), Found(std::unexpected(Error::CorruptArchive)));
}

} // namespace
} // namespace quarrow::test
