/*
 * Turns left clicks and held digging into attacks, block reactions and broken blocks. attackOrDig
 * handles the click itself, trying an entity before a block; continueDigging then adds progress to
 * the shared DigState until finishBreakingBlock ends the dig. Without a server link the world is
 * changed here through breakBlockAsPlayer, whereas with one attacks and digs are reported as
 * messages and the block is left in place. The tool functions feed both paths: canHarvest decides
 * drops and slow digging, digSpeed the pace, toolWear the cost.
 */
#include "core/player/attack_dig.h"

#include <algorithm>
#include <array>

#include "core/blocks/block_drops.h"
#include "core/blocks/block_update.h"
#include "core/blocks/doors.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/redstone_components.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/combat.h"
#include "core/entity/item_drops.h"
#include "core/entity/movement.h"
#include "core/entity/world_effects.h"
#include "core/player/block_activation.h"
#include "core/player/held_item.h"
#include "core/player/player.h"
#include "core/player/stats.h"
#include "core/player/target_picking.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

using namespace block;

constexpr uint8_t kTopFace = 1; // a finished dig is reported on this face whatever was dug
constexpr int kDigSoundEvery = 4;
constexpr float kWaterDigFactor = 0.2f;
constexpr float kAirborneDigDivisor = 5.0f;

// Melee damage by tool kind (rows) and material (columns: wood, stone, iron, diamond, gold).
constexpr int32_t kMeleeDamage[5][5] = {
    {4, 6, 8, 10, 4}, // sword
    {1, 2, 3, 4, 1},  // shovel
    {2, 3, 4, 5, 2},  // pickaxe
    {3, 4, 5, 6, 3},  // axe
    {1, 1, 1, 1, 1},  // hoe
};
// Indexed by ToolMaterial in the column order of kMeleeDamage, so gold, the last entry, digs
// fastest.
constexpr float kMaterialDigSpeed[5] = {2, 4, 6, 8, 12};
constexpr float kSwordDigSpeed = 1.5f;
constexpr float kShearsOnLeavesSpeed = 15;
constexpr float kShearsOnWoolSpeed = 5;

// These lists affect speed alone; drops are decided by canHarvest. Obsidian and the redstone ores
// are in none of them, so a pickaxe that can harvest them still digs them at speed 1.
constexpr std::array kShovelBlocks = {kGrass, kDirt, kSand, kGravel, kSnowLayer, kSnowBlock, kClay};
constexpr std::array kPickaxeBlocks = {
    kStone,     kCobblestone, kGoldOre,          kIronOre,    kCoalOre,      kLapisOre, kLapisBlock, kSandstone,
    kGoldBlock, kIronBlock,   kMossyCobblestone, kDiamondOre, kDiamondBlock, kIce,      kNetherrack};
constexpr std::array kAxeBlocks = {kPlanks, kLog, kBookshelf, kChest};

