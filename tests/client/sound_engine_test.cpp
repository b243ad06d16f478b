// The sound engine on OpenAL Soft's loopback device, which renders into
// memory only when asked: a sound keeps playing until the test renders it
// out, so voice states hold still while the test looks at them.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/app/builtin_sound_table.h"
#include "client/app/builtin_sounds.h"
#include "client/app/sound_engine.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;

// Starts the engine on a temporary resource folder, plays effects, music and records through its
// entry points, and reads the outcome from its voices and the OpenAL sources behind them. Effects
// go round a ring of 28 voices in which nextVoice is the next one tried; music and records have a
// voice each. Resource files must be written before start(), as the pools are filled there.
// Expected clips are found by number, which is the sum of the clip counts of the table entries
// before a name.
uint32_t firstClipOf(std::string_view name) {
    uint32_t clip = 0;
    for (const BuiltinSound& s : kBuiltinSounds) {
        if (s.name == name) return clip;
        clip += s.clips;
    }
    ADD_FAILURE() << "no built-in sound " << name;
    return 0;
}

// Only the path matters for how a file is named and pooled, so the content can be any built-in
// clip; the name must exist in the table. The stream is a temporary, so the file is complete and
// closed on return.
void writeClip(const fs::path& path, std::string_view builtin) {
    fs::create_directories(path.parent_path());
    auto bytes = findEmbeddedFile(builtinSounds(), builtinClipFileName(builtin, 0));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        base = fs::temp_directory_path() / ("quarrow-sound-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override {
        // The engine goes first, since it may still be streaming from a file in the folder.
        engine.reset();
        fs::remove_all(base);
    }
    void start(float soundVolume = 1.0f, float musicVolume = 1.0f) {
        engine = startSound(base, soundVolume, musicVolume, 1234, {SoundOutput::Loopback, ""});
        ASSERT_NE(engine, nullptr);
    }
    float gainOf(const SoundVoice& v) {
        // No source has a gain of -1, so a query that fails cannot pass for a silent voice.
        ALfloat g = -1;
        alGetSourcef(v.source, AL_GAIN, &g);
        return g;
    }
    // The engine gives a source its direction from the listener as position, not its place in the
    // world.
    std::array<float, 3> directionOf(const SoundVoice& v) {
        std::array<float, 3> p{};
        alGetSource3f(v.source, AL_POSITION, &p[0], &p[1], &p[2]);
        return p;
    }
    // The voice the last effect went to.
    SoundVoice& lastVoice() { return engine->voices[(engine->nextVoice + kEffectVoices - 1) % kEffectVoices]; }
    // Stops the effect voices only; the music and record voices are not in this array.
    void stopAll() {
        for (SoundVoice& v : engine->voices) alSourceStop(v.source);
    }
    size_t playingVoices() {
        size_t n = 0;
        for (const SoundVoice& v : engine->voices) n += voicePlaying(*engine, v);
        return n;
    }
    // Renders a streamed voice to its end, waiting for the streaming thread
    // whenever what it queued has been played; the frames it took.
    size_t renderStream(const SoundVoice& v) {
        // 256 frames of two channels.
        std::vector<float> block(256 * 2);
        size_t frames = 0;
        // Real time, not rendered time, so a stream that never ends fails the test and does not
        // hang it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (voicePlaying(*engine, v) && std::chrono::steady_clock::now() < deadline) {
            ALint queued = 0, processed = 0;
            alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
            // Buffers are left to play only while more are queued than processed. Rendering with
            // none left would add silence to the count, so the loop waits for the streaming thread
            // to queue more.
            if (queued > processed) {
                renderSoundFrames(*engine, block);
                frames += 256;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_FALSE(voicePlaying(*engine, v)) << "the stream did not end";
        return frames;
    }
    // Renders until the voice stops; the number of frames it took.
    size_t renderUntilStopped(const SoundVoice& v) {
        // The count comes out in steps of 64 frames, so it may be that much too long.
        std::vector<float> block(64 * 2);
        size_t frames = 0;
        // Gives up after 30 seconds of rendered sound, so a voice that does not stop cannot hold
        // the test.
        while (voicePlaying(*engine, v) && frames < size_t(kLoopbackRate) * 30) {
            renderSoundFrames(*engine, block);
            frames += 64;
        }
        return frames;
    }

    fs::path base;
    std::unique_ptr<SoundEngine> engine;
};

TEST_F(SoundEngineTest, WithoutResourcesOnlyTheBuiltinSoundsAreThere) {
    start();
    EXPECT_EQ(engine->effectsPool.names.size(), 93u);
    EXPECT_EQ(engine->effectsPool.variants.size(), 199u);
    EXPECT_TRUE(engine->recordsPool.variants.empty());
    EXPECT_TRUE(engine->musicPool.variants.empty());
    // The first wait is drawn at random, so only its range from 0 to 11999 can be checked.
    EXPECT_GE(engine->musicTimer, 0);
    EXPECT_LT(engine->musicTimer, 12000);
}

TEST_F(SoundEngineTest, ResourceFilesJoinThePoolOfTheirTopFolder) {
    fs::path r = base / "resources";
    // The folders below the top one and the file name become the sound's name, with the digits at
    // the end cut off: this one joins "step.wood" as a further variant.
    writeClip(r / "sound/step/wood5.ogg", "random.click");
    // This file and the next lie in no known top folder, so they join no pool.
    writeClip(r / "step/wood5.ogg", "random.click");
    writeClip(r / "wood5.ogg", "random.click");
    // newsound feeds the same pool as sound, and newmusic below the same one as music.
    writeClip(r / "newsound/random/click.ogg", "random.click");
    // A name of digits alone is cut down to nothing and is kept under the empty name.
    writeClip(r / "sound/123.ogg", "random.click");
    // Records keep their digits, so this one is "13", the name it is played by.
    writeClip(r / "streaming/13.ogg", "random.click");
    writeClip(r / "streaming/cat.ogg", "random.click");
    writeClip(r / "music/hal2.ogg", "random.click");
    writeClip(r / "newmusic/piano1.ogg", "random.click");
    fs::create_symlink(r / "sound/step/wood5.ogg", r / "sound/step/wood6.ogg"); // links are not followed
    // Leads back up to the resources folder, so a scan that followed it would go round without
    // end.
    fs::create_directory_symlink("..", r / "sound/loop");
    start();
    const SoundPool& fx = engine->effectsPool;
    ASSERT_TRUE(fx.names.contains("step.wood"));
    // Four built-in variants and the file, which is added last and therefore found at back().
    ASSERT_EQ(fx.names.at("step.wood").size(), 5u);
    EXPECT_EQ(fx.variants[fx.names.at("step.wood").back()].path, (r / "sound/step/wood5.ogg").string());
    EXPECT_EQ(fx.names.at("random.click").size(), 2u);
    EXPECT_TRUE(fx.names.contains(""));
    EXPECT_EQ(fx.names.size(), 94u); // the 93 and the empty name
    // The three files are wood5, click and 123.
    EXPECT_EQ(fx.variants.size(), 199u + 3u);
    EXPECT_EQ(engine->recordsPool.names.size(), 2u);
    EXPECT_TRUE(engine->recordsPool.names.contains("13") && engine->recordsPool.names.contains("cat"));
    EXPECT_EQ(engine->musicPool.variants.size(), 2u);
    EXPECT_TRUE(engine->musicPool.names.contains("hal") && engine->musicPool.names.contains("piano"));
}

TEST_F(SoundEngineTest, PitchTwoRendersHalfAsLong) {
    start();
    SoundVoice& v = engine->voices[0];
    SoundVariant cave = SoundVariant::builtin(firstClipOf("ambient.cave.cave"));
    // The voice is driven directly and not through onPlaySound, so its volume is set by hand.
    v.volume = 1.0f;
    ASSERT_TRUE(playOnVoice(*engine, v, cave, 1.0f));
    double normal = static_cast<double>(renderUntilStopped(v));
    ASSERT_TRUE(playOnVoice(*engine, v, cave, 2.0f));
    double fast = static_cast<double>(renderUntilStopped(v));
    // More than a second of sound makes the 64-frame steps of the count small beside the 1 percent
    // allowed below.
    EXPECT_GT(normal, kLoopbackRate * 1.0);
    EXPECT_NEAR(fast / normal, 0.5, 0.01);
    EXPECT_TRUE(engine->decodedClips[cave.clip].loaded);
    EXPECT_FALSE(engine->decodedClips[cave.clip + 1].loaded); // decoded on first use only
}

TEST_F(SoundEngineTest, EffectsFadeWithDistanceAndLoudOnesReachFurther) {
    start(0.5f);
    struct Case {
        float volume;
        double distance;
        bool heard;
        float gain;
        bool reserved;
    };
    // Range is 16 blocks times the volume, but no less than 16, and the gain is (1 - distance /
    // range) * min(volume, 1) * sound volume. Volume 2 at 20 blocks gives (1 - 20/32) * 0.5 =
    // 0.1875; volume 0.5 at 8 gives 0.5 * 0.5 * 0.5 = 0.125. At the range itself nothing plays. A
    // volume above 1 also reserves its voice.
    const Case cases[] = {
        {1.0f, 15.9, true, (1.0f - 15.9f / 16.0f) * 0.5f, false},
        {1.0f, 16.0, false, 0, false},
        {0.5f, 8.0, true, 0.5f * 0.5f * 0.5f, false},
        {2.0f, 31.9, true, (1.0f - 31.9f / 32.0f) * 0.5f, true},
        {2.0f, 20.0, true, (1.0f - 20.0f / 32.0f) * 0.5f, true},
        {2.0f, 32.0, false, 0, false},
        {0.0f, 1.0, false, 0, false},
    };
    for (const Case& c : cases) {
        // Frees the voices and rewinds the ring, so that the sound of this case can only go to
        // voice 0.
        stopAll();
        engine->nextVoice = 0;
        SoundVoice& v = engine->voices[0];
        onPlaySound(engine.get(), {}, "random.click", {0, 0, c.distance}, c.volume, 1.0f);
        ASSERT_EQ(voicePlaying(*engine, v), c.heard) << c.volume << " at " << c.distance;
        if (!c.heard) continue;
        EXPECT_NEAR(gainOf(v), c.gain, 1e-5f) << c.volume << " at " << c.distance;
        EXPECT_EQ(v.reserved, c.reserved);
    }
}

TEST_F(SoundEngineTest, AFullHouseGivesTheNextUnreservedVoiceOrNone) {
    start();
    for (int i = 0; i < 28; ++i) {
        // Volume 2 reserves voices 5 and 6. The furthest sound is 13.5 blocks away, within the
        // range of 16, so all 28 play.
        float volume = i == 5 || i == 6 ? 2.0f : 1.0f;
        onPlaySound(engine.get(), {}, "step.stone", {0, 0, i * 0.5}, volume, 1.0f);
    }
    ASSERT_EQ(playingVoices(), 28u);
    // The ring has come round once: after voice 27 comes 0.
    EXPECT_EQ(engine->nextVoice, 0u);
    // With every voice busy the search starts at 5, passes the two reserved ones and takes 7,
    // cutting off what plays there.
    engine->nextVoice = 5;
    onPlaySound(engine.get(), {}, "step.stone", {0, 0, 9}, 1.0f, 1.0f);
    EXPECT_EQ(engine->voices[7].position, (Vec3{0, 0, 9})); // 5 and 6 are reserved
    EXPECT_EQ(engine->nextVoice, 8u);

    // Voices 5 and 6 are reserved already, so the first 26 of these loud sounds take the rest and
    // the last two find none.
    for (int i = 0; i < 28; ++i) onPlaySound(engine.get(), {}, "step.stone", {0, double(i), 0}, 2.0f, 1.0f);
    ASSERT_TRUE(
        std::all_of(engine->voices.begin(), engine->voices.end(), [](const SoundVoice& v) { return v.reserved; }));
    auto before = engine->voices;
    // Being loud does not help this sound: no reserved voice is given up, and it is dropped.
    onPlaySound(engine.get(), {}, "step.stone", {0, 0, 3}, 2.0f, 1.0f);
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(engine->voices[i].position, before[i].position);
}

TEST_F(SoundEngineTest, DirectionsAreRelativeToTheListenersYaw) {
    start();
    struct Case {
        float yaw;
        Vec3 offset;
        std::array<float, 3> direction;
    };
    // At yaw 0 the listener looks along +z, which is -z for OpenAL, and +x lies to the left. At
    // yaw 90 the same +x is straight behind. Directions have length 1 whatever the distance, and a
    // sound at the listener's own place gives the zero vector.
    const Case cases[] = {
        {0.0f, {0, 0, 4}, {0, 0, -1}},  {0.0f, {4, 0, 0}, {-1, 0, 0}}, {90.0f, {4, 0, 0}, {0, 0, 1}},
        {180.0f, {0, 0, 4}, {0, 0, 1}}, {0.0f, {0, 4, 0}, {0, 1, 0}},  {0.0f, {0, 0, 0}, {0, 0, 0}},
    };
    const Vec3 listener{10, 64, -20};
    for (const Case& c : cases) {
        // Must come before the sound is played, since the direction is worked out from the
        // listener's position and yaw.
        updateSoundListener(*engine, listener, c.yaw);
        Vec3 at{listener.x + c.offset.x, listener.y + c.offset.y, listener.z + c.offset.z};
        onPlaySound(engine.get(), listener, "random.pop", at, 1.0f, 1.0f);
        ASSERT_TRUE(voicePlaying(*engine, lastVoice()));
        auto d = directionOf(lastVoice());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c.direction[k], 1e-3f) << "yaw " << c.yaw << " axis " << k;
        if (c.offset == Vec3{}) {
            EXPECT_FLOAT_EQ(gainOf(lastVoice()), 1.0f); // at the listener: full volume
        }
    }
}

