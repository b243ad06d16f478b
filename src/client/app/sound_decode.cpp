/*
 * Turns Ogg Vorbis data from memory or a file into interleaved 16-bit samples through
 * libvorbisfile. Both ways of opening fill a reader state and pass it to one common step, which
 * checks the stream and fixes its channel count and rate for the reader's life. The decoder keeps
 * a pointer to that state for its read callback, so the state stays in one heap object until the
 * reader goes.
 */
#include "client/app/sound_decode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace quarrow {

// The compressed bytes (a span in memory or an open file) and the decoder over them.
struct VorbisReaderState {
    // Only a view: the bytes must outlive the reader.
    std::span<const unsigned char> memory;
    size_t offset = 0;
    std::FILE* file = nullptr;
    OggVorbis_File vf{};
    bool open = false;
    ~VorbisReaderState() {
        if (open) ov_clear(&vf); // closes nothing: the callbacks have no close
        if (file) std::fclose(file);
    }
};

namespace {

// Follows fread: the result counts items, and 0 means the end. With 10 bytes left and 4096 asked
// for in items of 1, it gives 10, then 0. The max keeps an item size of 0 from dividing by zero.
size_t readBytes(void* ptr, size_t size, size_t count, void* data) {
    auto* s = static_cast<VorbisReaderState*>(data);
    size_t want = size * count;
    if (s->file) return std::fread(ptr, 1, want, s->file) / std::max<size_t>(size, 1);
    size_t n = std::min(want, s->memory.size() - s->offset);
    if (n > 0) std::memcpy(ptr, s->memory.data() + s->offset, n);
    s->offset += n;
    return n / std::max<size_t>(size, 1);
}

// No seek and no tell: the decoder reads the stream once, front to back,
// and never walks a whole file at open to find its chained parts.
constexpr ov_callbacks kCallbacks{readBytes, nullptr, nullptr, nullptr};

} // namespace

VorbisReader::VorbisReader(std::unique_ptr<VorbisReaderState> s) : state(std::move(s)) {}
VorbisReader::~VorbisReader() = default;

Result<std::unique_ptr<VorbisReader>> VorbisReader::open(std::unique_ptr<VorbisReaderState> s) {
    if (ov_open_callbacks(s.get(), &s->vf, nullptr, 0, kCallbacks) != 0) return std::unexpected(Error::DamagedData);
    // Set only after success, so the destructor clears just a decoder that was opened, including
    // one rejected by the checks below.
    s->open = true;
    vorbis_info* info = ov_info(&s->vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        return std::unexpected(Error::DamagedData);
    }
    std::unique_ptr<VorbisReader> reader(new VorbisReader(std::move(s)));
    reader->channelCount = info->channels;
    reader->sampleRate = static_cast<int>(info->rate);
    return reader;
}

Result<std::unique_ptr<VorbisReader>> VorbisReader::openMemory(std::span<const unsigned char> bytes) {
    auto s = std::make_unique<VorbisReaderState>();
    s->memory = bytes;
    return open(std::move(s));
}

Result<std::unique_ptr<VorbisReader>> VorbisReader::openFile(const std::string& path) {
    auto s = std::make_unique<VorbisReaderState>();
    s->file = std::fopen(path.c_str(), "rb");
    if (!s->file) return std::unexpected(errno == ENOENT ? Error::FileNotFound : Error::ReadFailed);
    return open(std::move(s));
}

Result<size_t> VorbisReader::read(std::span<int16_t> out) {
    // Only whole frames are counted: 4097 samples of stereo make room for 2048 frames, and the
    // last sample stays untouched.
    size_t frameCapacity = out.size() / static_cast<size_t>(channelCount);
    size_t frames = 0;
    while (!ended && frames < frameCapacity) {
        int link = 0;
        size_t bytesLeft = (frameCapacity - frames) * static_cast<size_t>(channelCount) * 2;
        char* at = reinterpret_cast<char*>(out.data() + frames * static_cast<size_t>(channelCount));
        // Asks for little-endian, 2-byte, signed samples. The limit of 65536 bytes keeps the cast
        // to int in range; ov_read may return less than asked, hence the loop.
        long got = ov_read(&state->vf, at, static_cast<int>(std::min<size_t>(bytesLeft, 1 << 16)), 0, 2, 1, &link);
        if (got == OV_HOLE) continue; // a gap in the data: decoding goes on after it
        if (got < 0) return std::unexpected(Error::DamagedData);
        if (got == 0) {
            ended = true;
            break;
        }
        vorbis_info* info = ov_info(&state->vf, link);
        // Frames gathered before the change are still returned; `ended` makes later calls give 0.
        if (!info || info->channels != channelCount || info->rate != sampleRate) {
            ended = true; // what was just read belongs to the other part: drop it
            break;
        }
        frames += static_cast<size_t>(got) / (static_cast<size_t>(channelCount) * 2);
    }
    return frames;
}

Result<DecodedClip> decodeClip(VorbisReader& reader, size_t maxFrames) {
    DecodedClip clip;
    clip.channels = reader.channels();
    clip.rate = reader.rate();
    std::vector<int16_t> chunk(4096 * static_cast<size_t>(clip.channels));
    while (clip.frames() < maxFrames) {
        auto got = reader.read(chunk);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        // The last piece is cut to the limit: with maxFrames 5000, the first round keeps 4096
        // frames and the second 904.
        size_t keep = std::min(*got, maxFrames - clip.frames()) * static_cast<size_t>(clip.channels);
        clip.samples.insert(clip.samples.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(keep));
    }
    // A stream that opens but yields no frame counts as damaged, so a returned clip is never
    // empty.
    if (clip.samples.empty()) return std::unexpected(Error::DamagedData);
    return clip;
}

} // namespace quarrow
