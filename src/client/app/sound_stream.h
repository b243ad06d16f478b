// The two streamed voices, records and music: their files are decoded a
// second ahead into a few queued buffers, which a thread of the engine's
// own tops up while they play, so a long piece never sits whole in memory
// and a slow frame does not make it stutter.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <AL/al.h>

#include "client/app/sound_decode.h"
#include "client/app/sound_limits.h"
#include "core/error.h"

namespace quarrow {

enum class StreamSlot : uint8_t { Record, Music };

// Every call but init and shutdown is made with the engine's AL mutex held
// (OpenAL keeps one error state per context, which the thread must not
// disturb); the thread takes the same mutex for each round.
class SoundStreams {
public:
    explicit SoundStreams(std::mutex& alMutex) : mutex(alMutex) {}
    ~SoundStreams();
    SoundStreams(const SoundStreams&) = delete;
    SoundStreams& operator=(const SoundStreams&) = delete;

    // Makes the buffers (in the current context) and starts the thread.
    Result<void> init();
    // Stops both streams and the thread, and frees the buffers; the
    // context must still be current.
    void shutdown();

    // Plays the reader's sound on `source`, whose gain, pitch and place the
    // caller has set; what the slot played before stops.
    Result<void> start(StreamSlot slot, ALuint source, std::unique_ptr<VorbisReader> reader);
    void stop(StreamSlot slot);
    // Whether the slot's piece is still under way (queued, playing or
    // waiting for the thread to top it up).
    bool playing(StreamSlot slot) const;

private:
    struct Stream {
        ALuint source = 0;
        std::array<ALuint, kStreamBuffers> buffers{};
        std::unique_ptr<VorbisReader> reader;
        bool active = false;
    };

    void run();
    void stopLocked(Stream& s);
    // Decodes the next piece into `buffer`; false at the end of the file.
    bool fill(Stream& s, ALuint buffer);
    void topUp(Stream& s);

    std::mutex& mutex;
    std::condition_variable wake;
    bool quitting = false;
    bool started = false;
    std::array<Stream, 2> streams;
    std::vector<int16_t> scratch;
    std::thread thread;
};

} // namespace quarrow