TEST_F(SoundEngineTest, SoundsThatAreNotPlainNumbersPlayNothing) {
    start();
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        Vec3 at;
        float volume, pitch;
    };
    const Case cases[] = {
        {{nan, 0, 0}, 1, 1}, {{0, inf, 0}, 1, 1}, {{0, 0, 1}, nan, 1}, {{0, 0, 1}, inf, 1},
        {{0, 0, 1}, 1, nan}, {{0, 0, 1}, 1, 0},   {{0, 0, 1}, 1, -1},  {{0, 0, 1}, 1, inf},
    };
    for (const Case& c : cases) onPlaySound(engine.get(), {}, "random.pop", c.at, c.volume, c.pitch);
    playUnpositionedSound(engine.get(), "random.pop", nan, 1.0f);
    playUnpositionedSound(engine.get(), "random.pop", 1.0f, 0.0f);
    EXPECT_EQ(playingVoices(), 0u);
    // The ring has not moved, so these sounds were turned away before a voice was picked for them.
    EXPECT_EQ(engine->nextVoice, 0u);
    // A position that is not a number is dropped whole and the listener stays at the origin.
    updateSoundListener(*engine, {nan, 0, 0}, 0.0f);
    EXPECT_EQ(engine->listenerPosition, Vec3{});
}

