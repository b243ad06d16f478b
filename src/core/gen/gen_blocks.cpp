/*
 * Answers what population asks about block materials and estimates sky light. The four material
 * tests share one table of trait bits per block id, filled from the registry on first use; after
 * that a test is an index and a mask. The light estimate bypasses that table and subtracts
 * opacities from the light tables down a single chunk column.
 */
#include "core/gen/gen_blocks.h"

#include <array>

#include "core/registry/block_table.h"
#include "core/world/light.h"

namespace quarrow::gen {

namespace {

// Separate bits, so one byte can hold any combination of traits.
enum BlockTrait : uint8_t {
    kTraitSolid = 1,
    kTraitLiquid = 2,
    kTraitOpaque = 4,
    kTraitFloor = 8,
};

// Population asks these questions millions of times per chunk; one lookup
// answers them all.
struct BlockTraits {
    std::array<uint8_t, 256> traits{};
    BlockTraits() {
        for (int id = 0; id < 256; ++id) {
            auto b = static_cast<uint8_t>(id);
            Material m = blockInfo(b).material;
            uint8_t t = 0;
            if (isSolidMaterial(m)) t |= kTraitSolid;
            if (isLiquidMaterial(m)) t |= kTraitLiquid;
            if (isOpaqueCube(b)) t |= kTraitOpaque;
            bool notFloor = m == Material::Air || m == Material::Fire || m == Material::Portal ||
                            m == Material::Plants || m == Material::Snow || m == Material::Circuits;
            if (!notFloor) t |= kTraitFloor;
            traits[static_cast<size_t>(id)] = t;
        }
    }
};

const BlockTraits& blockTraits() {
    // Built on the first call, and initialised once even if several threads arrive together.
    static const BlockTraits table;
    return table;
}

} // namespace

bool isSolidBlock(uint8_t id) { return (blockTraits().traits[id] & kTraitSolid) != 0; }
bool isLiquidBlock(uint8_t id) { return (blockTraits().traits[id] & kTraitLiquid) != 0; }
bool isOpaqueBlock(uint8_t id) { return (blockTraits().traits[id] & kTraitOpaque) != 0; }
bool isFloorBlock(uint8_t id) { return (blockTraits().traits[id] & kTraitFloor) != 0; }

int skyLightEstimate(World& world, int32_t x, int32_t y, int32_t z) {
    if (y >= kWorldHeight - 1) return 15;
    const auto& opacity = lightTables().opacity;
    Chunk* c = getChunk(world, x >> 4, z >> 4);
    if (c == nullptr) return 15; // the whole column reads as air
    int light = 15;
    // Heights are adjacent in the block array, so base + yy walks one column. Negative coordinates
    // work too: x = -1 gives chunk -1 and local x 15.
    int base = blockIndex(x & 15, 0, z & 15);
    int32_t lowest = y < 0 ? 0 : y + 1; // below the world reads as air
    for (int32_t yy = kWorldHeight - 1; yy >= lowest; --yy) {
        light -= opacity[c->blocks[static_cast<size_t>(base + yy)]];
        // Stopping here also keeps the result from going negative.
        if (light <= 0) return 0;
    }
    return light;
}

} // namespace quarrow::gen
