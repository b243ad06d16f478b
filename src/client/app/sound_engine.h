// The sound engine: positioned effects on 28 voices, a jukebox record voice
// and a music voice, all through OpenAL Soft (one source per voice, the
// playback ratio as pitch, a direction relative to the listener). Distance
// fading is our own, so the engine computes each voice's gain itself.
//
// The engine is optional: when no audio device opens, start-up leaves it
// absent and every entry point below does nothing, so the game runs silent.
// Everything runs on the main thread, but for the streaming thread of the
// record and music voices (sound_stream.h).
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "client/app/sound_limits.h"
#include "client/app/sound_pool.h"
#include "client/app/sound_stream.h"
#include "core/random.h"
#include "core/types.h"
#include "core/world/world_hooks.h"

namespace quarrow {

struct SoundVoice {
    ALuint source = 0;          // made once for the voice's whole life
    Vec3 position{};            // world position of the sound
    bool positioned = false;    // false: plain stereo, no direction
    float volume = 0.0f;        // gain before fading with distance
    float range = kEffectRange; // blocks at which the gain reaches 0
    bool reserved = false;      // may not be taken over while it plays
    ALuint fileBuffer = 0;      // a resource effect decoded for this play, freed with the next
};

// Where the engine sends its sound. The loopback renders into memory on
// request (tests, benchmarks); a named device that does not exist stands
// for a machine without audio.
enum class SoundOutput : uint8_t { DefaultDevice, NamedDevice, Loopback };
struct SoundDeviceChoice {
    SoundOutput output = SoundOutput::DefaultDevice;
    std::string name;
};
inline constexpr int kLoopbackRate = 44100; // the loopback renders float stereo at this rate

struct SoundEngine {
    struct ClipSlot {
        std::span<const unsigned char> bytes; // the clip's Ogg Vorbis file in the program
        ALuint buffer = 0;
        bool loaded = false;
        bool failed = false; // logged once, then silent
    };

    SoundEngine() : streams(alMutex) {}
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool canSpatialize = false;         // whether stereo files can be given a direction too
    std::vector<ClipSlot> decodedClips; // one per built-in clip, decoded on first use
    SoundPool effectsPool{StripDigits::Yes};
    SoundPool recordsPool{StripDigits::No}; // record titles such as "13" keep their digits
    SoundPool musicPool{StripDigits::Yes};
    std::array<SoundVoice, kEffectVoices> voices{};
    uint64_t nextVoice = 0; // where the next voice search starts
    SoundVoice recordVoice;
    SoundVoice musicVoice;
    Vec3 listenerPosition{};
    GameRandom random; // variant choice and music
    float listenerYaw = 0.0f;
    float soundVolume = 1.0f;
    float musicVolume = 1.0f;
    int32_t musicTimer = 0;                      // ticks until music may start
    std::unordered_set<std::string> failedFiles; // resource files that did not decode, logged once
    // Held around every AL call: OpenAL keeps one error state per context.
    std::mutex alMutex;
    SoundStreams streams;
};

// ---- start-up and shutdown ----

// Opens the device, makes the voices, seeds the engine's random and
// registers the built-in sounds; none when audio cannot start (one error
// line is logged).
std::unique_ptr<SoundEngine> initSoundEngine(const SoundDeviceChoice& output, int64_t seed);
// Adds the sound files under baseFolder/"resources" to the pools, then takes
// the volumes of the options. A folder that cannot be read is skipped with
// a warning; nothing here stops start-up.
void loadSoundResources(SoundEngine& engine, const std::filesystem::path& baseFolder, float soundVolume,
                        float musicVolume);
// Start-up's sound step: both of the above.
std::unique_ptr<SoundEngine> startSound(const std::filesystem::path& baseFolder, float soundVolume, float musicVolume,
                                        int64_t seed, const SoundDeviceChoice& output = {});
// Shutdown's sound step (the destructor does the same).
void releaseSoundEngine(std::unique_ptr<SoundEngine>& engine);

// The walk of a "resources" folder alone: every sound file under it into the pool of its top folder.
void addResourceFiles(const std::filesystem::path& resources, SoundPool& effects, SoundPool& records, SoundPool& music);

// ---- playing ----

// A voice of the 28 to use now, or none when all play and all are reserved.
SoundVoice* acquireVoice(SoundEngine& engine);
// Starts the variant on the voice with the voice's fields. Failures are
// logged here; the voice then stays silent and can be used again.
Result<void> playOnVoice(SoundEngine& engine, SoundVoice& voice, const SoundVariant& variant, float pitch);
// Sets the voice's direction and gain from its fields and the listener.
Result<void> applyVoicePosition(SoundEngine& engine, SoundVoice& voice);
// Whether the voice's sound is still playing.
bool voicePlaying(SoundEngine& engine, const SoundVoice& voice);

// The world's sound: `name` at `position`, heard from `reference` (the
// player, or the free camera) up to 16 x max(volume, 1) blocks.
void onPlaySound(SoundEngine* engine, Vec3 reference, std::string_view name, Vec3 position, float volume, float pitch);
// The world's record: starts the named record at the block's corner; an empty name stops it.
void onPlayRecord(SoundEngine* engine, std::string_view record, BlockPos at);
void playRecordAt(SoundEngine& engine, std::optional<std::string_view> record, Vec3 position);
// A sound without a place (screens, portals): `factor` x the sound volume.
void playUnpositionedSound(SoundEngine* engine, std::string_view name, float factor, float pitch);
// The screens' button click.
void playClickSound(SoundEngine* engine);

// The sound hook a client world gets; `reference` gives the point distances are measured from.
SoundHook makeSoundHook(std::unique_ptr<SoundEngine>& engine, std::function<Vec3()> reference);

// ---- settings, listener, music ----

void setMusicVolume(SoundEngine& engine, float soundVolume, float musicVolume);
// The camera of this frame; nothing while the sound volume is 0.
void updateSoundListener(SoundEngine& engine, Vec3 position, float yaw);
// Once a client tick: counts down and starts a piece of music when it is time.
void tickMusic(SoundEngine* engine);

// Renders frames of float stereo from a loopback engine (tests, benchmarks).
void renderSoundFrames(SoundEngine& engine, std::span<float> interleaved);

} // namespace quarrow