TEST_F(SoundEngineTest, TheClickIsRandomClickAtAQuarterOfTheSoundVolume) {
    start(0.8f);
    playClickSound(engine.get());
    SoundVoice& v = engine->voices[0];
    ASSERT_TRUE(voicePlaying(*engine, v));
    EXPECT_FALSE(v.positioned);
    EXPECT_NEAR(gainOf(v), 0.25f * 0.8f, 1e-6f);
    ALint buffer = 0;
    alGetSourcei(v.source, AL_BUFFER, &buffer);
    // The buffer shows which clip was played. random.click has a single built-in clip, so its
    // first is the only choice.
    EXPECT_EQ(static_cast<ALuint>(buffer), engine->decodedClips[firstClipOf("random.click")].buffer);

    // The first value is the sound volume and the second the music volume.
    setMusicVolume(*engine, 0.0f, 1.0f);
    playClickSound(engine.get());
    // The one voice counted is the first click, still playing because nothing has been rendered.
    EXPECT_EQ(playingVoices(), 1u); // silent at sound volume 0
}

TEST_F(SoundEngineTest, RecordsStopTheMusicAndEjectingStopsTheRecord) {
    writeClip(base / "resources/streaming/13.ogg", "ambient.cave.cave");
    writeClip(base / "resources/music/hal2.ogg", "ambient.cave.cave");
    start();
    // At 0 the next tick starts a piece, without the random wait.
    engine->musicTimer = 0;
    tickMusic(engine.get());
    ASSERT_TRUE(voicePlaying(*engine, engine->musicVoice));

    setMusicVolume(*engine, 0.0f, 1.0f); // sound volume 0: inserting does nothing
    onPlayRecord(engine.get(), "13", {4, 70, -9});
    EXPECT_FALSE(voicePlaying(*engine, engine->recordVoice));
    EXPECT_TRUE(voicePlaying(*engine, engine->musicVoice));
    setMusicVolume(*engine, 1.0f, 1.0f);

    onPlayRecord(engine.get(), "13", {4, 70, -9});
    EXPECT_TRUE(voicePlaying(*engine, engine->recordVoice));
    // The record takes over from the music, which is stopped and not just turned down.
    EXPECT_FALSE(voicePlaying(*engine, engine->musicVoice));
    EXPECT_EQ(engine->recordVoice.position, (Vec3{4, 70, -9})); // the block's corner
    EXPECT_FLOAT_EQ(engine->recordVoice.range, 64.0f);
    EXPECT_FLOAT_EQ(engine->recordVoice.volume, 0.5f);

    setMusicVolume(*engine, 0.0f, 1.0f); // nor does ejecting
    onPlayRecord(engine.get(), "", {4, 70, -9});
    EXPECT_TRUE(voicePlaying(*engine, engine->recordVoice));

    setMusicVolume(*engine, 1.0f, 1.0f);
    onPlayRecord(engine.get(), "", {4, 70, -9});
    EXPECT_FALSE(voicePlaying(*engine, engine->recordVoice));
    onPlayRecord(engine.get(), "wait", {0, 0, 0}); // no such record: nothing
    EXPECT_FALSE(voicePlaying(*engine, engine->recordVoice));
}

