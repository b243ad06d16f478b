/*
 * Carries out the use of the held stack on the world. useHeldItem picks an action from the item,
 * and the action checks its target before the first change, then sets blocks or adds an entity.
 * Most actions end in finishUse or tookOne, which count the use and take the item. Handled::No
 * means that the action did not apply, Handled::Yes that the click is used up, and an error comes
 * from a failed world change. Random draws share world.random, so their number and order affect
 * later results.
 */
#include "core/player/item_on_block.h"

#include <cmath>

#include "core/blocks/block_update.h"
#include "core/blocks/placement.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/paintings.h"
#include "core/entity/world_effects.h"
#include "core/gen/sapling.h"
#include "core/player/held_item.h"
#include "core/player/player.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

using namespace block;

constexpr int kGrassTries = 128;
constexpr int kTriesPerStep = 16; // try t walks t / 16 steps
constexpr uint8_t kRipeCrops = 7;
constexpr int32_t kDoorTopMargin = 2; // a door needs two blocks above the clicked one
constexpr uint8_t kUpperHalf = 8;
constexpr double kMinecartDrop = 0.35; // a placed cart sits this far below the rail's middle

// Beds and doors: facing (xor 2, and 3) to the neighbour it points at.
constexpr int kFacingDx[4] = {0, 1, 0, -1};
constexpr int kFacingDz[4] = {-1, 0, 1, 0};
// Facing 0 becomes index 2 and points to z + 1, facing 1 becomes index 3 and points to x - 1,
// facing 2 points to z - 1 and facing 3 to x + 1.
BlockPos facingNeighbor(BlockPos p, int facing) {
    const int i = (facing ^ 2) & 3;
    return p.offset(kFacingDx[i], 0, kFacingDz[i]);
}

UseResult fail(Error e) { return std::unexpected(e); }

void countUse(PlayerActions& a, ItemRef item) {
    if (a.stats != nullptr) countItemUse(*a.stats, item);
}

// Buckets turn into another bucket instead of losing one.
enum class TakeOne : bool { No, Yes };

// The shared tail of a use: its statistic, one item fewer, the queued side effects.
UseResult finishUse(PlayerActions& a, ItemRef item, TakeOne take = TakeOne::Yes) {
    // The item is passed in rather than read from the hand, since the bucket uses have already
    // replaced the held stack when they get here.
    countUse(a, item);
    if (take == TakeOne::Yes) consumeHeldItem(a.player);
    if (auto r = drainWorldEffects(a.world); !r) return fail(r.error());
    return Handled::Yes;
}

// What an entity made from the item leaves: its statistic and one item fewer.
UseResult tookOne(PlayerActions& a, ItemRef item) {
    countUse(a, item);
    consumeHeldItem(a.player);
    return Handled::Yes;
}

bool loadedInWorld(World& world, BlockPos p) { return chunkAt(world, p) != nullptr; }

// Air above the block, where the top of the world counts as free.
bool freeAbove(World& world, BlockPos p) { return p.y >= kWorldHeight - 1 || blockIdAt(world, above(p)) == kAir; }

Vec3 centreOf(BlockPos p) { return {p.x + 0.5, p.y + 0.5, p.z + 0.5}; }

BlockHit longRay(PlayerActions& a, RayLiquids liquids) {
    // Traces a ray of its own from the eye over kBucketReach. Buckets and boats go by this hit and
    // not by the one given to useHeldItem, because they choose whether liquids stop the ray.
    return rayTraceBlocks(a.world, eyePoint(a.player), lookDirection(a.player), kBucketReach, RayBlocks::Visible,
                          liquids);
}

UseResult fillBucket(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (blockMetadataAt(world, hit.pos) != 0) return Handled::No; // only a source fills it
    uint16_t filled = 0;
    switch (blockInfo(blockIdAt(world, hit.pos)).material) {
    case Material::Water: filled = item::kWaterBucket; break;
    case Material::Lava: filled = item::kLavaBucket; break;
    default: return Handled::No;
    }
    // The source is removed before the hand changes, so a failed block change leaves the empty
    // bucket held.
    if (auto r = setBlockAndMetadata(world, hit.pos, kAir, 0); !r) return fail(r.error());
    replaceHeldItem(a.player, ItemStack::of(filled, 1));
    return finishUse(a, {item::kBucket, true}, TakeOne::No);
}

