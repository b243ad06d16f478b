/*
 * Plays effects, records and music through OpenAL. Effects share a ring of sources that play whole
 * clips from buffers, while the record and music voices are fed piece by piece by the engine's
 * streams. A request has its numbers checked, draws a variant, picks a voice, fills in that
 * voice's fields and ends in playOnVoiceLocked. Functions ending in Locked expect alMutex to be
 * held already, and code that holds it must call those and not their public wrappers, which would
 * lock it again.
 */
#include "client/app/sound_engine.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "client/app/builtin_sound_table.h"
#include "client/app/builtin_sounds.h"
#include "core/log.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

std::string alcErrorText(ALCdevice* device) {
    // Reading the error also clears it, so the text can be had only once per failure.
    const ALCchar* text = alcGetString(device, alcGetError(device));
    return text && *text ? text : "Unknown";
}

// Logs a pending AL error once, with what was being done.
Result<void> checkAl(std::string_view doing) {
    // OpenAL keeps the first error until it is read. One left by an earlier unchecked call would
    // be reported under this call's description, so each group of calls needs its own check.
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return kOk;
    const ALchar* text = alGetString(error);
    logError(std::string("sound: ") + std::string(doing) + ": " + (text && *text ? text : "Unknown"));
    // Audio failures carry this code and damaged files another; playOnVoiceLocked relies on the
    // difference when it decides whether to give up on a file.
    return std::unexpected(Error::SdlError);
}

// OpenAL refuses negative and non-finite gains; a gain that is not a
// plain number silences the voice instead.
float safeGain(float gain) { return std::isfinite(gain) && gain > 0.0f ? gain : 0.0f; }
// Unlike safeGain this lets a negative number through; only a non-finite one becomes 0, the value
// that the play functions take as sound turned off.
float safeVolume(float volume) { return std::isfinite(volume) ? volume : 0.0f; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Streamed voices are told by their address, so a voice must be passed as the engine's own member,
// never as a copy.
bool isStreamed(const SoundEngine& e, const SoundVoice& v) { return &v == &e.recordVoice || &v == &e.musicVoice; }
StreamSlot slotOf(const SoundEngine& e, const SoundVoice& v) {
    // Anything but the record voice gives Music, so this is meaningful only after isStreamed has
    // said yes.
    return &v == &e.recordVoice ? StreamSlot::Record : StreamSlot::Music;
}

bool openOutput(SoundEngine& e, const SoundDeviceChoice& choice) {
    std::vector<ALCint> attributes;
    switch (choice.output) {
    case SoundOutput::DefaultDevice: e.device = alcOpenDevice(nullptr); break;
    case SoundOutput::NamedDevice: e.device = alcOpenDevice(choice.name.c_str()); break;
    case SoundOutput::Loopback: {
        // Loopback is an extension looked up at run time. Where it is missing the device stays
        // null and the start fails below like any other.
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        e.device = open ? open(nullptr) : nullptr;
        e.loopback = true;
        // Pairs of name and value, closed by a 0. A loopback device has no output format of its
        // own; this fixes stereo floats, the layout renderSoundFrames counts on.
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,
                      ALC_FREQUENCY,
                      kLoopbackRate,
                      0};
        break;
    }
    }
    if (!e.device) {
        logError("Sound is off: the audio device cannot be opened (" + alcErrorText(nullptr) + ")");
        return false;
    }
    e.context = alcCreateContext(e.device, attributes.empty() ? nullptr : attributes.data());
    if (!e.context || alcMakeContextCurrent(e.context) != ALC_TRUE) {
        logError("Sound is off: the audio device cannot be used (" + alcErrorText(e.device) + ")");
        return false;
    }
    return true;
}

bool makeVoice(SoundVoice& voice) {
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) {
        // 0 marks a voice without a source, which the destructor skips.
        voice.source = 0;
        return false;
    }
    // The listener stays at the origin: a voice's position is its direction.
    alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
    return alGetError() == AL_NO_ERROR;
}