template <size_t N> bool among(const std::array<uint8_t, N>& ids, uint8_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::optional<ToolClass> toolOf(const ItemStack& s) {
    if (!s.present || !s.isItem) return std::nullopt;
    return itemInfo(s.id).tool;
}

bool isShears(const ItemStack& s) { return s.present && s.isItem && s.id == item::kShears; }

// Blocks of these materials drop nothing to a bare hand; all others can be harvested with
// anything.
bool needsTool(Material m) {
    return m == Material::Rock || m == Material::Iron || m == Material::Snow || m == Material::SnowBlock;
}

// A membership test, not an ordering: gold has the highest material index, so comparing indices
// would rank it above diamond.
bool atLeast(ToolMaterial m, std::initializer_list<ToolMaterial> enough) {
    return std::find(enough.begin(), enough.end(), m) != enough.end();
}

bool pickaxeHarvests(ToolMaterial m, uint8_t id) {
    using enum ToolMaterial;
    // Wood and gold pickaxes fail on every block listed by name. A stone pickaxe passes for iron
    // ore but not for gold ore; blocks not listed need just the right material, whatever the
    // pickaxe is made of.
    switch (id) {
    case kGoldOre:
    case kGoldBlock:
    case kDiamondOre:
    case kDiamondBlock:
    case kRedstoneOre:
    case kGlowingRedstoneOre: return atLeast(m, {Iron, Diamond});
    case kIronOre:
    case kLapisOre:
    case kLapisBlock:
    case kIronBlock: return atLeast(m, {Stone, Iron, Diamond});
    case kObsidian: return m == Diamond;
    default: {
        const Material bm = blockInfo(id).material;
        return bm == Material::Rock || bm == Material::Iron;
    }
    }
}

bool suits(ToolKind kind, uint8_t id) {
    switch (kind) {
    case ToolKind::Shovel: return among(kShovelBlocks, id);
    case ToolKind::Pickaxe: return among(kPickaxeBlocks, id);
    case ToolKind::Axe: return among(kAxeBlocks, id);
    case ToolKind::Sword:
    case ToolKind::Hoe: return false;
    }
    return false;
}

Result<void> send(PlayerActions& a, auto&& message) {
    // Having no link, or one that is not playing yet, counts as success and sends nothing, so
    // callers need no check of their own.
    if (a.link == nullptr || !a.link->playing()) return kOk;
    return message(*a.link);
}

// A painting hit in single player comes off the wall as an item.
Result<void> takeDownPainting(World& world, EntityId id) {
    auto& paintings = world.entities.paintings;
    const PaintingEntity* painting = world.entities.find<PaintingEntity>(id);
    if (painting == nullptr) return kOk;
    // Copied first, because the pointer refers into the vector that the next line erases from.
    const Vec3 at = painting->pos;
    paintings.erase(paintings.begin() + (painting - paintings.data()));
    return dropItemAt(world.entities, at, ItemStack::of(item::kPainting, 1), world.random);
}

Result<void> hitEntity(PlayerActions& a, EntityTarget target) {
    // With a link the hit is only reported; damage, painting drops and statistics below are for
    // the local world.
    if (a.link != nullptr) {
        return send(a, [&](ServerLink& l) { return l.sendAttack(target.entityId); });
    }
    PlayerEntity& p = a.player;
    // A diamond sword gives 10, or 11 while moving down; a bare hand gives 1 or 2.
    const int32_t damage = meleeDamage(p.heldStack()) + (p.base.motion.y < 0 ? 1 : 0); // falling hits harder
    if (target.kind == TargetKind::Painting) return takeDownPainting(a.world, target.entityId);
    DamageSource source;
    source.pos = p.base.pos;
    source.attackerId = p.base.entityId;
    source.hasPosition = true;
    attackEntity(a.world, target, damage, source, a.world.random);
    if (a.stats != nullptr) incrementStat(*a.stats, StatKey::general(GeneralStat::DamageDealt), damage);
    return kOk;
}

// The blocks that answer a left click.
Result<bool> clickBlock(World& world, PlayerEntity& player, BlockPos p, uint8_t id) {
    // True means the block reacted; false means it has no left-click action. Errors pass through
    // in either case.
    Result<void> r = kOk;
    switch (id) {
    case kWoodDoor: r = toggleDoor(world, p); break;
    case kLever:
    case kButton:
        if (auto a = activateBlock(world, p); !a) return std::unexpected(a.error());
        break;
    case kRedstoneOre:
    case kGlowingRedstoneOre: r = touchRedstoneOre(world, p); break;
    case kCake: r = eatCake(world, player, p); break;
    case kTrapdoor: r = toggleTrapdoor(world, p); break;
    default: return false;
    }
    if (!r) return std::unexpected(r.error());
    return true;
}

void closeIfShowing(std::optional<BlockPos>& open, BlockPos p) {
    if (open == p) open.reset();
}

template <typename Tile> Result<void> spillContainer(World& world, TileMap<Tile>& map, BlockPos p) {
    auto it = map.find(p);
    if (it == map.end()) return kOk;
    // Copied out and erased before anything drops, so the loop does not rely on the map entry.
    const Tile tile = it->second;
    map.erase(it);
    for (const ItemStack& s : tile.slots) {
        if (!s.present) continue;
        if (auto r = dropBlockItem(world.entities, p, s, world.random); !r) return r;
    }
    return kOk;
}

// A chest, furnace or dispenser screen showing the block (or, for a chest,
// the block beside it) closes as the block goes.
void closeScreensOf(PlayerActions& a, BlockPos p) {
    World& world = a.world;
    ContainerSession& screens = a.client.containers;
    // The tile maps are consulted here, so this has to run while the block's record still exists,
    // before removeTiles.
    if (world.furnaceTiles.contains(p)) closeIfShowing(screens.openFurnace, p);
    if (world.dispenserTiles.contains(p)) closeIfShowing(screens.openDispenser, p);
    const auto& chest = screens.openChest;
    // The sum of the x and z distances is 0 for the chest itself and 1 for its four sides; a
    // diagonal neighbour gives 2 and leaves the screen open.
    if (chest && chest->y == p.y && std::abs(chest->x - p.x) + std::abs(chest->z - p.z) < 2) screens.openChest.reset();
}

// Furnace, dispenser and jukebox records go with their block and spill
// what they hold.
Result<void> removeTiles(World& world, BlockPos p) {
    if (auto r = spillContainer(world, world.furnaceTiles, p); !r) return r;
    if (auto r = spillContainer(world, world.dispenserTiles, p); !r) return r;
    if (auto it = world.jukeboxTiles.find(p); it != world.jukeboxTiles.end()) {
        // Copied because erasing the entry invalidates the iterator, while the record id is still
        // needed.
        const JukeboxTile jukebox = it->second;
        world.jukeboxTiles.erase(it);
        if (jukebox.present) {
            const ItemStack record = ItemStack::of(jukebox.recordId, 1);
            if (auto r = ejectRecordItem(world.entities, p, record, world.random); !r) return r;
        }
    }
    removeSign(world.signTiles, p);
    world.noteBlockTiles.erase(p);
    return kOk;
}

Result<void> dropHarvest(World& world, const ItemStack& held, BlockPos p, uint8_t id, uint8_t m) {
    ItemStack drop;
    if (id == kSnowLayer) {
        drop = ItemStack::of(item::kSnowball, 1);
    } else if (id == kLeaves && isShears(held)) {
        // Only the low two metadata bits go to the item: metadata 6 drops leaves with damage 2.
        drop = ItemStack::of(kLeaves, 1, m & 3);
    } else {
        drop = blockDrops(id, m, world.random);
    }
    if (drop.present) {
        if (auto r = dropBlockItem(world.entities, p, drop, world.random); !r) return r;
    }
    if (id != kCrops) return kOk;
    // Crops scatter up to three seeds, more the riper they were; all three draws come first.
    const std::array<int32_t, 3> draws{world.random.nextInt(15), world.random.nextInt(15), world.random.nextInt(15)};
    for (int32_t r : draws) {
        // With draws of 0 to 14, a seed drops when the draw is not above the metadata: 1 chance in
        // 15 at 0, 8 in 15 at 7.
        if (r > (m & 15)) continue;
        if (auto e = dropBlockItem(world.entities, p, ItemStack::of(item::kSeeds, 1), world.random); !e) return e;
    }
    return kOk;
}

Result<void> breakLocally(PlayerActions& a, BlockPos p, uint8_t id, uint8_t m) {
    // Screens close first, while the tile records they are matched against are still there.
    closeScreensOf(a, p);
    a.client.dig = {};
    auto harvested = breakBlockAsPlayer(a.world, a.player, p, id, m, a.stats);
    if (!harvested) return std::unexpected(harvested.error());
    return kOk;
}

} // namespace