// A bucket is only poured where its content can land: a target outside the
// world or in a chunk not held would empty it into nothing.
UseResult pourBucket(PlayerActions& a, const BlockHit& hit, BucketContent content) {
    World& world = a.world;
    const BlockPos target = faceNeighbor(hit.pos, hit.face);
    if (!loadedInWorld(world, target)) return Handled::No;
    const uint8_t there = blockIdAt(world, target);
    // A block whose material is not solid gives way to the liquid; a solid one refuses the pour
    // and the bucket stays full.
    if (there != kAir && isSolidMaterial(blockInfo(there).material)) return Handled::No;
    const bool water = content == BucketContent::Water;
    // Outside the overworld water sets no block: the fizz is played and its position queued, and
    // the bucket still comes back empty. Lava is placed in every dimension.
    if (water && world.dimension != Dimension::Overworld) {
        // Two separate initialisers fix the order of the draws, which inside one expression would
        // be up to the compiler. Draws of 0.75 and 0.25 give a pitch of 2.6 + 0.5 * 0.8 = 3.0.
        const float f1 = world.random.nextFloat(), f2 = world.random.nextFloat();
        playSound(world, "random.fizz", centreOf(target), 0.5f, 2.6f + (f1 - f2) * 0.8f);
        world.useFizzPositions.push_back(target);
    } else if (auto r = setBlockAndMetadata(world, target, water ? kFlowingWater : kFlowingLava, 0); !r) {
        return fail(r.error());
    }
    const ItemRef poured{water ? item::kWaterBucket : item::kLavaBucket, true};
    replaceHeldItem(a.player, ItemStack::of(item::kBucket, 1));
    return finishUse(a, poured, TakeOne::No);
}

// One try of bone meal on grass: a walk of steps over grass that ends in air.
bool walkOverGrass(World& world, BlockPos& p, int steps, GrassWalkStop rule) {
    GameRandom& random = world.random;
    for (int s = 0; s < steps; ++s) {
        const int32_t a = random.nextInt(3), b = random.nextInt(3), c = random.nextInt(3), d = random.nextInt(3);
        // Sideways each step moves -1, 0 or 1. The height changes only when c is 2 and b is not 1:
        // b = 0 gives -2 / 2 = -1, whereas c = 1 gives -1 / 2, which integer division cuts to 0.
        p = p.offset(a - 1, ((b - 1) * c) / 2, d - 1);
        const BlockPos ground = below(p);
        if (!loadedInWorld(world, ground) || blockIdAt(world, ground) != kGrass) return false;
        if (stopsGrassWalk(blockIdAt(world, p), rule)) return false;
    }
    return true;
}

Result<void> growGrassAround(World& world, BlockPos clicked, GrassWalkStop rule) {
    GameRandom& random = world.random;
    for (int t = 0; t < kGrassTries; ++t) {
        BlockPos p = above(clicked);
        // Tries 0 to 15 walk no step and test the block right above the clicked one; try 127 walks
        // 7. The walk moves p, so p is its end here. The air test is still needed, since the rule
        // lets some blocks pass that are not air, and a walk of no steps checks nothing.
        if (!walkOverGrass(world, p, t / kTriesPerStep, rule) || blockIdAt(world, p) != kAir) continue;
        uint8_t plant = kTallGrass;
        uint8_t meta = 1; // the grass kind of tall grass
        // One plant in ten is a flower, and two flowers in three are dandelions. The second draw
        // is made only for a flower, so the sequence of random numbers depends on the first.
        if (random.nextInt(10) == 0) {
            plant = random.nextInt(3) != 0 ? kDandelion : kRose;
            meta = 0;
        }
        if (auto r = setBlockAndMetadata(world, p, plant, meta); !r) return r;
    }
    return kOk;
}

int countOpaque(World& world, BlockPos column) {
    // Adds two truth values, giving 0 to 2 for the two blocks above the column. The column is at
    // floor level, so these are the blocks beside the door's lower and upper half.
    return isOpaqueCube(blockIdAt(world, above(column))) + isOpaqueCube(blockIdAt(world, column.offset(0, 2, 0)));
}

bool holdsDoor(World& world, BlockPos column, uint8_t door) {
    return blockIdAt(world, above(column)) == door || blockIdAt(world, column.offset(0, 2, 0)) == door;
}

