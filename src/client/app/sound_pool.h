// Sound pools: sound names mapped to the clips that may play for them. The
// built-in clips and the files of the player's "resources" folder are
// registered at start-up; a sound plays one of its variants at random.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/random.h"

namespace quarrow {

struct SoundVariant {
    uint32_t clip = 0; // built-in clip number, when not a file
    std::string path;  // the sound file, when a file
    bool isFile = false;

    static SoundVariant builtin(uint32_t clip) { return {clip, {}, false}; }
    static SoundVariant file(std::string path) { return {0, std::move(path), true}; }
};

enum class StripDigits : bool { No, Yes };

struct SoundPool {
    SoundPool() = default;
    explicit SoundPool(StripDigits strip) : stripDigits(strip == StripDigits::Yes) {}

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<SoundVariant> variants; // in the order added
    // Each name's variants, as indices into `variants`, in the order added.
    std::unordered_map<std::string, std::vector<uint32_t>, NameHash, std::equal_to<>> names;
    bool stripDigits = true; // whether file names lose their trailing digits
};

void addSoundFile(SoundPool& pool, std::string_view name, SoundVariant variant);

// The sound name of a resource file from its path relative to "resources"
// with '/' separators: "sound/step/grass1.ogg" gives "step.grass".
std::string soundNameOfFile(std::string_view relativePath, bool stripDigits);

// One of the name's variants, uniformly at random; none for an unknown name.
// The variant lives as long as the pool.
const SoundVariant* pickSoundVariant(const SoundPool& pool, std::string_view name, GameRandom& random);

} // namespace quarrow
