/*
 * Keeps all variants in one vector and gives each name a list of indices into it, from which the
 * random pick draws. Finish adding before holding a picked pointer, since a growing vector moves
 * its elements.
 */
#include "client/app/sound_pool.h"

#include <algorithm>

namespace quarrow {

void addSoundFile(SoundPool& pool, std::string_view name, SoundVariant variant) {
    // Taken before the push, so it is the new variant's own place.
    auto index = static_cast<uint32_t>(pool.variants.size());
    pool.variants.push_back(std::move(variant));
    auto it = pool.names.find(name);
    if (it == pool.names.end()) it = pool.names.emplace(std::string(name), std::vector<uint32_t>{}).first;
    it->second.push_back(index);
}

std::string soundNameOfFile(std::string_view relativePath, bool stripDigits) {
    size_t slash = relativePath.find('/');
    std::string_view rest = slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    std::string name(rest.substr(0, rest.find('.')));
    if (stripDigits) {
        while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
    }
    // Must follow the cut at the first dot: "step/grass1.ogg" would otherwise become
    // "step.grass1.ogg" and be cut to "step".
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

const SoundVariant* pickSoundVariant(const SoundPool& pool, std::string_view name, GameRandom& random) {
    auto it = pool.names.find(name);
    if (it == pool.names.end()) return nullptr;
    // Holds at least one index, since addSoundFile fills each list it creates.
    const std::vector<uint32_t>& indices = it->second;
    // A pool of more than 2^31 variants cannot be built in memory.
    int32_t pick = random.nextInt(static_cast<int32_t>(indices.size()));
    return &pool.variants[indices[static_cast<size_t>(pick)]];
}

} // namespace quarrow
