/*
 * Tests how entities are saved with their chunk and loaded again. A store filled with every stored
 * kind is written to compounds, read into a new store and written once more, and the two sets of
 * bytes must agree. Further tests cover which chunk an entity belongs to, the index that speeds up
 * a save run, and the reader's answer to bad input: refuse one compound and go on, or accept it
 * with a substitute value. The small builders in the middle make valid compounds, so that each bad
 * case differs in one respect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/entity/chunk_entities.h"
#include "core/entity/entity_tags.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/saturate.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/tag.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

constexpr uint16_t kIronIngot = 265, kStick = 280, kPlanks = 5, kLog = 17;

// Comparing bytes makes key order and tag types count as well as values. The result is
// dereferenced at once, so the compound has to be one that serializes.
std::vector<uint8_t> bytesOf(const Compound& c) { return *serializeRoot(c); }

// One of every stored kind in chunk (0, 0), every field away from its default.
void fillStore(EntityStore& s) {
    // The fixed seed makes createMob choose the same random traits on each run.
    GameRandom random(7);
    for (size_t i = 0; i < kMobKindCount; ++i) {
        // The fourteen mobs stand half a block apart from x 1.5 to 8, which keeps them all inside
        // chunk (0, 0). Halves and quarters are exact in binary, so positions can be compared with
        // plain equality after loading.
        MobHandle m = createMob(static_cast<MobKind>(i), {1.5 + static_cast<double>(i) / 2, 64.25, 2.5}, random);
        m->base.motion = {0.1, -0.2, 0.3};
        m->base.onGround = true;
        m->yaw = 30.0f + static_cast<float>(i);
        m->pitch = 5;
        m->fallDistance = 1.5f;
        m->fireTicks = 7;
        m->air = 200;
        if (m.get_deleter().kind != MobKind::Slime) m->health = 3; // a slime's health follows its size
        m->hurtTime = 2;
        m->deathTime = 1;
        m->base.entityId = s.takeEntityId();
        s.mobs.push_back({std::move(m)});
    }
    // These indices rely on mobs being created in the order of MobKind. The casts are unchecked,
    // so if the enum is reordered, the indices have to follow or the writes go through the wrong
    // type.
    static_cast<PigMob&>(*s.mobs[0].mob).saddled = true;
    static_cast<SheepMob&>(*s.mobs[1].mob).fleeceColor = 5;
    auto& wolf = static_cast<WolfMob&>(*s.mobs[5].mob);
    wolf.angry = true;
    wolf.ownerName.assign("owner");
    static_cast<CreeperMob&>(*s.mobs[7].mob).powered = true;
    static_cast<PigZombieMob&>(*s.mobs[11].mob).anger = 400;

    ItemEntity ingot;
    ingot.base = newEntityBase({3.5, 65, 4.5}, 0.25, 0.25);
    // The step offset is added to y when the item is saved: 65 plus 0.125 is stored as 65.125. The
    // loaded item starts with an offset of 0, so a second write adds nothing and gives the same
    // bytes.
    ingot.base.stepOffset = 0.125;
    ingot.base.motion = {0.05, 0.1, -0.05};
    ingot.age = 100;
    ingot.health = 4;
    ingot.fireTicks = 3;
    ingot.stack = ItemStack::of(kIronIngot, 12);
    s.items.push_back(ingot);
    ItemEntity planks = ingot;
    // The second item differs from the first only in its stack, whose damage of 2 covers the field
    // the ingot leaves at its default.
    planks.stack = ItemStack::of(kPlanks, 3, 2);
    s.items.push_back(planks);

    ArrowEntity arrow;
    arrow.base = newEntityBase({6.5, 66, 6.5}, 0.5, 0.5);
    arrow.base.motion = {1, 0, 0};
    arrow.yaw = 45;
    arrow.pitch = -20;
    arrow.tile = {1, 2, 3};
    arrow.inTile = 4;
    arrow.inData = 5;
    arrow.shake = 6;
    arrow.inGround = true;
    arrow.fromPlayer = true;
    s.arrows.push_back(arrow);

    PaintingEntity painting;
    // Facing, tile and art together determine the painting's centre and box, so these are computed
    // here and not set by hand.
    paintingSetFacing(painting, {5, 66, 7}, 2, *findPaintingArt("Pointer"));
    painting.entityId = s.takeEntityId();
    s.paintings.push_back(painting);

    BoatEntity boat;
    boat.base = newEntityBase({8.5, 62.5, 8.5}, 1.5, 0.6);
    boat.base.motion = {0.2, 0, 0.1};
    boat.yaw = 90;
    boat.pitch = 3;
    boat.base.entityId = s.takeEntityId();
    s.boats.push_back(boat);

    // Each cart fills only the fields its kind uses: slots for the chest cart, at both ends of the
    // range, and fuel and push for the furnace cart.
    for (MinecartKind kind : {MinecartKind::Plain, MinecartKind::Chest, MinecartKind::Furnace}) {
        MinecartEntity cart;
        cart.base = newEntityBase({10.5, 64, 12.5}, 0.98, 0.7);
        cart.yaw = 180;
        cart.kind = kind;
        cart.base.entityId = s.takeEntityId();
        if (kind == MinecartKind::Chest) {
            cart.slots[0] = ItemStack::of(1, 64);
            cart.slots[26] = ItemStack::of(kStick, 3);
        }
        if (kind == MinecartKind::Furnace) {
            cart.fuel = 1200;
            cart.push = {0.5, 0, -0.25};
        }
        s.minecarts.push_back(cart);
    }
}

std::vector<Compound> written(const EntityStore& s, int32_t cx, int32_t cz) {
    std::vector<Tag> tags;
    // A helper that returns a value cannot use the ASSERT macros, so a failed write is recorded
    // here and the test goes on with whatever was written.
    EXPECT_TRUE(writeEntityListTag(s, cx, cz, tags));
    std::vector<Compound> out;
    // The compounds are copied out because the tags that own them end with this function.
    for (const Tag& t : tags) out.push_back(*t.as<Compound>());
    return out;
}

TEST(ChunkEntities, EveryKindRoundTripsWithItsFields) {
    EntityStore original;
    fillStore(original);
    const std::vector<Compound> first = written(original, 0, 0);
    // That is 14 mobs, two items, an arrow, a painting, a boat and three carts: 22 compounds.
    ASSERT_EQ(first.size(), kMobKindCount + 2 + 1 + 1 + 1 + 3);
    // Mobs are written first and the other kinds follow in this fixed order, so index
    // kMobKindCount is the first item.
    const char* order[] = {"Item", "Item", "Arrow", "Painting", "Boat", "Minecart", "Minecart", "Minecart"};
    for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(first[kMobKindCount + i].getString("id"), order[i]);

    EntityStore loaded;
    for (const Compound& c : first) {
        auto r = entityFromTag(loaded, c);
        // There are two separate questions here: whether the read succeeded at all, and whether
        // the compound became an entity or was skipped.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, EntityLoad::Loaded) << *c.getString("id");
    }
    // Written again, every compound is the same: each stored value was read.
    const std::vector<Compound> second = written(loaded, 0, 0);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(bytesOf(second[i]), bytesOf(first[i])) << *first[i].getString("id");

    for (size_t i = 0; i < kMobKindCount; ++i) {
        EXPECT_EQ(loaded.mobs[i].kind(), original.mobs[i].kind());
        EXPECT_EQ(loaded.mobs[i].mob->base.pos, original.mobs[i].mob->base.pos);
        // Ids are not saved. The new store hands them out from 1 in load order, and mobs come
        // first, so mob 0 gets 1.
        EXPECT_EQ(loaded.mobs[i].mob->base.entityId, i + 1); // a fresh id from the new store
    }
    const ItemEntity& ingot = loaded.items[0];
    EXPECT_EQ(ingot.base.pos, (Vec3{3.5, 65.125, 4.5})); // lifted by its step
    EXPECT_EQ(ingot.base.stepOffset, 0);
    // Previous and current position start out equal, so a loaded item does not seem to have moved
    // on its first tick.
    EXPECT_EQ(ingot.base.prevPos, ingot.base.pos);
    EXPECT_EQ(ingot.base.motion, original.items[0].base.motion);
    EXPECT_EQ(ingot.base.width, 0.25);
    EXPECT_EQ(ingot.stack, ItemStack::of(kIronIngot, 12));
    EXPECT_EQ(ingot.age, 100);
    EXPECT_EQ(ingot.health, 4);
    EXPECT_EQ(ingot.fireTicks, 3);
    EXPECT_EQ(ingot.pickupDelay, 10);
    EXPECT_EQ(ingot.base.entityId, 0u); // items and arrows take theirs at the end of the tick
    EXPECT_EQ(loaded.items[1].stack, ItemStack::of(kPlanks, 3, 2));

    const ArrowEntity& arrow = loaded.arrows[0];
    EXPECT_EQ(arrow.tile, (BlockPos{1, 2, 3}));
    EXPECT_EQ(arrow.inTile, 4);
    EXPECT_EQ(arrow.inData, 5);
    EXPECT_EQ(arrow.shake, 6);
    EXPECT_TRUE(arrow.inGround);
    EXPECT_TRUE(arrow.fromPlayer);
    // The previous angles take the loaded values as well. Starting from 0, the arrow would appear
    // to swing round to 45 degrees.
    EXPECT_EQ(arrow.prevYaw, 45.0f);
    EXPECT_EQ(arrow.prevPitch, -20.0f);
    EXPECT_EQ(arrow.base.entityId, 0u);

    const PaintingEntity& painting = loaded.paintings[0];
    // Position and box are rebuilt from the stored tile, direction and art, so this also checks
    // that the rebuilt values match those paintingSetFacing gave the original.
    EXPECT_EQ(painting.pos, original.paintings[0].pos);
    EXPECT_EQ(painting.box, original.paintings[0].box);
    EXPECT_EQ(painting.art, original.paintings[0].art);
    EXPECT_EQ(painting.stayCheckCounter, 0);

    EXPECT_EQ(loaded.boats[0].base.pos, original.boats[0].base.pos);
    EXPECT_EQ(loaded.boats[0].base.height, 0.6);
    EXPECT_EQ(loaded.boats[0].yaw, 90.0f);
    for (size_t i = 0; i < 3; ++i) {
        const MinecartEntity& cart = loaded.minecarts[i];
        EXPECT_EQ(cart.kind, original.minecarts[i].kind);
        EXPECT_EQ(cart.slots, original.minecarts[i].slots);
        EXPECT_EQ(cart.fuel, original.minecarts[i].fuel);
        EXPECT_EQ(cart.push, original.minecarts[i].push);
        EXPECT_EQ(cart.base.width, 0.98);
    }
    // Mobs, the painting, the boat and the three carts took ids 1 to 19 in load order.
    EXPECT_EQ(loaded.minecarts[2].base.entityId, 19u);
    EXPECT_EQ(loaded.nextEntityId, 20u);
}

TEST(ChunkEntities, WhatAChunkHolds) {
    EntityStore s;
    ItemEntity item;
    item.base = newEntityBase({-0.5, 64, 15.99}, 0.25, 0.25); // floor, then arithmetic shift: chunk -1
    s.items.push_back(item);
    // The store already holds its own copy of the first item, so moving this variable only affects
    // the second. Block 16 is the first one of chunk 1.
    item.base.pos = {16, 64, 0};
    s.items.push_back(item);
    BoatEntity dead;
    dead.base = newEntityBase({1, 64, 1}, 1.5, 0.6);
    dead.dead = true;
    s.boats.push_back(dead);
    ArrowEntity deadArrow;
    deadArrow.base.pos = {1, 64, 1};
    deadArrow.dead = true;
    s.arrows.push_back(deadArrow);
    MinecartEntity deadCart;
    deadCart.base.pos = {1, 64, 1};
    deadCart.dead = true;
    s.minecarts.push_back(deadCart);
    PaintingEntity painting; // its wall block is in chunk (0, 0), its centre at z -0.0625
    // Direction 0 puts the centre at 0 + 0.5 - 0.5625 = -0.0625 on z, which floors to -1 and so to
    // chunk -1. The chunk is chosen by the centre, not by the wall block.
    paintingSetFacing(painting, {0, 70, 0}, 0, *findPaintingArt("Pool"));
    s.paintings.push_back(painting);

    EXPECT_EQ(written(s, -1, 0).size(), 1u);
    EXPECT_EQ(written(s, 1, 0).size(), 1u);
    // Chunk (0, 0) holds the dead boat, arrow and cart and the painting's wall block, yet nothing
    // is written for it.
    EXPECT_TRUE(written(s, 0, 0).empty()); // the dead are not written
    const auto painted = written(s, 0, -1);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].getString("Motive"), "Pool");
}

TEST(ChunkEntities, SaveIndexWritesWhatTheScanWrites) {
    EntityStore s;
    GameRandom random(3);
    for (int i = 0; i < 200; ++i) {
        // Values in braces are evaluated from left to right, so x takes the first random number
        // and z the second. That keeps the layout the same everywhere. Positions spread from -48
        // to 48, which is chunks -3 to 2.
        const Vec3 pos{random.nextDouble() * 96 - 48, 64, random.nextDouble() * 96 - 48};
        if (i % 2 == 0) {
            MobHandle m = createMob(static_cast<MobKind>(i % kMobKindCount), pos, random);
            s.mobs.push_back({std::move(m)});
        } else {
            ItemEntity item;
            item.base = newEntityBase(pos, 0.25, 0.25);
            item.stack = ItemStack::of(kStick, 1);
            s.items.push_back(item);
        }
    }
    EntityChunkIndex index;
    // The index is built once, after the store is full, and the store is not changed while it is
    // in use.
    index.build(s);
    size_t total = 0;
    // The loops go one chunk beyond the populated area on each side, so empty chunks are compared
    // too.
    for (int32_t cx = -4; cx <= 3; ++cx) {
        for (int32_t cz = -4; cz <= 3; ++cz) {
            std::vector<Tag> fromIndex;
            ASSERT_TRUE(index.write(s, cx, cz, fromIndex));
            const auto scanned = written(s, cx, cz);
            ASSERT_EQ(fromIndex.size(), scanned.size());
            for (size_t i = 0; i < scanned.size(); ++i) {
                // Entries are compared pairwise, so the index has to keep the scan's order as well
                // as its contents.
                EXPECT_EQ(bytesOf(*fromIndex[i].as<Compound>()), bytesOf(scanned[i]));
            }
            total += scanned.size();
        }
    }
    // Every entity turned up in exactly one chunk. A lower total would mean some are never saved,
    // a higher one that some are saved twice.
    EXPECT_EQ(total, 200u);

    // Through the world's hook, only while a save run holds the index.
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
    world.entities.items.push_back(s.items[0]);
    // The position is floored before the shift, so that a negative coordinate falls in the right
    // chunk. A cast to int would round towards zero.
    const ChunkKey key = chunkKey(floorToInt(s.items[0].base.pos.x) >> 4, floorToInt(s.items[0].base.pos.z) >> 4);
    {
        // The run lasts as long as this object, so the inner braces decide when the hook goes back
        // to scanning the store.
        EntitySaveRun run(world);
        std::vector<Tag> out;
        ASSERT_TRUE(world.entityStoreHook.writeEntities(chunkKeyX(key), chunkKeyZ(key), out));
        EXPECT_EQ(out.size(), 1u);
    }
    world.entities.items.push_back(s.items[0]); // the run is over: a change is seen at once
    std::vector<Tag> out;
    ASSERT_TRUE(world.entityStoreHook.writeEntities(chunkKeyX(key), chunkKeyZ(key), out));
    EXPECT_EQ(out.size(), 2u);
}

// The element type is set even when there are no values, so an empty list still counts as a list
// of doubles.
Tag doubles(std::initializer_list<double> values) {
    TagList list{TagType::Double, {}};
    for (double v : values) list.items.push_back(Tag::doubleTag(v));
    return Tag::list(std::move(list));
}

// Floats are the right type for a rotation and the wrong one for a position. The cases below use
// them for both.
Tag floats(std::initializer_list<float> values) {
    TagList list{TagType::Float, {}};
    for (float v : values) list.items.push_back(Tag::floatTag(v));
    return Tag::list(std::move(list));
}

// Gives a compound with every base key valid and a position inside chunk (0, 0). A case then
// breaks one key, so a refusal can only come from that key.
Compound entityTag(std::string_view id) {
    Compound c;
    EntityBaseTag t;
    t.pos = {4.5, 64, 4.5};
    writeEntityBase(c, id, t);
    return c;
}

Compound itemTag(int16_t id, int8_t count) {
    // The same word is used twice: "Item" is the entity's id and also the key under which its
    // stack is nested.
    Compound c = entityTag("Item");
    Compound stack;
    stack.putShort("id", id);
    stack.putByte("Count", count);
    c.put("Item", Tag::compound(std::move(stack)));
    return c;
}

// Paintings are built without a position or a direction, since the tile and the motive are enough
// for the reader to place one.
Compound paintingTag(std::string_view motive, int32_t y) {
    Compound c;
    c.putString("id", "Painting");
    c.putString("Motive", motive);
    c.putInt("TileX", 3);
    c.putInt("TileY", y);
    c.putInt("TileZ", 3);
    return c;
}

// The compound is passed by value, so a change never reaches back into the one it was built from.
template <typename F> Compound with(Compound c, F change) {
    change(c);
    return c;
}

// A stored chunk with a pig, the case's compound and an item, loaded into a
// fresh world: only the bad compound is lost, and one warning says so.
TEST(ChunkEntities, MalformedCompoundsAreSkippedAndTheChunkLoads) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        Compound tag;
    };
    const Case cases[] = {
        {"mob without Pos", with(entityTag("Pig"), [](Compound& c) { c.put("Pos", doubles({})); })},
        {"Pos of two doubles", with(entityTag("Boat"),
                                    [](Compound& c) {
                                        // The type is right and the length wrong. The next row
                                        // turns this round, so both are shown to matter.
                                        c.put("Pos", doubles({1, 2}));
                                    })},
        {"Pos of floats", with(entityTag("Boat"),
                               [](Compound& c) {
                                   c.put("Pos", floats({1, 2, 3}));
                               })},
        {"NaN in Pos", with(entityTag("Cow"),
                            [&](Compound& c) {
                                c.put("Pos", doubles({1, nan, 3}));
                            })},
        {"Pos beyond the world's reach", with(entityTag("Boat"),
                                              [](Compound& c) {
                                                  // A finite number can still be refused: 1e300 cannot
                                                  // be turned into a block or chunk coordinate.
                                                  c.put("Pos", doubles({1e300, 64, 0}));
                                              })},
        {"NaN motion", with(entityTag("Zombie"),
                            [&](Compound& c) {
                                c.put("Motion", doubles({nan, 0, 0}));
                            })},
        {"infinite yaw", with(entityTag("Boat"),
                              [&](Compound& c) {
                                  c.put("Rotation", floats({inf, 0}));
                              })},
        {"infinite pitch", with(entityTag("Arrow"),
                                [&](Compound& c) {
                                    c.put("Rotation", floats({0, -inf}));
                                })},
        {"unknown id", entityTag("Dragon")},
        {"no id", with(entityTag("Boat"), [](Compound& c) { c.putInt("id", 3); })},
        {"item without its stack", entityTag("Item")},
        {"item count 0", itemTag(1, 0)},
        {"item count -1", itemTag(1, -1)},
        {"item count above a stack", itemTag(1, 65)},
        {"item of air", itemTag(0, 1)},
        {"item id past the block table", itemTag(200, 1)},
        {"item id with no item row", itemTag(2000, 1)},
        {"item key naming nothing", with(itemTag(1, 1),
                                         [](Compound& c) {
                                             // The nested stack is copied, given its key and put
                                             // back over the old one. Id 1 is valid by itself, so
                                             // the item is refused because of the name it carries.
                                             Compound stack = *c.getCompound("Item");
                                             stack.putString("Key", "no_such_block");
                                             c.put("Item", Tag::compound(std::move(stack)));
                                         })},
        {"item key of a block on an item id", with(itemTag(300, 1),
                                                   [](Compound& c) {
                                                       // "log" is a known block, but 300 is an item id, and
                                                       // a name may not move a stack from one table to the
                                                       // other. The same name on block id 5 is accepted in
                                                       // the next test.
                                                       Compound stack = *c.getCompound("Item");
                                                       stack.putString("Key", "log");
                                                       c.put("Item", Tag::compound(std::move(stack)));
                                                   })},
        {"painting motive in lower case", paintingTag("kebab", 64)},
        {"painting without motive", with(paintingTag("", 64), [](Compound& c) { c.put("Motive", Tag::intTag(1)); })},
        {"painting above the world", paintingTag("Kebab", 200)},
        {"minecart push NaN", with(entityTag("Minecart"), [&](Compound& c) { c.putDouble("PushX", nan); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        resetWorld(world);
        installEntityStoreHook(world);
        Chunk source(0, 0);
        // One marked block lets the test tell the loaded chunk from an empty or newly generated
        // one.
        source.setBlockId(5, 1);
        TagList list{TagType::Compound, {}};
        // The bad compound sits between two good ones, so the item after it is loaded only if the
        // reader carries on past the failure.
        list.items.push_back(Tag::compound(entityTag("Pig")));
        list.items.push_back(Tag::compound(c.tag));
        list.items.push_back(Tag::compound(itemTag(kLog, 2)));
        const Compound root = buildChunkCompound(world, source, std::move(list), {});
        auto packed = compressBuffer(Container::Zlib, *serializeRoot(root));
        ::testing::internal::CaptureStderr();
        auto loaded = loadChunkRecord(world, 0, 0, 2, *packed);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded.has_value());
        // The outer check means that no error occurred, the inner one that a chunk was really
        // loaded from the record.
        ASSERT_TRUE(*loaded);
        ASSERT_NE(getChunk(world, 0, 0), nullptr);
        EXPECT_EQ(getChunk(world, 0, 0)->blocks[5], 1);
        const EntityStore& s = world.entities;
        ASSERT_EQ(s.mobs.size(), 1u);
        EXPECT_EQ(s.mobs[0].kind(), MobKind::Pig);
        ASSERT_EQ(s.items.size(), 1u);
        EXPECT_EQ(s.items[0].stack, ItemStack::of(kLog, 2));
        // A refused compound must leave nothing behind, not even a partly filled boat or arrow.
        EXPECT_TRUE(s.arrows.empty() && s.paintings.empty() && s.boats.empty() && s.minecarts.empty());
        EXPECT_NE(log.find("chunk 0, 0: 1 stored entities could not be read"), std::string::npos) << log;
        EXPECT_EQ(log.find("warning"), log.rfind("warning")) << log; // once for the chunk
    }
}

// Values a reader takes in place of what is stored, and compounds it takes.
TEST(ChunkEntities, DefaultsAndLimitsOfAcceptedCompounds) {
    EntityStore s;
    // The store is shared by all the loads in this test, so the entities pile up and the indices
    // below follow the order of loading. A read error is turned into Skipped, so that the caller's
    // assertion fails too.
    auto load = [&](const Compound& c) {
        auto r = entityFromTag(s, c);
        EXPECT_TRUE(r.has_value());
        return r.value_or(EntityLoad::Skipped);
    };
    ASSERT_EQ(load(with(entityTag("Boat"),
                        [](Compound& c) {
                            // Each axis is judged separately: 12 is too fast and becomes 0, not
                            // the nearest allowed speed, while -3 and 0.5 are kept. A NaN here
                            // would have cost the whole boat.
                            c.put("Motion", doubles({12, -3, 0.5}));
                            // A rotation of the wrong type falls back to 0 for both angles,
                            // whereas a position of the wrong type makes the reader refuse the
                            // entity.
                            c.put("Rotation", doubles({30, 40})); // doubles, not floats
                        })),
              EntityLoad::Loaded);
    EXPECT_EQ(s.boats[0].base.motion, (Vec3{0, -3, 0.5}));
    EXPECT_EQ(s.boats[0].yaw, 0.0f);
    EXPECT_EQ(s.boats[0].pitch, 0.0f);

    ASSERT_EQ(load(with(itemTag(5, 1),
                        [](Compound& c) {
                            Compound stack = *c.getCompound("Item");
                            stack.putString("Key", "log"); // renames a block id onto the block table
                            c.put("Item", Tag::compound(std::move(stack)));
                        })),
              EntityLoad::Loaded);
    EXPECT_EQ(s.items[0].stack, ItemStack::of(kLog, 1));
    EXPECT_EQ(s.items[0].age, 0);    // no "Age"
    EXPECT_EQ(s.items[0].health, 5); // no "Health"
    // A negative age is read as 0, and the item itself is still accepted.
    ASSERT_EQ(load(with(itemTag(kStick, 1), [](Compound& c) { c.putShort("Age", -40); })), EntityLoad::Loaded);
    EXPECT_EQ(s.items[1].age, 0);

    ASSERT_EQ(load(paintingTag("Kebab", 64)), EntityLoad::Loaded);
    EXPECT_EQ(s.paintings[0].tile, (BlockPos{3, 64, 3}));
    // A painting one block high is centred half a block up, at 64.5. On z, 3.5 - 0.5625 gives
    // 2.9375, just in front of the wall block.
    EXPECT_EQ(s.paintings[0].pos, (Vec3{3.5, 64.5, 3.5 - 0.5625})); // direction 0
    EXPECT_NE(s.paintings[0].entityId, 0u);

    auto slot = [](int8_t n, int16_t id, int8_t count) {
        Compound e;
        e.putByte("Slot", n);
        e.putShort("id", id);
        e.putByte("Count", count);
        e.putShort("Damage", 0);
        return Tag::compound(std::move(e));
    };
    ASSERT_EQ(load(with(entityTag("Minecart"),
                        [&](Compound& c) {
                            // An unknown cart type does not lose the cart; it is loaded as a plain
                            // one and its items are still read.
                            c.putInt("Type", 7);
                            // Slot 27 is past the last slot, 26, and is ignored. Slot 2 is given
                            // twice and ends as nine of id 4. Id 5000 names no item, -2 reads as
                            // 254 and is more than a stack holds, and a count of 0 is empty. A bad
                            // stack costs only its slot here, while a dropped item with the same
                            // fault is refused entirely.
                            c.put("Items", Tag::list(TagList{TagType::Compound,
                                                             {slot(27, 1, 1), slot(2, 1, 1), slot(2, 4, 9),
                                                              slot(3, 5000, 1), slot(4, 3, -2), slot(5, 3, 0)}}));
                        })),
              EntityLoad::Loaded);
    const MinecartEntity& cart = s.minecarts[0];
    EXPECT_EQ(cart.kind, MinecartKind::Plain);     // type 7 reads as 0
    EXPECT_EQ(cart.slots[2], ItemStack::of(4, 9)); // the later element wins
    EXPECT_FALSE(cart.slots[3].present);           // no such item
    EXPECT_FALSE(cart.slots[4].present);           // count of 254
    EXPECT_FALSE(cart.slots[5].present);
    EXPECT_EQ(std::count_if(cart.slots.begin(), cart.slots.end(), [](const ItemStack& x) { return x.present; }), 1);
}

} // namespace
} // namespace quarrow
