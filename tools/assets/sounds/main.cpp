// Synthesizes every built-in sound, encodes each clip as Ogg Vorbis and
// writes them as one C++ source of byte arrays for the client.
//
//     quarrow-gen-sounds OUT.cpp [--wav DIR]
//
// --wav also writes each clip as a 16-bit WAV file, for listening and for
// looking at levels and spectra while tuning the recipes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "client/app/builtin_sound_table.h"
#include "embed/embed_writer.h"
#include "recipes.h"

namespace {

using quarrow::synth::Buffer;

// Modest quality: short effects played under a game need little more, and
// the program carries every byte.
constexpr float kVorbisQuality = -0.1f;

// Moves the pages the stream has ready into out. Without flush, libogg hands over a page only once
// enough data has gathered, so a call often appends nothing; with flush it also gives up
// part-filled pages. Returns true once the end-of-stream page has been copied.
bool appendPages(ogg_stream_state& os, std::vector<uint8_t>& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
        if (ogg_page_eos(&page)) return true;
    }
    return false;
}

std::vector<uint8_t> encodeVorbis(const Buffer& samples, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, quarrow::synth::kRate, kVorbisQuality) != 0) {
        std::fprintf(stderr, "vorbis encoder set-up failed\n");
        std::exit(1);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    std::vector<uint8_t> out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis in Ogg wants audio to begin on a fresh page, so the three header packets are flushed
    // before any audio packet enters the stream.
    appendPages(os, out, true);

    constexpr size_t kChunk = 1024;
    size_t at = 0;
    for (bool done = false; !done;) {
        // Takes at most 1024 samples a round. A clip of 2500 samples goes in as 1024, 1024 and
        // 452, and a last round with n = 0 follows. An empty clip goes straight to that last
        // round.
        size_t n = std::min(kChunk, samples.size() - at);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
            at += n;
        }
        // The flag is set before the block loop below, but that loop still runs in this round. It
        // must, because the encoder releases its final blocks only after it has been told of the
        // end.
        done = n == 0;
        vorbis_analysis_wrote(&vd, static_cast<int>(n)); // 0 marks the end
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is asked for here, since with the bitrate calls the finished packets come
            // out of vorbis_bitrate_flushpacket instead.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                appendPages(os, out, false);
            }
        }
    }
    appendPages(os, out, true);
    // The states are cleared in reverse order of set-up: the block refers to the dsp state, and
    // the dsp state to vi, so vi has to go last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Writes mono 16-bit PCM. The integers go out in the host's byte order, which matches RIFF on a
// little-endian machine. If the file can't be opened the clip is skipped silently, and the
// generated source is unaffected.
void writeWav(const std::filesystem::path& path, const Buffer& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    // The RIFF size counts all that follows it: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the
    // data header, which makes 36, plus the samples.
    std::fwrite("RIFF", 1, 4, f), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(1), u32(quarrow::synth::kRate), u32(quarrow::synth::kRate * 2), u16(2), u16(16);
    std::fwrite("data", 1, 4, f), u32(bytes);
    // Clamping comes first because converting a float outside the int16 range is undefined; full
    // scale maps to plus or minus 32767.
    for (float s : samples) u16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    std::fclose(f);
}

// The seed depends on the name and variant alone, so adding or reordering sounds leaves the random
// streams of the others as they were. The + 1 lets variant 0 alter the hash too.
uint64_t seedOf(std::string_view name, int variant) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return h ^ (static_cast<uint64_t>(variant + 1) * 0x9E3779B97F4A7C15ull);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--wav") == 0)) {
        std::fprintf(stderr, "usage: %s OUT.cpp [--wav DIR]\n", argv[0]);
        return 2;
    }
    std::filesystem::path wavDir = argc == 4 ? argv[3] : "";
    if (!wavDir.empty()) std::filesystem::create_directories(wavDir);

    std::map<std::string_view, const quarrow::synth::Recipe*> recipes;
    for (auto list : {quarrow::synth::stepRecipes(), quarrow::synth::creatureRecipes(), quarrow::synth::worldRecipes(),
                      quarrow::synth::thingRecipes()}) {
        // Keys and pointers refer into the recipe arrays, which must outlive the map. A name used
        // twice keeps the later recipe.
        for (const auto& r : list) recipes[r.name] = &r;
    }
    std::vector<quarrow::embed::NamedBytes> files;
    int serial = 1;
    for (const quarrow::BuiltinSound& sound : quarrow::kBuiltinSounds) {
        auto it = recipes.find(sound.name);
        if (it == recipes.end()) {
            std::fprintf(stderr, "no recipe for %.*s\n", static_cast<int>(sound.name.size()), sound.name.data());
            return 1;
        }
        const quarrow::synth::Recipe* recipe = it->second;
        // Used recipes leave the map, so whatever remains after the loop has no entry in the sound
        // table.
        recipes.erase(it);
        for (int v = 0; v < sound.clips; ++v) {
            quarrow::synth::Rng rng(seedOf(sound.name, v));
            Buffer clip = recipe->make(rng, v);
            // Both the Ogg data and the WAV are made from the levelled and trimmed clip, so the
            // WAV shows what was given to the encoder.
            quarrow::synth::level(clip, recipe->loudness);
            quarrow::synth::trimTail(clip);
            std::string file = quarrow::builtinClipFileName(sound.name, static_cast<uint32_t>(v));
            files.push_back({file, encodeVorbis(clip, serial++)});
            if (!wavDir.empty()) {
                std::string flat = file.substr(0, file.size() - 4);
                for (char& c : flat) c = c == '/' || c == ' ' ? '_' : c;
                writeWav(wavDir / (flat + ".wav"), clip);
            }
        }
    }
    if (!recipes.empty()) {
        std::fprintf(stderr, "recipe for a sound the table lacks: %.*s\n",
                     static_cast<int>(recipes.begin()->first.size()), recipes.begin()->first.data());
        return 1;
    }
    if (!quarrow::embed::writeEmbeddedCpp(argv[1], "builtinSounds", std::move(files))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