// A door hinges away from the side with more wall, or away from a door of
// its kind beside it so that the two open as a pair.
uint8_t doorMetadata(World& world, BlockPos clicked, int f, uint8_t door) {
    const int i = (f ^ 2) & 3;
    const BlockPos sideA = clicked.offset(-kFacingDx[i], 0, -kFacingDz[i]);
    const BlockPos sideB = clicked.offset(kFacingDx[i], 0, kFacingDz[i]);
    const bool doorA = holdsDoor(world, sideA, door);
    const bool noDoorB = !holdsDoor(world, sideB, door);
    // Either reason is enough. With f = 0 side A lies at z - 1 and side B at z + 1; one opaque
    // block at B and none at A meets the second test even without a door nearby. Equal walls and
    // no door at A leave the plain facing.
    if ((doorA && noDoorB) || countOpaque(world, sideA) < countOpaque(world, sideB)) {
        // Turns the facing back by one and sets bit 4. For f = 0, -1 & 3 is 3 and the result is 7.
        return static_cast<uint8_t>(((f - 1) & 3) | 4);
    }
    return static_cast<uint8_t>(f & 3);
}

float degreesMod360(float yaw) {
    float r = std::fmod(yaw, 360.0f);
    // fmod keeps the sign, so -90 stays -90 and becomes 270 here. The second fmod is for tiny
    // negative angles, where adding 360 rounds to exactly 360 and has to become 0.
    if (r < 0) r = std::fmod(r + 360.0f, 360.0f);
    return r;
}

} // namespace

bool stopsGrassWalk(uint8_t id, GrassWalkStop rule) {
    if (rule == GrassWalkStop::NormalCube) return isNormalCube(id);
    // Both tests must hold: a cube-shaped block of a material that is not solid lets the walk go
    // on.
    return isSolidMaterial(blockInfo(id).material) && blockInfo(id).renderType == RenderType::Cube;
}

uint8_t signFacingFromYaw(float yaw) {
    // Splits the circle into 16 parts, rounded to the nearest. Yaw 0 gives 8.5, floored to 8; yaw
    // 180 gives 16.5, and the mask wraps 16 to 0.
    return static_cast<uint8_t>(floorToInt<int64_t>((yaw + 180.0f) * 16.0f / 360.0f + 0.5f) & 15);
}

uint8_t bedFacingFromYaw(float yaw) {
    // The value is floored, not cut towards zero, so that negative angles land in the right
    // quarter: yaw -90 gives -0.5, floored to -1, and the mask makes it 3. Yaw 90 gives 1.
    return static_cast<uint8_t>(floorToInt<int64_t>(yaw * 4.0f / 360.0f + 0.5f) & 3);
}

// The result runs from 1 to 5 and is not masked here; doorMetadata does that. Yaw 0 gives 1.5,
// floored to 1, and yaw 350 gives about 5.4, floored to 5, which is 1 again after the mask.
int doorFacingFromYaw(float yaw) { return floorToInt<int32_t>((degreesMod360(yaw) + 180.0f) * 4.0f / 360.0f - 0.5f); }

Result<void> mergeSlabs(World& world, BlockPos p) {
    if (blockIdAt(world, p) != kSlab || blockIdAt(world, below(p)) != kSlab) return kOk;
    // Kept before the upper slab is cleared, because its metadata goes with it and the double slab
    // below needs it. Slabs of different kinds stay apart.
    const uint8_t kind = blockMetadataAt(world, p);
    if (blockMetadataAt(world, below(p)) != kind) return kOk;
    if (auto r = setBlockAndMetadata(world, p, kAir, 0); !r) return r;
    return setBlockAndMetadata(world, below(p), kDoubleSlab, kind);
}

UseResult useBucket(PlayerActions& a) {
    const ItemStack held = a.player.heldStack();
    const auto content = itemInfo(held.id).bucketContent;
    if (!held.present || !held.isItem || !content) return Handled::No;
    const BlockHit hit =
        longRay(a, *content == BucketContent::Empty ? RayLiquids::HitSources : RayLiquids::PassThrough);
    if (!hit.present) return Handled::No;
    switch (*content) {
    case BucketContent::Empty: return fillBucket(a, hit);
    case BucketContent::Milk:
        // Milk leaves the block alone, yet the ray must still have hit something for the bucket to
        // be emptied.
        replaceHeldItem(a.player, ItemStack::of(item::kBucket, 1));
        return finishUse(a, {item::kMilkBucket, true}, TakeOne::No);
    case BucketContent::Water:
    case BucketContent::Lava: return pourBucket(a, hit, *content);
    }
    return Handled::No;
}