TEST_F(SoundEngineTest, MusicCountsDownOnlyWhileNothingMusicalPlays) {
    writeClip(base / "resources/streaming/13.ogg", "ambient.cave.cave");
    writeClip(base / "resources/music/hal2.ogg", "ambient.cave.cave");
    start();
    // Two ticks bring the timer to 0 and the third starts the piece.
    engine->musicTimer = 2;
    tickMusic(engine.get());
    tickMusic(engine.get());
    EXPECT_EQ(engine->musicTimer, 0);
    EXPECT_FALSE(voicePlaying(*engine, engine->musicVoice));
    tickMusic(engine.get());
    ASSERT_TRUE(voicePlaying(*engine, engine->musicVoice));
    // The next wait is drawn when a piece starts, and it does not run down while that piece plays.
    EXPECT_GE(engine->musicTimer, 12000);
    EXPECT_LT(engine->musicTimer, 24000);
    EXPECT_FLOAT_EQ(gainOf(engine->musicVoice), 1.0f);

    // Music volume 0 stops the piece and freezes the countdown; raising it
    // again only lets the countdown go on.
    int32_t frozen = engine->musicTimer;
    setMusicVolume(*engine, 1.0f, 0.0f);
    EXPECT_FALSE(voicePlaying(*engine, engine->musicVoice));
    for (int i = 0; i < 3; ++i) tickMusic(engine.get());
    EXPECT_EQ(engine->musicTimer, frozen);
    setMusicVolume(*engine, 1.0f, 0.5f);
    tickMusic(engine.get());
    // One tick after three frozen ones takes off just one, so the muted ticks are not made up for.
    EXPECT_EQ(engine->musicTimer, frozen - 1);
    EXPECT_FALSE(voicePlaying(*engine, engine->musicVoice));

    // A record holds the countdown.
    onPlayRecord(engine.get(), "13", {0, 64, 0});
    for (int i = 0; i < 3; ++i) tickMusic(engine.get());
    EXPECT_EQ(engine->musicTimer, frozen - 1);
}