Result<bool> breakBlockAsPlayer(World& world, PlayerEntity& player, BlockPos p, uint8_t id, uint8_t m, StatMap* stats) {
    // A copy, since the wear below may change the slot while the drops still depend on the tool
    // that did the digging. Whether it harvests is settled here too, before any wear.
    const ItemStack held = player.heldStack();
    const bool harvested = canHarvest(held, id);
    // The low metadata bit is the mark clickDugBlock sets with flint and steel.
    const bool ignites = id == kTnt && (m & 1) != 0;
    // The cell becomes air before records spill and items drop; id and m come from the caller
    // because they can no longer be read from the world afterwards.
    if (auto r = setBlockAndMetadata(world, p, kAir, 0); !r) return std::unexpected(r.error());
    if (ignites) {
        world.pendingTnt.push_back({p, kIgnitedTntFuse});
        playSound(world, "random.fuse", {p.x + 0.5, p.y + 0.5, p.z + 0.5}, 1.0f, 1.0f);
    }
    if (auto r = removeTiles(world, p); !r) return std::unexpected(r.error());
    // Wear is charged even when the block yields nothing.
    if (held.present && held.isItem) damageHeldItem(player, toolWear(held, id), stats);
    if (!harvested) return false;
    if (stats != nullptr && blockHasMineStat({id, false})) {
        incrementStat(*stats, StatKey::mined(static_cast<uint8_t>(statItemRef({id, false}).id)), 1);
    }
    // Lit TNT counts as mined but drops no item, since it has been queued as pending TNT instead.
    if (ignites) return true;
    if (auto r = dropHarvest(world, held, p, id, m); !r) return std::unexpected(r.error());
    return true;
}