UseResult useBonemeal(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (!hit.present || !loadedInWorld(world, hit.pos)) return Handled::No;
    Result<void> grown = kOk;
    switch (blockIdAt(world, hit.pos)) {
    case kGrass: grown = growGrassAround(world, hit.pos, a.grassWalkStop); break;
    case kCrops: grown = setBlockMetadata(world, hit.pos, kRipeCrops); break;
    case kSapling: grown = growSapling(world, hit.pos); break;
    default: return Handled::No;
    }
    // Success means only that no change failed. On grass the bone meal is spent even when none of
    // the tries found room for a plant.
    if (!grown) return fail(grown.error());
    return finishUse(a, {item::kDye, true});
}

// Crops above the world's top would take the seeds and grow nowhere.
UseResult plantSeeds(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    // Face 1 is the top of the block. A click on a side of the farmland plants nothing, even with
    // air above it.
    if (!hit.present || hit.face != 1 || blockIdAt(world, hit.pos) != kFarmland) return Handled::No;
    const BlockPos crops = above(hit.pos);
    if (!inHeightRange(crops.y) || blockIdAt(world, crops) != kAir) return Handled::No;
    if (auto r = setBlockAndMetadata(world, crops, kCrops, 0); !r) return fail(r.error());
    return finishUse(a, {item::kSeeds, true});
}

UseResult useFlintAndSteel(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (!hit.present) return Handled::No;
    const BlockPos target = blockIdAt(world, hit.pos) == kSnowLayer ? hit.pos : faceNeighbor(hit.pos, hit.face);
    if (target.y > kWorldHeight - 1) return Handled::No;
    if (blockIdAt(world, target) == kAir) {
        const float pitch = world.random.nextFloat() * 0.4f + 0.8f;
        playSound(world, "fire.ignite", centreOf(target), 1.0f, pitch);
        if (auto r = setBlockAndMetadata(world, target, kFire, 0); !r) return fail(r.error());
        if (auto r = drainWorldEffects(world); !r) return fail(r.error());
    }
    // Outside the air test, so a click on an occupied target lights nothing but still wears the
    // tool by 1. A failed block change returns earlier and costs no wear.
    damageHeldItem(a.player, 1, a.stats);
    return Handled::Yes;
}

UseResult tillWithHoe(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (!hit.present || !loadedInWorld(world, hit.pos)) return Handled::No;
    const uint8_t id = blockIdAt(world, hit.pos);
    // Dirt can be tilled from any face and with anything on top, while grass refuses its bottom
    // face and needs free space above.
    const bool tills = id == kDirt || (id == kGrass && hit.face != 0 && freeAbove(world, hit.pos));
    if (!tills) return Handled::No;
    const ItemRef hoe = a.player.heldStack().ref();
    playSound(world, "step.gravel", centreOf(hit.pos), 1.0f, 0.8f);
    if (auto r = setBlockAndMetadata(world, hit.pos, kFarmland, 0); !r) return fail(r.error());
    countUse(a, hoe);
    damageHeldItem(a.player, 1, a.stats);
    if (auto r = drainWorldEffects(world); !r) return fail(r.error());
    return Handled::Yes;
}

UseResult placePainting(PlayerActions& a, const BlockHit& hit) {
    if (!hit.present) return Handled::No;
    // The call further down with the world as its first argument is another overload, which puts
    // up the painting itself; this function chooses the direction and takes the item.
    const auto direction = paintingDirectionOfFace(hit.face);
    if (!direction) return Handled::No;
    // A wall without room takes the click and leaves the painting in hand.
    if (!placePainting(a.world, hit.pos, *direction, a.world.random)) return Handled::Yes;
    return tookOne(a, {item::kPainting, true});
}

UseResult placeSign(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (!hit.present || hit.face == 0 || !isSolidMaterial(blockInfo(blockIdAt(world, hit.pos)).material)) {
        return Handled::No;
    }
    const BlockPos target = faceNeighbor(hit.pos, hit.face);
    if (target.y > kWorldHeight - 1 || !blockInfo(blockIdAt(world, target)).replaceable) return Handled::No;
    const bool standing = hit.face == 1;
    // A post keeps one of 16 directions taken from the player's yaw, a wall sign the number of the
    // clicked face.
    const uint8_t meta = standing ? signFacingFromYaw(a.player.yaw) : hit.face;
    if (auto r = setBlockAndMetadata(world, target, standing ? kSignPost : kWallSign, meta); !r) {
        return fail(r.error());
    }
    signAt(world, target);
    auto done = finishUse(a, {item::kSign, true});
    if (!done) return done;
    // Set last, so the editor does not open when placing the sign or finishing the use has failed.
    a.client.signEditor = SignEditor{target, 0, 0};
    return Handled::Yes;
}