TEST_F(SoundEngineTest, NoMusicEverPlaysFromAnEmptyPool) {
    start();
    engine->musicTimer = 1;
    for (int i = 0; i < 5; ++i) tickMusic(engine.get());
    // The timer rests at 0: it neither goes below nor gets a new wait, as no piece could be
    // started.
    EXPECT_EQ(engine->musicTimer, 0);
    EXPECT_FALSE(voicePlaying(*engine, engine->musicVoice));
}

TEST_F(SoundEngineTest, MusicPlaysToItsEndThroughTheStreamingThread) {
    writeClip(base / "resources/music/calm1.ogg", "ambient.cave.cave");
    auto bytes = findEmbeddedFile(builtinSounds(), builtinClipFileName("ambient.cave.cave", 0));
    // Decodes the whole clip at once, to know how long the streamed copy of it should be.
    auto piece = decodeClip(**VorbisReader::openMemory(*bytes), kMaxEffectFrames);
    ASSERT_TRUE(piece);
    // A shorter piece would fit into the first buffers, and the test would pass without the
    // streaming thread adding any.
    ASSERT_GT(piece->frames(), kStreamBuffers * kStreamBufferFrames); // more than is queued at the start
    start();
    engine->musicTimer = 0;
    tickMusic(engine.get());
    ASSERT_TRUE(voicePlaying(*engine, engine->musicVoice));
    double frames = static_cast<double>(renderStream(engine->musicVoice));
    // The whole piece once, resampled to the device rate (each top-up may
    // add up to one block of silence).
    double expected = static_cast<double>(piece->frames()) * kLoopbackRate / piece->rate;
    // Allows 12 blocks of 256 frames either way, 3072 in all.
    EXPECT_NEAR(frames, expected, 256.0 * 12);
}