int32_t meleeDamage(const ItemStack& held) {
    const auto tool = toolOf(held);
    if (!tool) return 1;
    // The enumerator values serve as indices, so ToolKind and ToolMaterial must keep the order of
    // the table's rows and columns. An iron pickaxe reads row 2, column 2: 4.
    return kMeleeDamage[static_cast<size_t>(tool->kind)][static_cast<size_t>(tool->material)];
}

bool canHarvest(const ItemStack& held, uint8_t id) {
    if (!needsTool(blockInfo(id).material)) return true;
    // Among blocks that need a tool, shears harvest just the web; their other uses, leaves and
    // wool, affect speed and drops elsewhere.
    if (isShears(held)) return id == kWeb;
    const auto tool = toolOf(held);
    if (!tool) return false;
    switch (tool->kind) {
    case ToolKind::Shovel: return id == kSnowLayer || id == kSnowBlock;
    case ToolKind::Pickaxe: return pickaxeHarvests(tool->material, id);
    case ToolKind::Sword:
    case ToolKind::Axe:
    case ToolKind::Hoe: return false;
    }
    return false;
}

float digSpeed(const ItemStack& held, uint8_t id) {
    if (isShears(held)) {
        if (id == kLeaves || id == kWeb) return kShearsOnLeavesSpeed;
        if (id == kWool) return kShearsOnWoolSpeed;
        return 1;
    }
    const auto tool = toolOf(held);
    if (!tool) return 1;
    // A sword digs every block at 1.5, so it never consults the block lists.
    if (tool->kind == ToolKind::Sword) return kSwordDigSpeed;
    return suits(tool->kind, id) ? kMaterialDigSpeed[static_cast<size_t>(tool->material)] : 1;
}