UseResult placeBoat(PlayerActions& a) {
    World& world = a.world;
    const BlockHit hit = longRay(a, RayLiquids::HitSources);
    if (!hit.present) return Handled::No;
    const bool onSnow = blockIdAt(world, hit.pos) == kSnowLayer;
    // On a snow layer the boat starts at the bottom of the layer's own block, otherwise one block
    // higher, on top of what was hit.
    const Vec3 at{hit.pos.x + 0.5, hit.pos.y + (onSnow ? 0.0 : 1.0), hit.pos.z + 0.5};
    BoatEntity boat;
    boat.base = newEntityBase(at, kBoatWidth, kBoatHeight);
    boat.base.entityId = world.entities.takeEntityId();
    // push_back stores a copy, so the position and the entity id must be filled in before it.
    world.entities.boats.push_back(boat);
    return tookOne(a, {item::kBoat, true});
}

// A foot above the world's top is no place for a bed: it would take the item and set nothing.
UseResult placeBed(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (!hit.present || hit.face != 1) return Handled::No;
    const uint8_t f = bedFacingFromYaw(a.player.yaw);
    const BlockPos foot = above(hit.pos);
    // The head lies one block from the foot in the facing direction: yaw 0 gives facing 0 and a
    // head at z + 1. Both halves need a replaceable block and an opaque cube beneath.
    const BlockPos head = facingNeighbor(foot, f);
    if (!inHeightRange(foot.y)) return Handled::No;
    const bool room = blockInfo(blockIdAt(world, foot)).replaceable && blockInfo(blockIdAt(world, head)).replaceable &&
                      isOpaqueCube(blockIdAt(world, below(foot))) && isOpaqueCube(blockIdAt(world, below(head)));
    if (!room) return Handled::No;
    if (auto r = setBlockAndMetadata(world, foot, kBed, f); !r) return fail(r.error());
    // Bit 8 marks the head half here, as it marks the upper half of a door: facing 3 is stored as
    // 11.
    if (auto r = setBlockAndMetadata(world, head, kBed, f | kUpperHalf); !r) return fail(r.error());
    return finishUse(a, {item::kBed, true});
}

UseResult insertRecord(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    if (!hit.present || !loadedInWorld(world, hit.pos)) return Handled::No;
    // Metadata 0 means that no record is inside. The change to 1 below makes a second record be
    // refused, so it cannot overwrite the first.
    if (blockIdAt(world, hit.pos) != kJukebox || blockMetadataAt(world, hit.pos) != 0) return Handled::No;
    const uint16_t record = a.player.heldStack().id;
    JukeboxTile& jukebox = jukeboxAt(world, hit.pos);
    jukebox.recordId = record;
    jukebox.present = true;
    if (auto r = setBlockMetadata(world, hit.pos, 1); !r) return fail(r.error());
    worldEvent(world, kEventRecord, hit.pos, record);
    return finishUse(a, {record, true});
}

UseResult placeMinecart(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    const ItemStack held = a.player.heldStack();
    const auto kind = itemInfo(held.id).minecartKind;
    if (!hit.present || !kind) return Handled::No;
    const uint8_t rail = blockIdAt(world, hit.pos);
    if (rail != kPoweredRail && rail != kDetectorRail && rail != kRail) return Handled::No;
    MinecartEntity cart;
    // The height comes to 0.5 - 0.35 = 0.15 above the bottom of the rail's block, centred on x and
    // z.
    cart.base = newEntityBase({hit.pos.x + 0.5, hit.pos.y + 0.5 - kMinecartDrop, hit.pos.z + 0.5}, kMinecartWidth,
                              kMinecartHeight);
    cart.kind = *kind;
    cart.base.entityId = world.entities.takeEntityId();
    world.entities.minecarts.push_back(cart);
    return tookOne(a, held.ref());
}

