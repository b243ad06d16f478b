// Ogg Vorbis decoding for the sound engine: whole clips for effects (bounded
// in length) and a reader that streams records and music piece by piece.
// Streams are read front to back without seeking, so a file of any size or
// with any number of chained parts costs the same small memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"

namespace quarrow {

// Interleaved 16-bit samples of one or two channels.
struct DecodedClip {
    std::vector<int16_t> samples;
    int channels = 1;
    int rate = 0;
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

struct VorbisReaderState;

class VorbisReader {
public:
    static Result<std::unique_ptr<VorbisReader>> openMemory(std::span<const unsigned char> bytes);
    static Result<std::unique_ptr<VorbisReader>> openFile(const std::string& path);
    ~VorbisReader();
    VorbisReader(const VorbisReader&) = delete;
    VorbisReader& operator=(const VorbisReader&) = delete;

    int channels() const { return channelCount; }
    int rate() const { return sampleRate; }
    // Decodes up to out.size() / channels() frames; 0 at the end. A chained
    // part with another channel count or rate ends the stream there.
    Result<size_t> read(std::span<int16_t> out);

private:
    explicit VorbisReader(std::unique_ptr<VorbisReaderState> s);
    static Result<std::unique_ptr<VorbisReader>> open(std::unique_ptr<VorbisReaderState> s);

    std::unique_ptr<VorbisReaderState> state;
    int channelCount = 0;
    int sampleRate = 0;
    bool ended = false;
};

// Decodes a whole clip, keeping at most `maxFrames` frames.
Result<DecodedClip> decodeClip(VorbisReader& reader, size_t maxFrames);

} // namespace quarrow