float digProgressPerTick(World& world, const PlayerEntity& player, uint8_t id) {
    // The result is the share of the block dug in one tick, and the dig ends when the sum reaches
    // 1. At hardness 1.5 and speed 6, on dry ground, that is 6 / 1.5 / 30 = 0.133, so 8 ticks.
    const float hardness = blockInfo(id).hardness;
    if (hardness < 0) return 0;
    if (hardness == 0) return 1; // breaks at once
    const ItemStack& held = player.heldStack();
    // Without the right tool, neither tool speed, water nor being airborne counts: hardness 1.5
    // gives 0.0067, about 150 ticks.
    if (!canHarvest(held, id)) return 1.0f / hardness / 100.0f;
    const Vec3 eye = eyePoint(player);
    // The two penalties multiply: eyes under water and feet off the ground leave 0.2 / 5 = 0.04 of
    // the speed.
    float base = isPointInLiquid(world, Material::Water, eye.x, eye.y, eye.z) ? kWaterDigFactor : 1.0f;
    if (!player.base.onGround) base /= kAirborneDigDivisor;
    return digSpeed(held, id) * base / hardness / 30.0f;
}

int32_t toolWear(const ItemStack& held, uint8_t id) {
    // Cutting wool is faster with shears but costs them nothing.
    if (isShears(held)) return id == kLeaves || id == kWeb ? 1 : 0;
    const auto tool = toolOf(held);
    if (!tool) return 0;
    switch (tool->kind) {
    case ToolKind::Sword: return 2;
    case ToolKind::Hoe: return 0;
    case ToolKind::Shovel:
    case ToolKind::Pickaxe:
    case ToolKind::Axe: return 1;
    }
    return 0;
}

Result<void> swingArm(PlayerActions& a) {
    a.player.swingProgress = -1;
    a.player.swinging = true;
    return send(a, [](ServerLink& l) { return l.sendSwing(); });
}

Result<void> attackOrDig(PlayerActions& a) {
    // Such a click is dropped whole, without even an arm swing.
    if (a.client.freeCamera.on || a.client.clickCooldown != 0) return kOk;
    if (auto r = swingArm(a); !r) return r;
    if (const auto target = pickTarget(a.world, a.player, a.otherPlayers)) return hitEntity(a, *target);
    const BlockHit hit = pickBlock(a.world, a.player);
    if (!hit.present) {
        // This cooldown also holds back continueDigging, so a miss delays digging as well.
        a.client.clickCooldown = kAirClickCooldown;
        return kOk;
    }
    // While a dig is active, further clicks do not reach clickBlock, so a door or lever is not
    // triggered again in the middle of it.
    if (hit.pos.y > kWorldHeight - 1 || a.client.dig.active) return kOk;
    auto clicked = clickBlock(a.world, a.player, hit.pos, blockIdAt(a.world, hit.pos));
    if (!clicked) return std::unexpected(clicked.error());
    // Queued world effects are drained only when the block reacted.
    return *clicked ? drainWorldEffects(a.world) : kOk;
}

Result<void> clickDugBlock(World& world, const PlayerEntity& player, BlockPos pos, uint8_t face) {
    if (!inHeightRange(pos.y)) return kOk;
    // Faces 0 to 5 name a neighbouring cell; for any other value the fire check is skipped, but
    // the block itself is still handled.
    if (face <= 5) {
        // The fizz's draws are made whether or not a sound is played.
        const BlockPos fire = faceNeighbor(pos, face);
        if (inHeightRange(fire.y) && blockIdAt(world, fire) == kFire) {
            // The difference lies between -1 and 1, so the pitch falls between 1.8 and 3.4.
            const float a = world.random.nextFloat(), b = world.random.nextFloat();
            if (world.soundHook.present())
                world.soundHook.playSound("random.fizz", blockCentre(fire), 0.5f, 2.6f + (a - b) * 0.8f);
            if (auto r = setBlockAndMetadata(world, fire, kAir, 0); !r) return r;
        }
    }
    Chunk* chunk = chunkAt(world, pos);
    // Nothing is loaded at this position, so there is no block to react.
    if (chunk == nullptr) return kOk;
    const int index = blockIndexOf(pos);
    const uint8_t id = chunk->blockAt(index);
    const ItemStack& held = player.heldStack();
    if (id == kTnt && held.present && held.isItem && held.id == item::kFlintAndSteel) {
        // Marked, not changed: breaking it later primes it.
        setNibble(chunk->metadata, index, static_cast<uint8_t>(chunk->metadataAt(index) | 1));
        // The nibble is written directly, not through setBlockAndMetadata, so the chunk has to be
        // marked by hand.
        chunk->markModified();
    } else if (id == kNoteBlock) {
        playNoteBlock(world, pos);
    }
    return kOk;
}