void registerBuiltinSounds(SoundEngine& e) {
    // Clip numbers run on across the sounds: if the first has 3 clips they are 0 to 2, and the
    // next sound starts at 3. The clip count must cover the sum, since the numbers index this
    // list.
    e.decodedClips.resize(kBuiltinClipCount);
    uint32_t clip = 0;
    for (const BuiltinSound& sound : kBuiltinSounds) {
        for (uint32_t k = 0; k < sound.clips; ++k, ++clip) {
            auto bytes = findEmbeddedFile(builtinSounds(), builtinClipFileName(sound.name, k));
            // A clip whose file is not found is still registered, with no bytes. It fails when
            // first drawn and is then marked as failed.
            if (bytes) e.decodedClips[clip].bytes = *bytes;
            addSoundFile(e.effectsPool, sound.name, SoundVariant::builtin(clip));
        }
    }
}

void freeFileBuffer(SoundVoice& voice) {
    if (voice.fileBuffer == 0) return;
    alDeleteBuffers(1, &voice.fileBuffer);
    voice.fileBuffer = 0;
}

// A streamed voice is left wholly to the streams, which own what is queued on its source. The
// lines after that serve the effect voices.
void stopVoice(SoundEngine& e, SoundVoice& voice) {
    if (isStreamed(e, voice)) {
        e.streams.stop(slotOf(e, voice));
        return;
    }
    alSourceStop(voice.source);
    // The buffer is detached before it is freed, because OpenAL refuses to delete one that a
    // source still uses. A built-in clip's buffer is only detached: it belongs to its slot and may
    // be playing on other voices.
    alSourcei(voice.source, AL_BUFFER, 0);
    freeFileBuffer(voice);
}

ALenum formatOf(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

Result<ALuint> uploadClip(const DecodedClip& clip) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // OpenAL copies the samples here, so the clip may go as soon as this returns.
    alBufferData(buffer, formatOf(clip.channels), clip.samples.data(),
                 static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.rate);
    if (auto ok = checkAl("loading a sound"); !ok) {
        alDeleteBuffers(1, &buffer);
        // Takes away any error the deletion left, so the next check does not report it as its own.
        alGetError();
        return std::unexpected(ok.error());
    }
    return buffer;
}

// The built-in clip's buffer, decoded on its first use.
Result<ALuint> builtinBuffer(SoundEngine& e, uint32_t clip) {
    QUARROW_CHECK(clip < e.decodedClips.size(), "built-in clip number out of range");
    // A slot is decoded at most once: it ends up loaded, and shares its buffer with every voice
    // until the engine goes, or failed, and is not tried again.
    SoundEngine::ClipSlot& slot = e.decodedClips[clip];
    if (slot.loaded) return slot.buffer;
    if (slot.failed) return std::unexpected(Error::DamagedData);
    auto reader = VorbisReader::openMemory(slot.bytes);
    // Each step runs only if the one before succeeded, so the first error travels through to
    // `buffer` and is logged in one place. A clip longer than kMaxEffectFrames is cut there.
    auto decoded = reader ? decodeClip(**reader, kMaxEffectFrames) : std::unexpected(reader.error());
    auto buffer = decoded ? uploadClip(*decoded) : std::unexpected(decoded.error());
    if (!buffer) {
        slot.failed = true;
        logWarning("built-in sound clip " + std::to_string(clip) +
                   " does not play: " + std::string(errorName(buffer.error())));
        return std::unexpected(buffer.error());
    }
    slot.buffer = *buffer;
    slot.loaded = true;
    return slot.buffer;
}

// A resource file that failed once is not tried again.
Result<std::unique_ptr<VorbisReader>> openSoundFile(SoundEngine& e, const std::string& path) {
    // The caller gets DamagedData whatever the first failure was, for instance a file that did not
    // exist.
    if (e.failedFiles.contains(path)) return std::unexpected(Error::DamagedData);
    auto reader = VorbisReader::openFile(path);
    if (!reader) {
        e.failedFiles.insert(path);
        logWarning("sound file " + path + " does not play: " + std::string(errorName(reader.error())));
    }
    return reader;
}

// Unlike a built-in clip, a file is read and decoded again at each play. Its buffer belongs to the
// voice, and stopVoice frees it before the next sound.
Result<void> attachFileEffect(SoundEngine& e, SoundVoice& voice, const std::string& path) {
    auto reader = openSoundFile(e, path);
    if (!reader) return std::unexpected(reader.error());
    auto decoded = decodeClip(**reader, kMaxEffectFrames);
    if (!decoded) {
        e.failedFiles.insert(path);
        logWarning("sound file " + path + " does not play: " + std::string(errorName(decoded.error())));
        return std::unexpected(decoded.error());
    }
    auto buffer = uploadClip(*decoded);
    // A failed upload is the audio side's trouble, so the file is not put among the failed ones
    // and may be tried again.
    if (!buffer) return std::unexpected(buffer.error());
    voice.fileBuffer = *buffer;
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(voice.fileBuffer));
    return checkAl("starting a sound");
}