TEST_F(SoundEngineTest, AFileThatDoesNotDecodeIsLoggedOnceAndPlaysNothing) {
    fs::create_directories(base / "resources/sound/bad");
    std::ofstream(base / "resources/sound/bad/junk1.ogg") << "not a sound at all";
    // Starting succeeds with the broken file in the pool, because clips are decoded only when
    // first played.
    start();
    ::testing::internal::CaptureStderr();
    onPlaySound(engine.get(), {}, "bad.junk", {0, 0, 1}, 1.0f, 1.0f);
    // The failure is remembered, so the second attempt must not log again.
    onPlaySound(engine.get(), {}, "bad.junk", {0, 0, 1}, 1.0f, 1.0f);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(playingVoices(), 0u);
    size_t lines = 0;
    // Counts how often the file's name occurs; the ++at steps past a match, so the search goes on
    // behind it.
    for (size_t at = 0; (at = log.find("junk1.ogg", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(SoundEngineTest, TheWorldsHookPlaysFromTheReferencePoint) {
    start();
    Vec3 player{100, 64, 100};
    // The position comes from a function, so the hook asks for it when a sound plays and can
    // follow a moving player.
    SoundHook hook = makeSoundHook(engine, [&player] { return player; });
    ASSERT_TRUE(hook.present());
    // About 141 blocks away, far outside the 16 that volume 1 reaches.
    hook.playSound("mob.cow", {0, 64, 0}, 1.0f, 1.0f); // far from the player
    EXPECT_EQ(playingVoices(), 0u);
    hook.playSound("mob.cow", {101, 64, 100}, 1.0f, 1.0f);
    EXPECT_EQ(playingVoices(), 1u);
    // The hook can be built without an engine, and its calls then do nothing.
    std::unique_ptr<SoundEngine> none;
    SoundHook silent = makeSoundHook(none, [] { return Vec3{}; });
    silent.playSound("mob.cow", {0, 0, 0}, 1.0f, 1.0f);
    silent.playRecord("13", {0, 0, 0});
}

TEST(SoundStartUp, WithoutAnAudioDeviceTheGameIsSilent) {
    ::testing::internal::CaptureStderr();
    auto engine =
        startSound(fs::temp_directory_path(), 1.0f, 1.0f, 1, {SoundOutput::NamedDevice, "quarrow-no-such-device"});
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine, nullptr);
    // Counts only lines marked "error: ", as the audio library may write messages of its own to
    // the same stream.
    size_t ours = 0;
    for (size_t at = 0; (at = log.find("error: ", at)) != std::string::npos; ++at) ++ours;
    EXPECT_EQ(ours, 1u) << log;
    // Every entry point is a no-op without an engine.
    onPlaySound(nullptr, {}, "random.click", {0, 0, 1}, 1.0f, 1.0f);
    onPlayRecord(nullptr, "13", {0, 0, 0});
    playClickSound(nullptr);
    tickMusic(nullptr);
}

} // namespace
} // namespace quarrow