Result<void> continueDigging(PlayerActions& a) {
    if (a.client.clickCooldown > 0) return kOk;
    const BlockHit hit = pickBlock(a.world, a.player);
    DigState& dig = a.client.dig;
    if (!hit.present) {
        // Looking away from every block loses all progress.
        dig = {};
        return kOk;
    }
    // A different cell, or no active dig, starts again from zero. The start is reported to the
    // server or, without a link, acted on locally, and the first step of progress follows in the
    // same call.
    if (!dig.active || dig.x != hit.pos.x || dig.y != hit.pos.y || dig.z != hit.pos.z) {
        dig = {hit.pos.x, hit.pos.y, hit.pos.z, 0, 0, true};
        if (a.link != nullptr) {
            if (auto r = send(a, [&](ServerLink& l) { return l.sendDigging(DigStatus::Started, hit.pos, hit.face); });
                !r)
                return r;
        } else if (auto r = clickDugBlock(a.world, a.player, hit.pos, hit.face); !r) {
            return r;
        }
    }
    // Read after the click above, which may have changed the world.
    const uint8_t id = blockIdAt(a.world, hit.pos);
    const float step = digProgressPerTick(a.world, a.player, id);
    if (!(step > 0)) return kOk; // unbreakable, or not a number
    // Blocks that break in a single step skip the digging sound and the particles.
    if (step >= 1) return finishBreakingBlock(a, hit.pos, id);
    dig.progress += step;
    // The count starts at 0, so the sound plays on the first tick, then on ticks 4, 8 and so on.
    if (dig.ticks % kDigSoundEvery == 0 && id != 0) {
        const bool metal = blockInfo(id).stepSound == StepSound::Metal;
        const Vec3 centre{hit.pos.x + 0.5, hit.pos.y + 0.5, hit.pos.z + 0.5};
        playSound(a.world, stepSoundOf(blockInfo(id).stepSound).name, centre, 0.25f, metal ? 0.75f : 0.5f);
    }
    ++dig.ticks;
    if (a.digParticle) {
        if (auto r = a.digParticle(hit, id); !r) return r;
    }
    if (dig.progress >= 1) return finishBreakingBlock(a, hit.pos, id);
    return kOk;
}

Result<void> finishBreakingBlock(PlayerActions& a, BlockPos p, uint8_t id) {
    World& world = a.world;
    // Has to be read before breakLocally turns the cell into air.
    const uint8_t m = blockMetadataAt(world, p);
    // The event carries both values in one number, the id in the low 8 bits: id 17 with metadata 2
    // gives 17 + 512 = 529.
    worldEvent(world, kEventBlockBroken, p, id + 256 * m);
    if (a.link == nullptr) return breakLocally(a, p, id, m);
    if (auto r = send(a, [&](ServerLink& l) { return l.sendDigging(DigStatus::Finished, p, kTopFace); }); !r) return r;
    // Clearing the state makes the next tick start a fresh dig, even on the same cell.
    a.client.dig = {};
    const ItemStack& held = a.player.heldStack();
    // The same wear rule as in breakBlockAsPlayer, which this path does not call.
    if (held.present && held.isItem) damageHeldItem(a.player, toolWear(held, id), a.stats);
    return kOk;
}

} // namespace quarrow