// Gives the source a direction of length 1 and puts the distance into the gain alone. At yaw 0, a
// sound 8 blocks along +z has c = -1 and s = 0, so rz is 8 and the position is (0, 0, -1),
// straight ahead; with a range of 16 it plays at half the voice's volume.
Result<void> applyVoicePositionLocked(SoundEngine& e, SoundVoice& voice) {
    float gain = voice.volume;
    ALfloat x = 0, y = 0, z = 0;
    if (voice.positioned) {
        Vec3 d{voice.position.x - e.listenerPosition.x, voice.position.y - e.listenerPosition.y,
               voice.position.z - e.listenerPosition.z};
        // Degrees to radians with the sign turned, then half a turn back.
        float angle = e.listenerYaw * -0.017453292f - 3.1415927f;
        double s = tableSin(angle), c = tableCos(angle);
        // Into the listener's frame: yaw 0 looks along +z, which is the
        // mixer's forward (-z); +x is then on the listener's left.
        double rx = d.x * c - d.z * s, ry = d.y, rz = -d.x * s - d.z * c;
        double dist = std::sqrt(rx * rx + ry * ry + rz * rz);
        // A sound at the listener has no direction to divide out: it stays at the origin with its
        // full volume.
        if (dist > 7.006492321624085e-46) {
            x = static_cast<ALfloat>(rx / dist), y = static_cast<ALfloat>(ry / dist),
            z = static_cast<ALfloat>(-rz / dist);
            float distance = static_cast<float>(dist);
            gain = distance < voice.range ? voice.volume * (1.0f - distance / voice.range) : 0.0f;
        }
    }
    alSource3f(voice.source, AL_POSITION, x, y, z);
    // Left to itself OpenAL spatializes mono buffers only. Forcing it on makes a stereo clip
    // follow its position too, and the automatic setting is put back when the voice plays an
    // unpositioned sound.
    if (e.canSpatialize) alSourcei(voice.source, AL_SOURCE_SPATIALIZE_SOFT, voice.positioned ? AL_TRUE : AL_AUTO_SOFT);
    alSourcef(voice.source, AL_GAIN, safeGain(gain));
    return checkAl("placing a sound");
}

// The caller sets the voice's position, range and volume first. The old sound is stopped before
// anything is attached, since a playing source refuses a new buffer, and pitch, place and gain are
// set before the start, so that the first samples are not heard with the last sound's settings.
Result<void> playOnVoiceLocked(SoundEngine& e, SoundVoice& voice, const SoundVariant& variant, float pitch) {
    stopVoice(e, voice);
    // Checked by itself, so that an error from stopping is not taken for one of the new sound.
    if (auto stopped = checkAl("stopping a sound"); !stopped) return stopped;
    const bool streamed = isStreamed(e, voice);
    std::unique_ptr<VorbisReader> stream;
    if (streamed) {
        QUARROW_CHECK(variant.isFile, "records and music come only from files");
        auto reader = openSoundFile(e, variant.path);
        if (!reader) return std::unexpected(reader.error());
        stream = std::move(*reader);
    } else if (variant.isFile) {
        if (auto attached = attachFileEffect(e, voice, variant.path); !attached) return attached;
    } else {
        auto buffer = builtinBuffer(e, variant.clip);
        if (!buffer) return std::unexpected(buffer.error());
        alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(*buffer));
    }
    alSourcef(voice.source, AL_PITCH, std::clamp(pitch, kMinPitch, kMaxPitch));
    if (auto placed = applyVoicePositionLocked(e, voice); !placed) return placed;
    if (streamed) {
        auto started = e.streams.start(slotOf(e, voice), voice.source, std::move(stream));
        if (!started) {
            // The insertion succeeds only the first time, so the warning comes once per file. An
            // audio error does not condemn the file.
            if (started.error() == Error::DamagedData && e.failedFiles.insert(variant.path).second) {
                logWarning("sound file " + variant.path + " does not play: DamagedData");
            }
            (void)checkAl("starting a sound");
            return started;
        }
        return kOk;
    }
    alSourcePlay(voice.source);
    return checkAl("starting a sound");
}

