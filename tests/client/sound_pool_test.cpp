// The built-in sound table, the names resource files get, the pools, and
// the decoder's answer to malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "client/app/builtin_sound_table.h"
#include "client/app/builtin_sounds.h"
#include "client/app/sound_decode.h"
#include "client/app/sound_limits.h"
#include "client/app/sound_pool.h"

namespace quarrow {
namespace {

// Takes each sound in the table, then each of its clips: the name and the clip's index give the
// embedded file's name, and its bytes go through the reader to the decoder. The ASSERT lines end
// the test before a missing result would be dereferenced.
TEST(BuiltinSounds, TableIsSortedAndEveryClipIsEmbeddedAndDecodes) {
    EXPECT_TRUE(std::is_sorted(std::begin(kBuiltinSounds), std::end(kBuiltinSounds),
                               [](const BuiltinSound& a, const BuiltinSound& b) { return a.name < b.name; }));
    size_t clips = 0;
    for (const BuiltinSound& sound : kBuiltinSounds) {
        EXPECT_TRUE(std::all_of(sound.name.begin(), sound.name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == ' ';
        })) << sound.name;
        for (uint32_t k = 0; k < sound.clips; ++k, ++clips) {
            auto bytes = findEmbeddedFile(builtinSounds(), builtinClipFileName(sound.name, k));
            ASSERT_TRUE(bytes) << sound.name << " " << k;
            auto reader = VorbisReader::openMemory(*bytes);
            ASSERT_TRUE(reader) << sound.name << " " << k;
            auto clip = decodeClip(**reader, kMaxEffectFrames);
            ASSERT_TRUE(clip) << sound.name << " " << k;
            // Short, mono and not silent: no clip runs past eight seconds.
            EXPECT_EQ(clip->channels, 1);
            // The bounds are a hundredth of a second and eight seconds in frames: at a rate of
            // 44,100, more than 441 and fewer than 352,800.
            EXPECT_GT(clip->frames(), size_t(clip->rate) / 100) << sound.name;
            EXPECT_LT(clip->frames(), size_t(clip->rate) * 8) << sound.name;
            int16_t peak = 0;
            for (int16_t s : clip->samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
            EXPECT_GT(peak, 3000) << sound.name;
        }
    }
    EXPECT_EQ(clips, 199u);
    // The walk above counts clips from the table and this counts the embedded files, so a file
    // added without raising its sound's clip count fails here.
    EXPECT_EQ(builtinSounds().size(), 199u);
}

// The first folder goes, slashes become dots and the rest is cut at its first dot, even one in a
// folder's name: music/a.b/c.ogg gives "a".
TEST(SoundNames, FromResourcePaths) {
    struct Case {
        const char* path;
        // Whether trailing digits go. Without it "13" stays a name; with it a name of digits alone
        // ends up empty, as 123.ogg shows.
        bool strip;
        const char* name;
    };
    const Case cases[] = {
        {"sound/step/grass1.ogg", true, "step.grass"},
        {"newsound/random/click.ogg", true, "random.click"},
        {"sound/mob/zombiepig/zpigangry3.ogg", true, "mob.zombiepig.zpigangry"},
        {"music/calm3.ogg", true, "calm"},
        {"music/hal2.ogg", true, "hal"},
        {"streaming/13.ogg", false, "13"},
        {"streaming/cat.ogg", false, "cat"},
        {"music/a.b/c.ogg", true, "a"},
        {"sound/123.ogg", true, ""},
        {"sound/noextension", true, "noextension"},
    };
    for (const Case& c : cases) EXPECT_EQ(soundNameOfFile(c.path, c.strip), c.name) << c.path;
}

TEST(SoundPools, NamesGatherVariantsAndPicksStayAmongThem) {
    SoundPool pool;
    addSoundFile(pool, "step.wood", SoundVariant::builtin(3));
    addSoundFile(pool, "random.click", SoundVariant::builtin(7));
    addSoundFile(pool, "step.wood", SoundVariant::file("/r/sound/step/wood5.ogg"));
    ASSERT_EQ(pool.variants.size(), 3u);
    ASSERT_EQ(pool.names.size(), 2u);
    // The map holds indices into the shared variant list. The later file joins the clip already
    // under the name instead of replacing it, and index 1 belongs to random.click.
    EXPECT_EQ(pool.names.at("step.wood"), (std::vector<uint32_t>{0, 2}));

    GameRandom random(5);
    EXPECT_EQ(pickSoundVariant(pool, "step.grass", random), nullptr);
    EXPECT_EQ(pickSoundVariant(pool, "step.woo", random), nullptr); // exact names only
    bool seenClip = false, seenFile = false;
    // With two equally likely variants, 200 picks would miss one of them with a chance of 2 in
    // 2^200.
    for (int i = 0; i < 200; ++i) {
        const SoundVariant* v = pickSoundVariant(pool, "step.wood", random);
        ASSERT_NE(v, nullptr);
        // The pick points into the pool itself and is no copy, so it must not be kept across a
        // change to the variants.
        ASSERT_TRUE(v == &pool.variants[0] || v == &pool.variants[2]);
        (v->isFile ? seenFile : seenClip) = true;
    }
    EXPECT_TRUE(seenClip && seenFile);
}

// Copies the sound's first clip into a vector the test can alter. The lookup is dereferenced
// unchecked, so the name must be in the table.
std::vector<unsigned char> clipBytes(std::string_view name) {
    auto bytes = findEmbeddedFile(builtinSounds(), builtinClipFileName(name, 0));
    return {bytes->begin(), bytes->end()};
}

TEST(SoundDecoding, MalformedFilesAreRefused) {
    std::vector<unsigned char> good = clipBytes("random.click");
    // The first Ogg page of a Vorbis stream takes 58 bytes, so 60 bytes end before the comment and
    // setup headers are complete.
    std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 60);
    std::vector<unsigned char> notOgg(2000, 0x5a);
    std::vector<unsigned char> wrongMagic = good;
    // Ogg pages begin with "OggS", so one wrong letter spoils an otherwise whole file.
    std::memcpy(wrongMagic.data(), "OggT", 4);
    std::vector<unsigned char> scrambled = good;
    // Starting at byte 40 leaves the first page's opening mark intact, so the damage has to be
    // noticed further in.
    for (size_t i = 40; i < scrambled.size(); i += 7) scrambled[i] ^= 0xa5;
    const std::vector<unsigned char>* cases[] = {&headerOnly, &notOgg, &wrongMagic, &scrambled};
    for (const auto* bytes : cases) {
        auto reader = VorbisReader::openMemory(*bytes);
        if (!reader) continue; // refused at the headers
        auto clip = decodeClip(**reader, kMaxEffectFrames);
        EXPECT_TRUE(!clip || clip->frames() < size_t(clip->rate)); // never more than was there
    }
    EXPECT_FALSE(VorbisReader::openMemory({}));
    // The loop above also accepts a reader that opens and then decodes little; here the opening
    // itself must fail.
    EXPECT_FALSE(VorbisReader::openMemory(notOgg));
    EXPECT_EQ(VorbisReader::openFile("/nonexistent/quarrow/sound.ogg").error(), Error::FileNotFound);
}

TEST(SoundDecoding, ClipsAreCutAtTheBoundAndStreamsReadInPieces) {
    std::vector<unsigned char> bytes = clipBytes("ambient.cave.cave");
    // The reader is a temporary that ends with the statement. Each decode opens its own, since a
    // used reader would not start at the first frame.
    auto whole = decodeClip(**VorbisReader::openMemory(bytes), kMaxEffectFrames);
    ASSERT_TRUE(whole);
    auto cut = decodeClip(**VorbisReader::openMemory(bytes), 1000);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->frames(), 1000u);
    // The bound cuts the clip instead of refusing it: the 1000 frames are the first of the whole
    // clip, unchanged.
    EXPECT_TRUE(std::equal(cut->samples.begin(), cut->samples.end(), whole->samples.begin()));

    auto stream = VorbisReader::openMemory(bytes);
    ASSERT_TRUE(stream);
    std::vector<int16_t> piece(kStreamBufferFrames);
    size_t total = 0, pieces = 0;
    // An error ends the loop just as the end of the stream does, but leaves the total short, which
    // the comparison below catches.
    while (auto got = (*stream)->read(piece)) {
        if (*got == 0) break;
        total += *got, ++pieces;
    }
    EXPECT_EQ(total, whole->frames());
    EXPECT_GT(pieces, 2u);
}

} // namespace
} // namespace quarrow
