// quarrow-artgen: draws the client's built-in art, checks it and writes it as
// C++ sources of embedded PNG and text files.
//
//   quarrow-artgen --images OUT.cpp --texts OUT.cpp   the build step
//   quarrow-artgen --contact-sheets DIR              2x sheets for reading the art
//   quarrow-artgen --bench                           time and bytes, for make bench
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "art.h"
#include "embed/embed_writer.h"

namespace {

using quarrow::art::Art;
using quarrow::embed::NamedBytes;

// An empty path means that output was not asked for; main tests these strings to decide which
// steps to run.
struct Options {
    std::string images, texts, contactSheets;
    bool bench = false;
};

// Each path option takes the argument after it, and a repeated option keeps its last value. A path
// option with nothing after it fails the i + 1 < argc test and ends in the same rejection as an
// unknown word.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--bench") {
            o.bench = true;
        } else if (i + 1 < argc && a == "--images") {
            o.images = argv[++i];
        } else if (i + 1 < argc && a == "--texts") {
            o.texts = argv[++i];
        } else if (i + 1 < argc && a == "--contact-sheets") {
            o.contactSheets = argv[++i];
        } else {
            return false;
        }
    }
    // At least one complete mode is needed: "--images a.cpp" alone parses but returns false here,
    // because texts is still empty.
    return o.bench || !o.contactSheets.empty() || (!o.images.empty() && !o.texts.empty());
}

// Keeps the order of art.images and adds an entry even when the encoder returns no bytes, so the
// caller has to look for empty results.
std::vector<NamedBytes> encodeImages(const Art& art) {
    std::vector<NamedBytes> files;
    for (const auto& [name, image] : art.images) files.push_back({name, quarrow::art::encodePng(image)});
    return files;
}

std::vector<NamedBytes> textFiles(const Art& art) {
    std::vector<NamedBytes> files;
    for (const auto& [name, text] : art.texts) files.push_back({name, {text.begin(), text.end()}});
    return files;
}

// Times drawing and encoding separately from three readings of a steady clock, which changes to
// the system time cannot disturb.
int bench() {
    const auto start = std::chrono::steady_clock::now();
    const Art art = quarrow::art::generateArt();
    const auto drawn = std::chrono::steady_clock::now();
    const std::vector<NamedBytes> images = encodeImages(art);
    const auto encoded = std::chrono::steady_clock::now();
    size_t pngBytes = 0, rawBytes = 0, textBytes = 0;
    for (const NamedBytes& f : images) pngBytes += f.bytes.size();
    // Four bytes per pixel, so a 256 by 256 sheet counts as 262144. The casts come first so that
    // the product is formed in size_t, not int.
    for (const auto& n : art.images) rawBytes += size_t(n.image.width()) * size_t(n.image.height()) * 4;
    for (const auto& t : art.texts) textBytes += t.text.size();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("art: %zu images drawn in %.1f ms, encoded in %.1f ms\n", images.size(), ms(start, drawn),
                ms(drawn, encoded));
    std::printf("art: the binary carries %zu bytes of PNG (%zu bytes as RGBA) and %zu bytes of text\n", pngBytes,
                rawBytes, textBytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: quarrow-artgen --images OUT.cpp --texts OUT.cpp | --contact-sheets DIR | --bench\n");
        // Status 2 marks a bad command line; failures in the work itself return 1.
        return 2;
    }
    // Bench wins over the other options: it returns before checkArt and writes no files.
    if (o.bench) return bench();
    const Art art = quarrow::art::generateArt();
    const std::vector<std::string> problems = quarrow::art::checkArt(art);
    // Every problem is printed before giving up, so one run shows the whole list, and nothing is
    // written while any remain.
    for (const std::string& p : problems) std::fprintf(stderr, "art: %s\n", p.c_str());
    if (!problems.empty()) return 1;
    if (!o.contactSheets.empty() && !quarrow::art::writeContactSheets(art, o.contactSheets)) {
        std::fprintf(stderr, "art: cannot write the contact sheets to %s\n", o.contactSheets.c_str());
        return 1;
    }
    if (!o.images.empty()) {
        std::vector<NamedBytes> images = encodeImages(art);
        // All images are tested before the first write, so a failed encoding leaves both generated
        // sources as they were.
        for (const NamedBytes& f : images)
            if (f.bytes.empty()) {
                std::fprintf(stderr, "art: %s could not be encoded\n", f.name.c_str());
                return 1;
            }
        // The texts are written only once the images have succeeded. If the second write fails,
        // the new image source is already in place, and the message names both paths because the
        // condition does not tell which one failed.
        if (!quarrow::embed::writeEmbeddedCpp(o.images, "builtinImages", std::move(images)) ||
            !quarrow::embed::writeEmbeddedCpp(o.texts, "builtinTexts", textFiles(art))) {
            std::fprintf(stderr, "art: cannot write %s or %s\n", o.images.c_str(), o.texts.c_str());
            return 1;
        }
    }
    return 0;
}