bool voicePlayingLocked(SoundEngine& e, const SoundVoice& voice) {
    if (isStreamed(e, voice)) return e.streams.playing(slotOf(e, voice));
    // Should the query fail, this value stands and the voice counts as free.
    ALint state = AL_STOPPED;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Two rounds, both from nextVoice on: first for a voice that is silent, then for a playing one
// that is not reserved, whose sound is cut off. Null when every voice is playing and reserved.
SoundVoice* acquireVoiceLocked(SoundEngine& e) {
    auto take = [&e](size_t k) {
        // The next search starts after the voice just taken, wrapping from the last to 0, so
        // takeovers go round the ring and do not keep hitting the same voice.
        e.nextVoice = k == kEffectVoices - 1 ? 0 : k + 1;
        return &e.voices[k];
    };
    for (size_t i = 0; i < kEffectVoices; ++i) {
        size_t k = (e.nextVoice + i) % kEffectVoices;
        if (!voicePlayingLocked(e, e.voices[k])) return take(k);
    }
    for (size_t i = 0; i < kEffectVoices; ++i) {
        size_t k = (e.nextVoice + i) % kEffectVoices;
        if (!e.voices[k].reserved) return take(k);
    }
    return nullptr;
}

} // namespace

// The order matters: OpenAL calls act on the current context, the streams must let go of their
// sources before those are deleted, and buffers go once no source uses them. The context is
// released before it is destroyed, and the device closes last. Each step copes with an engine that
// was only partly made, which initSoundEngine relies on when it fails.
SoundEngine::~SoundEngine() {
    if (context) alcMakeContextCurrent(context);
    streams.shutdown();
    auto dropVoice = [](SoundVoice& v) {
        if (v.source == 0) return;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        freeFileBuffer(v);
    };
    for (SoundVoice& v : voices) dropVoice(v);
    dropVoice(recordVoice);
    dropVoice(musicVoice);
    for (ClipSlot& slot : decodedClips) {
        if (slot.loaded) alDeleteBuffers(1, &slot.buffer);
    }
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
}

std::unique_ptr<SoundEngine> initSoundEngine(const SoundDeviceChoice& output, int64_t seed) {
    auto engine = std::make_unique<SoundEngine>();
    if (!openOutput(*engine, output)) return nullptr;
    engine->random.setSeed(seed);
    // The first wait is drawn without kMusicDelayBase, which is added only between pieces.
    engine->musicTimer = engine->random.nextInt(kMusicDelaySpread);
    engine->canSpatialize = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
    alDistanceModel(AL_NONE); // the engine fades with distance itself
    bool made = true;
    // After the first failure no further voice is made; the destructor frees those that were.
    for (SoundVoice& v : engine->voices) made = made && makeVoice(v);
    made = made && makeVoice(engine->recordVoice) && makeVoice(engine->musicVoice);
    if (!made || !engine->streams.init()) {
        logError("Sound is off: the audio voices cannot be made (" + alcErrorText(engine->device) + ")");
        return nullptr;
    }
    registerBuiltinSounds(*engine);
    return engine;
}

void loadSoundResources(SoundEngine& engine, const std::filesystem::path& baseFolder, float soundVolume,
                        float musicVolume) {
    addResourceFiles(baseFolder / "resources", engine.effectsPool, engine.recordsPool, engine.musicPool);
    setMusicVolume(engine, soundVolume, musicVolume);
}

std::unique_ptr<SoundEngine> startSound(const std::filesystem::path& baseFolder, float soundVolume, float musicVolume,
                                        int64_t seed, const SoundDeviceChoice& output) {
    auto engine = initSoundEngine(output, seed);
    if (engine) loadSoundResources(*engine, baseFolder, soundVolume, musicVolume);
    return engine;
}

void releaseSoundEngine(std::unique_ptr<SoundEngine>& engine) { engine.reset(); }

SoundVoice* acquireVoice(SoundEngine& engine) {
    std::lock_guard lock(engine.alMutex);
    return acquireVoiceLocked(engine);
}