UseResult placeHeldBlock(PlayerActions& a, const BlockHit& hit, uint8_t id) {
    World& world = a.world;
    if (!hit.present) return Handled::No;
    const ItemStack held = a.player.heldStack();
    const bool intoSnow = blockIdAt(world, hit.pos) == kSnowLayer;
    // A snow layer is replaced where it lies, with side 0 passed on instead of the clicked face;
    // other blocks get the new one against that face.
    const BlockPos target = intoSnow ? hit.pos : faceNeighbor(hit.pos, hit.face);
    const uint8_t side = intoSnow ? 0 : hit.face;
    if (target.y > kWorldHeight - 1) return Handled::No;
    const auto placed =
        placeBlock(world, target, id, side, static_cast<uint8_t>(held.damage & 15), a.player.base.pos, a.player.yaw);
    if (!placed) return fail(placed.error());
    if (*placed == Placed::No) return Handled::No;
    const StepSound step = blockInfo(id).stepSound;
    playSound(world, stepSoundOf(step).name, centreOf(target), 1.0f, step == StepSound::Metal ? 1.2f : 0.8f);
    // Runs once the block is in place, since it compares the slab at target with the one below.
    // After a merge target is air again and the lower block is the double slab.
    if (auto r = mergeSlabs(world, target); !r) return fail(r.error());
    // Counts the held item and not id, as the two differ when an item places a block of another
    // id.
    return finishUse(a, held.ref());
}

UseResult placeDoor(PlayerActions& a, const BlockHit& hit) {
    World& world = a.world;
    const ItemStack held = a.player.heldStack();
    uint8_t door = 0;
    if (held.id == item::kWoodDoor) door = kWoodDoor;
    if (held.id == item::kIronDoor) door = kIronDoor;
    // This is also where items without a use on blocks end: door stays 0, which equals kAir. The
    // height limit keeps the upper half at kWorldHeight - 1 or below.
    if (door == kAir || !hit.present || hit.face != 1 || hit.pos.y > kWorldHeight - 1 - kDoorTopMargin) {
        return Handled::No;
    }
    const BlockPos lower = above(hit.pos), upper = above(lower);
    if (!isOpaqueCube(blockIdAt(world, hit.pos)) || !blockInfo(blockIdAt(world, lower)).replaceable ||
        !blockInfo(blockIdAt(world, upper)).replaceable) {
        return Handled::No;
    }
    const uint8_t m = doorMetadata(world, hit.pos, doorFacingFromYaw(a.player.yaw), door);
    if (auto r = setBlockAndMetadata(world, lower, door, m); !r) return fail(r.error());
    // m is at most 7, so adding 8 only sets that bit: 7 becomes 15. Both halves carry the same
    // lower bits.
    if (auto r = setBlockAndMetadata(world, upper, door, m + kUpperHalf); !r) return fail(r.error());
    return finishUse(a, held.ref());
}

UseResult useHeldItem(PlayerActions& a, const BlockHit& hit) {
    const ItemStack held = a.player.heldStack();
    if (!held.present) return Handled::No;
    // Comes before the item table is read, so the lookups below work with ids the game knows.
    if (!isKnownItemId(held.id)) return Handled::No; // a stack of an id the game does not know places nothing
    if (!held.isItem) return placeHeldBlock(a, hit, static_cast<uint8_t>(held.id));
    const ItemInfo& info = itemInfo(held.id);
    if (info.bucketContent) return useBucket(a);
    if (held.id == item::kDye && held.damage == 15) {
        auto r = useBonemeal(a, hit);
        // An error or a handled click ends here. Bone meal that found nothing to grow goes on
        // through the checks below.
        if (!r || *r == Handled::Yes) return r;
    }
    if (held.id == item::kSeeds) return plantSeeds(a, hit);
    if (held.id == item::kFlintAndSteel) return useFlintAndSteel(a, hit);
    if (info.tool && info.tool->kind == ToolKind::Hoe) return tillWithHoe(a, hit);
    switch (held.id) {
    case item::kPainting: return placePainting(a, hit);
    case item::kSign: return placeSign(a, hit);
    case item::kBoat: return placeBoat(a);
    case item::kBed: return placeBed(a, hit);
    case item::kFishingRod: return Handled::No; // the rod casts with its hook, in the air or not
    default: break;
    }
    // From here the item's table entry decides instead of its id, so every record, minecart or
    // block-placing item shares one branch. The first property that is set wins.
    if (info.recordTitle) return insertRecord(a, hit);
    if (info.minecartKind) return placeMinecart(a, hit);
    if (info.placesBlock) return placeHeldBlock(a, hit, *info.placesBlock);
    return placeDoor(a, hit);
}

} // namespace quarrow
