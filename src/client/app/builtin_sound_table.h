// The sounds built into the program: each name with its number of clips, in
// name order. Clip numbers run through the table, the first row's clips
// first; the sound generator (tools/assets/sounds) writes one Ogg Vorbis file
// per clip under builtinClipFileName, and the engine reads them back by it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarrow {

struct BuiltinSound {
    std::string_view name;
    uint8_t clips;
};

// clang-format off
inline constexpr BuiltinSound kBuiltinSounds[] = {
    {"ambient.cave.cave", 13}, {"ambient.weather.rain", 4}, {"ambient.weather.thunder", 3},
    {"damage.fallbig", 2}, {"damage.fallsmall", 1}, {"damage.hurtflesh", 3},
    {"fire.fire", 1}, {"fire.ignite", 1},
    {"liquid.lava", 1}, {"liquid.lavapop", 1}, {"liquid.splash", 1}, {"liquid.water", 1},
    {"mob.chicken", 3}, {"mob.chickenhurt", 2}, {"mob.chickenplop", 1},
    {"mob.cow", 4}, {"mob.cowhurt", 3},
    {"mob.creeper", 4}, {"mob.creeperdeath", 1},
    {"mob.ghast.affectionate scream", 1}, {"mob.ghast.charge", 1}, {"mob.ghast.death", 1},
    {"mob.ghast.fireball", 1}, {"mob.ghast.moan", 7}, {"mob.ghast.scream", 5},
    {"mob.pig", 3}, {"mob.pigdeath", 1},
    {"mob.sheep", 3},
    {"mob.skeleton", 3}, {"mob.skeletondeath", 1}, {"mob.skeletonhurt", 4},
    {"mob.slime", 5}, {"mob.slimeattack", 2},
    {"mob.spider", 4}, {"mob.spiderdeath", 1},
    {"mob.wolf.bark", 3}, {"mob.wolf.death", 1}, {"mob.wolf.growl", 3}, {"mob.wolf.howl", 2},
    {"mob.wolf.hurt", 3}, {"mob.wolf.panting", 1}, {"mob.wolf.shake", 1}, {"mob.wolf.whine", 1},
    {"mob.zombie", 3}, {"mob.zombiedeath", 1}, {"mob.zombiehurt", 2},
    {"mob.zombiepig.zpig", 4}, {"mob.zombiepig.zpigangry", 4}, {"mob.zombiepig.zpigdeath", 1},
    {"mob.zombiepig.zpighurt", 2},
    {"note.bass", 1}, {"note.bassattack", 1}, {"note.bd", 1}, {"note.harp", 1}, {"note.hat", 1},
    {"note.pling", 1}, {"note.snare", 1},
    {"portal.portal", 1}, {"portal.travel", 1}, {"portal.trigger", 1},
    {"random.bow", 1}, {"random.bowhit", 4}, {"random.break", 1}, {"random.breath", 1}, {"random.burp", 1},
    {"random.chestclosed", 1}, {"random.chestopen", 1}, {"random.click", 1},
    {"random.door_close", 1}, {"random.door_open", 1}, {"random.drink", 1}, {"random.drr", 1},
    {"random.eat", 3}, {"random.explode", 4}, {"random.fizz", 1}, {"random.fuse", 1}, {"random.glass", 3},
    {"random.hurt", 1}, {"random.levelup", 1}, {"random.old_explode", 1}, {"random.orb", 1}, {"random.pop", 1},
    {"random.splash", 1}, {"random.wood click", 1},
    {"step.cloth", 4}, {"step.grass", 4}, {"step.gravel", 4}, {"step.sand", 4}, {"step.snow", 4},
    {"step.stone", 4}, {"step.wood", 4},
    {"tile.piston.in", 1}, {"tile.piston.out", 1},
};
// clang-format on

inline constexpr size_t kBuiltinSoundCount = std::size(kBuiltinSounds);
static_assert(kBuiltinSoundCount == 93);

inline constexpr uint32_t countBuiltinClips() {
    uint32_t total = 0;
    for (const BuiltinSound& s : kBuiltinSounds) total += s.clips;
    return total;
}
inline constexpr uint32_t kBuiltinClipCount = countBuiltinClips();
static_assert(kBuiltinClipCount == 199);

// The embedded file of clip `variant` (from 0) of a sound: "step.grass/2.ogg".
inline std::string builtinClipFileName(std::string_view name, uint32_t variant) {
    std::string file(name);
    file += '/';
    file += std::to_string(variant);
    file += ".ogg";
    return file;
}

} // namespace quarrow