Result<void> playOnVoice(SoundEngine& engine, SoundVoice& voice, const SoundVariant& variant, float pitch) {
    std::lock_guard lock(engine.alMutex);
    return playOnVoiceLocked(engine, voice, variant, pitch);
}

Result<void> applyVoicePosition(SoundEngine& engine, SoundVoice& voice) {
    std::lock_guard lock(engine.alMutex);
    return applyVoicePositionLocked(engine, voice);
}

bool voicePlaying(SoundEngine& engine, const SoundVoice& voice) {
    std::lock_guard lock(engine.alMutex);
    return voicePlayingLocked(engine, voice);
}

void onPlaySound(SoundEngine* engine, Vec3 reference, std::string_view name, Vec3 position, float volume, float pitch) {
    // Positions come from the world and from servers: a sound that is not a
    // plain number anywhere plays nothing.
    if (!finite(position) || !finite(reference) || !std::isfinite(volume) || !std::isfinite(pitch) || !(pitch > 0)) {
        return;
    }
    // Loudness above 1 widens the reach: volume 0.5 is heard within 16 blocks, volume 4 within 64.
    double reach = 16.0 * std::max(volume, 1.0f);
    double dx = position.x - reference.x, dy = position.y - reference.y, dz = position.z - reference.z;
    // Squares are compared to save the root. The negated form also turns away coordinates so large
    // that their squares overflow to infinity.
    if (!(dx * dx + dy * dy + dz * dz < reach * reach)) return;
    if (!engine || engine->soundVolume == 0.0f) return;
    std::lock_guard lock(engine->alMutex);
    // Drawn before the volume is tested, so a silent sound uses the random sequence just as an
    // audible one does.
    const SoundVariant* variant = pickSoundVariant(engine->effectsPool, name, engine->random);
    if (volume <= 0.0f || !variant) return;
    SoundVoice* voice = acquireVoiceLocked(*engine);
    if (!voice) return;
    // A sound louder than 1 keeps its voice until it ends. The flag may stay set afterwards, since
    // a silent voice is taken without looking at it.
    voice->reserved = volume > 1.0f;
    voice->position = position;
    voice->positioned = true;
    voice->range = volume > 1.0f ? kEffectRange * volume : kEffectRange;
    // The gain part stops at 1: a volume of 4 makes the range four times as long but the sound no
    // louder up close.
    voice->volume = std::min(volume, 1.0f) * engine->soundVolume;
    (void)playOnVoiceLocked(*engine, *voice, *variant, pitch); // logged there
}

void playRecordAt(SoundEngine& engine, std::optional<std::string_view> record, Vec3 position) {
    if (engine.soundVolume == 0.0f) return;
    std::lock_guard lock(engine.alMutex);
    // The old record stops before the name is looked at, so no name, an empty one or one without a
    // file all leave silence.
    engine.streams.stop(StreamSlot::Record);
    if (!record || record->empty() || !finite(position)) return;
    const SoundVariant* variant = pickSoundVariant(engine.recordsPool, *record, engine.random);
    if (!variant) return;
    // Music gives way only once there is a record to play; tickMusic then keeps it silent while
    // the record lasts.
    engine.streams.stop(StreamSlot::Music);
    SoundVoice& voice = engine.recordVoice;
    voice.position = position;
    voice.positioned = true;
    voice.range = kRecordRange;
    voice.volume = engine.soundVolume * 0.5f;
    (void)playOnVoiceLocked(engine, voice, *variant, 1.0f);
}

void onPlayRecord(SoundEngine* engine, std::string_view record, BlockPos at) {
    if (!engine) return;
    std::optional<std::string_view> name;
    if (!record.empty()) name = record;
    playRecordAt(*engine, name, {static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z)});
}

void playUnpositionedSound(SoundEngine* engine, std::string_view name, float factor, float pitch) {
    if (!engine || engine->soundVolume == 0.0f) return;
    if (!std::isfinite(factor) || !std::isfinite(pitch) || !(pitch > 0)) return;
    std::lock_guard lock(engine->alMutex);
    const SoundVariant* variant = pickSoundVariant(engine->effectsPool, name, engine->random);
    if (!variant) return;
    SoundVoice* voice = acquireVoiceLocked(*engine);
    if (!voice) return;
    voice->reserved = false;
    // With this false the position and range are ignored, so whatever range the voice's last sound
    // left does no harm.
    voice->positioned = false;
    voice->position = {};
    voice->volume = engine->soundVolume * factor;
    (void)playOnVoiceLocked(*engine, *voice, *variant, pitch);
}

