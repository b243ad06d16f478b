/*
 * Keeps two OpenAL sources supplied with decoded Vorbis sound through small queues of reused
 * buffers. start fills and queues a slot's buffers and sets the source playing; from then on run
 * wakes every kStreamPeriod and topUp refills the buffers that have been played. When the reader
 * ends, the remaining queue drains and the slot turns inactive. Both slots decode through the one
 * scratch vector, so fill depends on the mutex its callers hold.
 */
#include "client/app/sound_stream.h"

namespace quarrow {

SoundStreams::~SoundStreams() { shutdown(); }

Result<void> SoundStreams::init() {
    // Two samples for each frame, enough for stereo; mono uses the first half.
    scratch.resize(kStreamBufferFrames * 2);
    for (Stream& s : streams) {
        alGenBuffers(static_cast<ALsizei>(s.buffers.size()), s.buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            s.buffers.fill(0);
            return std::unexpected(Error::SdlError);
        }
    }
    started = true;
    thread = std::thread([this] { run(); });
    return kOk;
}

void SoundStreams::shutdown() {
    if (thread.joinable()) {
        {
            // Set under the mutex so that the thread cannot test quitting, miss the notification
            // and then sleep a whole period.
            std::lock_guard lock(mutex);
            quitting = true;
        }
        wake.notify_all();
        thread.join();
    }
    // The destructor calls this again after an explicit shutdown, and the second call must not
    // delete the buffers twice.
    if (!started) return;
    started = false;
    for (Stream& s : streams) {
        // OpenAL refuses to delete a buffer that is still attached to a source, so the stop comes
        // first. The thread has been joined by now and no longer touches the streams.
        stopLocked(s);
        alDeleteBuffers(static_cast<ALsizei>(s.buffers.size()), s.buffers.data());
        s.buffers.fill(0);
    }
}

bool SoundStreams::fill(Stream& s, ALuint buffer) {
    int channels = s.reader->channels();
    auto got = s.reader->read(std::span(scratch.data(), kStreamBufferFrames * static_cast<size_t>(channels)));
    if (!got || *got == 0) return false; // a damaged part ends the piece where it is
    // The reader counts frames while OpenAL wants bytes: 1000 stereo frames are 1000 * 2 * 2 =
    // 4000 bytes.
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch.data(),
                 static_cast<ALsizei>(*got * static_cast<size_t>(channels) * sizeof(int16_t)), s.reader->rate());
    return alGetError() == AL_NO_ERROR;
}

Result<void> SoundStreams::start(StreamSlot slot, ALuint source, std::unique_ptr<VorbisReader> reader) {
    Stream& s = streams[static_cast<size_t>(slot)];
    stopLocked(s);
    s.source = source;
    s.reader = std::move(reader);
    ALsizei queued = 0;
    for (ALuint buffer : s.buffers) {
        if (!fill(s, buffer)) {
            // A piece shorter than the whole queue is already finished decoding. Without a reader,
            // topUp only takes its buffers off as they finish.
            s.reader.reset();
            break;
        }
        alSourceQueueBuffers(source, 1, &buffer);
        ++queued;
    }
    if (queued == 0) return std::unexpected(Error::DamagedData);
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        stopLocked(s);
        return std::unexpected(Error::SdlError);
    }
    s.active = true;
    return kOk;
}

void SoundStreams::stopLocked(Stream& s) {
    if (s.source != 0) {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0); // unqueues every buffer
    }
    s.reader.reset();
    s.active = false;
}

void SoundStreams::stop(StreamSlot slot) { stopLocked(streams[static_cast<size_t>(slot)]); }

bool SoundStreams::playing(StreamSlot slot) const { return streams[static_cast<size_t>(slot)].active; }

void SoundStreams::topUp(Stream& s) {
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s.source, 1, &buffer);
        if (!s.reader) continue;
        if (fill(s, buffer)) {
            alSourceQueueBuffers(s.source, 1, &buffer);
        } else {
            s.reader.reset();
        }
    }
    // Read after the refill, so a source that is not playing has either run dry with new sound
    // waiting or reached its end with an empty queue.
    ALint queued = 0, state = 0;
    alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (queued > 0) {
        alSourcePlay(s.source); // ran dry before the thread came round: go on
    } else {
        s.active = false;
    }
}

void SoundStreams::run() {
    std::unique_lock lock(mutex);
    while (!quitting) {
        // The wait gives up the mutex, which is when other threads can make their calls. An early
        // wake-up merely adds a round.
        wake.wait_for(lock, kStreamPeriod);
        for (Stream& s : streams) {
            if (s.active) topUp(s);
        }
        alGetError(); // an error here only cuts a piece short; none is left for the main thread
    }
}

} // namespace quarrow