void playClickSound(SoundEngine* engine) { playUnpositionedSound(engine, "random.click", 0.25f, 1.0f); }

// The owning pointer is held by reference and read at each call, so the hook follows an engine
// that is replaced, and plays nothing once it is released. `reference` is asked anew for each
// sound.
SoundHook makeSoundHook(std::unique_ptr<SoundEngine>& engine, std::function<Vec3()> reference) {
    SoundHook hook;
    // The engine's owner outlives every world, so the hook may hold on to it.
    hook.playSound = [&engine, reference](std::string_view name, Vec3 position, float volume, float pitch) {
        onPlaySound(engine.get(), reference(), name, position, volume, pitch);
    };
    hook.playRecord = [&engine](std::string_view record, BlockPos at) { onPlayRecord(engine.get(), record, at); };
    return hook;
}

void setMusicVolume(SoundEngine& engine, float soundVolume, float musicVolume) {
    std::lock_guard lock(engine.alMutex);
    engine.soundVolume = safeVolume(soundVolume);
    engine.musicVolume = safeVolume(musicVolume);
    // The music voice is not among those updateSoundListener goes over, so a new volume is written
    // to its source here and is heard at once. Effects and a record already playing keep the
    // volume they started with.
    if (engine.musicVolume == 0.0f) {
        engine.streams.stop(StreamSlot::Music);
    } else {
        engine.musicVoice.volume = engine.musicVolume;
        alSourcef(engine.musicVoice.source, AL_GAIN, safeGain(engine.musicVolume));
    }
    (void)checkAl("setting the music volume"); // logged; nobody acts on it
}

void updateSoundListener(SoundEngine& engine, Vec3 position, float yaw) {
    if (engine.soundVolume == 0.0f || !finite(position) || !std::isfinite(yaw)) return;
    std::lock_guard lock(engine.alMutex);
    engine.listenerPosition = position;
    engine.listenerYaw = yaw;
    // Idle voices are placed as well, which is harmless: each gets its own place again before it
    // starts.
    for (SoundVoice& voice : engine.voices) {
        if (!applyVoicePositionLocked(engine, voice)) return; // the rest keep their place until the next frame
    }
    (void)applyVoicePositionLocked(engine, engine.recordVoice);
}

void tickMusic(SoundEngine* engine) {
    if (!engine || engine->musicVolume == 0.0f) return;
    std::lock_guard lock(engine->alMutex);
    // The timer stands still while music or a record plays, so the delay is counted in silence,
    // not from the start of the last piece.
    if (voicePlayingLocked(*engine, engine->musicVoice) || voicePlayingLocked(*engine, engine->recordVoice)) return;
    if (engine->musicTimer > 0) {
        --engine->musicTimer;
        return;
    }
    const std::vector<SoundVariant>& pieces = engine->musicPool.variants;
    // The timer stays at 0 here, so a piece added later starts on the next tick that finds both
    // voices silent.
    if (pieces.empty()) return;
    // At most one piece per file, far below the bounded draw's range.
    const SoundVariant& piece =
        pieces[static_cast<size_t>(engine->random.nextInt(static_cast<int32_t>(pieces.size())))];
    // Set before the piece starts, so one that cannot be played also costs a whole delay and is
    // not followed by a new attempt on the next tick.
    engine->musicTimer = kMusicDelayBase + engine->random.nextInt(kMusicDelaySpread);
    SoundVoice& voice = engine->musicVoice;
    voice.positioned = false;
    voice.position = {};
    voice.volume = engine->musicVolume;
    (void)playOnVoiceLocked(*engine, voice, piece, 1.0f);
}

void renderSoundFrames(SoundEngine& engine, std::span<float> interleaved) {
    QUARROW_CHECK(engine.loopback, "only a loopback engine renders on request");
    static const auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // The count is in stereo frames: 960 floats ask for 480.
    render(engine.device, interleaved.data(), static_cast<ALCsizei>(interleaved.size() / 2));
}

} // namespace quarrow
