/*
 * Tests the records kept beside blocks, such as chests, signs, furnaces and moving pistons, and
 * their saved form. Records sit in one map per kind in the World, keyed by position: the At
 * functions make a record on demand, the find and selection functions only look, and the tag
 * reader and writer carry records between those maps and compounds. The reader tests feed it odd
 * or broken values and check what each becomes. The writer tests check layout, chunk choice and
 * number limits, and then read the result back.
 */
#include "core/blocks/tile_entity.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "core/world/tag.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// The default position matches the p that ClampTable looks up, so the two have to change together.
Compound base(std::string_view id, BlockPos p = {1, 2, 3}) {
    Compound c;
    writeTileEntityBase(c, id, p);
    return c;
}

// An empty optional leaves its key out of the compound altogether, which is how the chest case
// gets entries without a slot or without an id.
Tag itemEntry(std::optional<int8_t> slot, std::optional<int16_t> id, std::optional<int8_t> count,
              std::optional<int16_t> damage = std::nullopt) {
    Compound e;
    if (slot) e.putByte("Slot", *slot);
    if (id) e.putShort("id", *id);
    if (count) e.putByte("Count", *count);
    if (damage) e.putShort("Damage", *damage);
    return Tag::compound(e);
}

TEST(TileEntities, GetOrCreateKeepsOneRecord) {
    World world;
    ChestTile* a = &chestAt(world, {1, 2, 3});
    for (const ItemStack& s : a->slots) EXPECT_FALSE(s.present);
    a->slots[0] = ItemStack::of(1, 1);
    // The second call must give the same address. A fresh record would lose the item just put in
    // slot 0.
    EXPECT_EQ(&chestAt(world, {1, 2, 3}), a);
    EXPECT_EQ(world.chestTiles.size(), 1u);
    SpawnerTile* s = &spawnerAt(world, {0, 0, 0});
    EXPECT_EQ(s->delay, 20);
    // The name is a byte buffer with a separate length, so the view is built from both and does
    // not rely on a terminator.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(s->mobName.data()), s->mobNameLength), "Pig");
}

TEST(TileEntities, SignsAndPistonMoves) {
    World world;
    // Looking up a sign does not create one, unlike signAt on the next line.
    EXPECT_EQ(findSignAt(world, {0, 1, 0}), nullptr);
    signAt(world, {0, 1, 0}).lineLengths[0] = 3;
    EXPECT_NE(findSignAt(world, {0, 1, 0}), nullptr);
    // Removal hands the record back to the caller, so its text can still be used after the map has
    // let go of it. A second removal finds nothing and returns empty.
    auto removed = removeSign(world.signTiles, {0, 1, 0});
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->lineLengths[0], 3);
    EXPECT_FALSE(removeSign(world.signTiles, {0, 1, 0}).has_value());
    PistonMove m;
    m.blockId = 4;
    pistonMoveAt(world, {5, 5, 5}, m);
    m.blockId = 5;
    // A second move at the same position replaces the first, so the lookup below sees block 5 and
    // not 4.
    pistonMoveAt(world, {5, 5, 5}, m);
    ASSERT_NE(findPistonMove(world, {5, 5, 5}), nullptr);
    EXPECT_EQ(findPistonMove(world, {5, 5, 5})->blockId, 5);
    EXPECT_EQ(findPistonMove(world, {5, 6, 5}), nullptr);
}

TEST(TileEntities, ClampTable) {
    struct Case {
        const char* name;
        Compound tag;
        std::function<void(World&)> check;
    };
    // Takes the compound by value, edits that copy and returns it, so a whole case can be written
    // as one expression.
    auto with = [](Compound c, auto&& put) {
        put(c);
        return c;
    };
    BlockPos p{1, 2, 3};
    std::vector<Case> cases;
    cases.push_back({"sign line of 20 bytes keeps 15, int line is empty",
                     with(base("Sign"),
                          [](Compound& c) {
                              // Of the 20 letters the first 15 stay, so index 14 holds 'o'. An int
                              // tag under a line's key counts as no text and does not fail the
                              // sign.
                              c.putString("Text1", "abcdefghijklmnopqrst");
                              c.putInt("Text2", 5);
                          }),
                     [p](World& w) {
                         const SignTile& s = w.signTiles.at(p);
                         EXPECT_EQ(s.lineLengths[0], 15);
                         EXPECT_EQ(s.lines[0][14], 'o');
                         EXPECT_EQ(s.lineLengths[1], 0);
                     }});
    cases.push_back({"piston: unnamed id, facing 7, data 0x1F",
                     with(base("Piston"),
                          [](Compound& c) {
                              // Block id 200 names no block and becomes 0. Facing 7 is held at 5,
                              // data 31 comes back as 15, and the 3 for extending counts as true
                              // because it is not zero. The stored progress arrives in
                              // previousProgress.
                              c.putInt("blockId", 200);
                              c.putInt("facing", 7);
                              c.putInt("blockData", 0x1F);
                              c.putFloat("progress", 0.5f);
                              c.putByte("extending", 3);
                          }),
                     [p](World& w) {
                         const PistonMove& m = w.pistonMoves.at(p);
                         EXPECT_EQ(m.blockId, 0);
                         EXPECT_EQ(m.facing, 5);
                         EXPECT_EQ(m.metadata, 15);
                         EXPECT_EQ(m.previousProgress, 0.5f);
                         EXPECT_TRUE(m.extending);
                     }});
    cases.push_back({"piston of a piston base is its source",
                     with(base("Piston"),
                          [](Compound& c) {
                              // The tag has no key for the source flag: the reader derives it from
                              // the block id being 33. Facing 6 gives 5 and not 0, so the value is
                              // clamped and does not wrap around.
                              c.putInt("blockId", 33);
                              c.putInt("facing", 6);
                          }),
                     [p](World& w) {
                         EXPECT_EQ(w.pistonMoves.at(p).blockId, 33);
                         EXPECT_TRUE(w.pistonMoves.at(p).source);
                         EXPECT_EQ(w.pistonMoves.at(p).facing, 5);
                     }});
    // Pitch runs from 0 to 24 and is clamped at both ends. Wrapping over 25 steps would have
    // turned 30 into 5.
    cases.push_back({"note 30 is 24", with(base("Music"), [](Compound& c) { c.putByte("note", 30); }),
                     [p](World& w) { EXPECT_EQ(w.noteBlockTiles.at(p).pitch, 24); }});
    cases.push_back({"note -3 is 0", with(base("Music"), [](Compound& c) { c.putByte("note", -3); }),
                     [p](World& w) { EXPECT_EQ(w.noteBlockTiles.at(p).pitch, 0); }});
    cases.push_back({"record 0 is empty", with(base("RecordPlayer"), [](Compound& c) { c.putInt("Record", 0); }),
                     [p](World& w) { EXPECT_FALSE(w.jukeboxTiles.at(p).present); }});
    // 70000 does not fit in 16 bits, and cutting it down would leave 4464. The jukebox has to come
    // back empty, not with that number as its record.
    cases.push_back({"record 70000 is empty",
                     with(base("RecordPlayer"), [](Compound& c) { c.putInt("Record", 70000); }),
                     [p](World& w) { EXPECT_FALSE(w.jukeboxTiles.at(p).present); }});
    cases.push_back(
        {"record 2256 plays", with(base("RecordPlayer"), [](Compound& c) { c.putInt("Record", 2256); }), [p](World& w) {
             EXPECT_TRUE(w.jukeboxTiles.at(p).present);
             EXPECT_EQ(w.jukeboxTiles.at(p).recordId, 2256);
         }});
    // Missing keys give the same values as a newly made spawner: delay 20 and a three-letter name.
    cases.push_back({"spawner without keys", base("MobSpawner"), [p](World& w) {
                         const SpawnerTile& s = w.spawnerTiles.at(p);
                         EXPECT_EQ(s.delay, 20);
                         EXPECT_EQ(s.mobNameLength, 3);
                     }});
    cases.push_back({"spawner name of 40 bytes keeps 32",
                     with(base("MobSpawner"),
                          [](Compound& c) {
                              // The name is cut at 32 bytes. The second key in this compound shows
                              // that a long name does not stop the delay from being read.
                              c.putString("EntityId", std::string(40, 'Z'));
                              c.putShort("Delay", -5);
                          }),
                     [p](World& w) {
                         EXPECT_EQ(w.spawnerTiles.at(p).mobNameLength, 32);
                         EXPECT_EQ(w.spawnerTiles.at(p).delay, kSpawnerRollDelay);
                     }});
    // -200 would divide the spin step by zero and spin the tick forever.
    cases.push_back({"spawner delay below -1 asks for a fresh one",
                     with(base("MobSpawner"), [](Compound& c) { c.putShort("Delay", -200); }),
                     [p](World& w) { EXPECT_EQ(w.spawnerTiles.at(p).delay, kSpawnerRollDelay); }});
    cases.push_back({"furnace fuel total from slot 1, burn time unsigned",
                     with(base("Furnace"),
                          [](Compound& c) {
                              // The short -1 is read as unsigned and gives 65535. The fuel total
                              // is not stored, so the reader works it out from the item in slot 1:
                              // id 280 burns for 100, whatever the stack count of 3.
                              c.putShort("BurnTime", -1);
                              c.put("Items", Tag::list(TagList{TagType::Compound, {itemEntry(1, 280, 3)}}));
                          }),
                     [p](World& w) {
                         const FurnaceTile& f = w.furnaceTiles.at(p);
                         EXPECT_EQ(f.burnTime, 65535);
                         EXPECT_EQ(f.fuelTotal, 100);
                         EXPECT_TRUE(f.slots[1].isItem);
                     }});
    // With no item in the fuel slot there is nothing to derive a total from, so it is 0 even
    // though 99 ticks of burning remain.
    cases.push_back({"furnace with empty fuel slot",
                     with(base("Furnace"), [](Compound& c) { c.putShort("BurnTime", 99); }),
                     [p](World& w) { EXPECT_EQ(w.furnaceTiles.at(p).fuelTotal, 0); }});
    cases.push_back(
        {"chest items: slot 27 skipped, count 0 empties, no id is 0, later wins",
         with(base("Chest"),
              [](Compound& c) {
                  // Slots run from 0 to 26, so 27 and -1 are dropped, as are the entry without a
                  // slot and the int tag. Slot 0 has count 0 and stays empty, which also proves
                  // that a missing slot is not read as 0. Slot 1 gets id 0 with count 7, and slot
                  // 3 ends with the later stack of item 300. Two filled slots remain.
                  c.put("Items",
                        Tag::list(TagList{TagType::Compound,
                                          {itemEntry(27, 1, 1), itemEntry(0, 5, 0), itemEntry(1, std::nullopt, 7),
                                           itemEntry(3, 1, 1), itemEntry(3, 300, 2, 9), itemEntry(std::nullopt, 1, 1),
                                           itemEntry(-1, 1, 1), Tag::intTag(4)}}));
              }),
         [p](World& w) {
             const ChestTile& t = w.chestTiles.at(p);
             EXPECT_FALSE(t.slots[0].present);
             EXPECT_EQ(t.slots[1], ItemStack::of(0, 7));
             EXPECT_EQ(t.slots[3], ItemStack::of(300, 2, 9));
             EXPECT_EQ(std::count_if(t.slots.begin(), t.slots.end(), [](const ItemStack& s) { return s.present; }), 2);
         }});
    for (auto& c : cases) {
        // A new world for each case keeps the records apart, since every case uses the same
        // position.
        World world;
        tileEntityFromTag(world, c.tag);
        SCOPED_TRACE(c.name);
        c.check(world);
    }
}

TEST(TileEntities, IgnoredCompounds) {
    // Everything is valid except that x is a short. The reader wants an int there and does not
    // widen, so the compound is passed over.
    Compound shortX;
    shortX.putString("id", "Chest");
    shortX.putShort("x", 1);
    shortX.putInt("y", 2);
    shortX.putInt("z", 3);
    Compound noId = base("Chest");
    // An int under "id" cannot name a kind. Together with "chest" in lower case this shows that
    // ids must be strings and match exactly.
    noId.putInt("id", 4);
    const Compound cases[] = {shortX, base("Unknown"), base("chest"), noId};
    for (const Compound& c : cases) {
        World world;
        tileEntityFromTag(world, c);
        EXPECT_TRUE(world.chestTiles.empty());
    }
}

TEST(TileEntities, WriterLayoutAndRoundTrip) {
    World world;
    // Block -1 belongs to chunk -1 on both axes. Dividing by 16 and dropping the fraction would
    // put this chest in chunk 0.
    ChestTile* chest = &chestAt(world, {-1, 64, -1});
    chest->slots[2] = ItemStack::of(4, 10);
    chest->slots[20] = ItemStack::of(280, 1, 7);
    // Delays are held to the range of a short when written: 40000 becomes 32767 and -40000 becomes
    // -32768. Cutting off the high bits would turn 40000 into -25536.
    spawnerAt(world, {0, 1, 0}).delay = 40000;
    spawnerAt(world, {0, 2, 0}).delay = -40000;
    jukeboxAt(world, {0, 3, 0});
    dispenserAt(world, {0, 4, 0});
    furnaceAt(world, {16, 4, 0}); // another chunk
    TagList list;
    writeTileEntities(world, 0, 0, list);
    TagList other;
    writeTileEntities(world, -1, -1, other);
    ASSERT_EQ(other.items.size(), 1u);
    const Compound& c = *other.items[0].as<Compound>();
    const char* keys[] = {"id", "x", "y", "z", "Items"};
    ASSERT_EQ(c.size(), 5u);
    // The order of the keys is part of the check, not just their presence, because it decides the
    // saved bytes.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(c.keyAt(i), keys[i]);
    const TagList* items = c.getList("Items");
    // Only filled slots are written, in slot order. Each entry carries its own slot number, so 20
    // follows 2 with no placeholders between them.
    ASSERT_EQ(items->items.size(), 2u);
    EXPECT_EQ(items->items[0].as<Compound>()->getShort("id"), 4);
    EXPECT_EQ(items->items[1].as<Compound>()->getShort("id"), 280);
    EXPECT_EQ(items->items[1].as<Compound>()->getByte("Slot"), 20);

    ASSERT_EQ(list.items.size(), 4u);
    // Kinds in save order: jukeboxes, then dispensers, then spawners.
    EXPECT_EQ(list.items[0].as<Compound>()->getString("id"), "RecordPlayer");
    // An empty jukebox leaves the key out instead of writing 0. The reader treats both as no
    // record.
    EXPECT_EQ(list.items[0].as<Compound>()->find("Record"), nullptr);
    EXPECT_EQ(list.items[1].as<Compound>()->getString("id"), "Trap");
    EXPECT_EQ(list.items[1].as<Compound>()->getList("Items")->items.size(), 0u);
    // Even an empty item list keeps its element type, so a chest or dispenser without items is
    // still written as a list of compounds.
    EXPECT_EQ(list.items[1].as<Compound>()->getList("Items")->elementType, TagType::Compound);
    for (int i = 2; i < 4; ++i) {
        const Compound& s = *list.items[static_cast<size_t>(i)].as<Compound>();
        EXPECT_EQ(s.getString("id"), "MobSpawner");
        // The two spawners may come in either order, so y tells which limit to expect.
        EXPECT_EQ(s.getShort("Delay"), s.getInt("y") == 1 ? 32767 : -32768);
    }

    World back;
    tileEntityFromTag(back, c);
    EXPECT_EQ(back.chestTiles.at({-1, 64, -1}).slots, chest->slots);
}

// Each kind of the table writes its save id and reads back to the same
// bytes, so a kind the writer or the reader misses shows here.
TEST(TileEntities, EveryKindRoundTripsUnderItsSaveId) {
    // Adding a kind to the table stops the build here until the count is raised, a reminder to
    // give the new kind a record below.
    static_assert(std::tuple_size_v<std::remove_const_t<decltype(kTileKinds)>> == 8);
    World world;
    // Slot 26 is the last one a chest accepts, so the round trip also covers the end of its range.
    chestAt(world, {0, 1, 0}).slots[26] = ItemStack::of(280, 3, 9);
    dispenserAt(world, {0, 2, 0}).slots[8] = ItemStack::of(4, 64);
    furnaceAt(world, {0, 3, 0}).burnTime = 1600;
    signAt(world, {0, 4, 0}).lineLengths[2] = 5;
    PistonMove move;
    move.blockId = 4;
    move.facing = 3;
    move.progress = 0.5f;
    pistonMoveAt(world, {0, 5, 0}, move);
    jukeboxAt(world, {0, 6, 0}) = {2256, true};
    noteBlockAt(world, {0, 7, 0}).pitch = 7;
    // A delay of 5 differs from the default of 20, so a reader that ignored the key would change
    // the second set of bytes.
    spawnerAt(world, {0, 8, 0}).delay = 5;

    std::set<std::string_view> ids;
    forEachTileKind([&](const auto& kind) {
        SCOPED_TRACE(kind.saveId);
        // Insertion fails for an id already seen, so two kinds cannot share a save id. The reader
        // could not tell them apart.
        EXPECT_TRUE(ids.insert(kind.saveId).second);
        ASSERT_EQ((world.*kind.map).size(), 1u);
        // Copying a single map into an empty world makes the writer produce exactly one compound.
        // All the records stand at x 0 and z 0, which is why chunk (0, 0) is the one written.
        World only;
        only.*kind.map = world.*kind.map;
        TagList written;
        writeTileEntities(only, 0, 0, written);
        ASSERT_EQ(written.items.size(), 1u);
        const Compound& c = *written.items[0].as<Compound>();
        EXPECT_EQ(c.getString("id"), kind.saveId);
        World back;
        tileEntityFromTag(back, c);
        EXPECT_EQ((back.*kind.map).size(), 1u);
        TagList again;
        writeTileEntities(back, 0, 0, again);
        Compound a, b;
        a.put("t", Tag::list(written));
        b.put("t", Tag::list(again));
        // Comparing serialized bytes covers key order, tag types and values together. The lists
        // are wrapped in a compound because the serializer takes a root compound.
        EXPECT_EQ(serializeRoot(a), serializeRoot(b));
    });
}

TEST(TileEntities, ChestPairsAndSelections) {
    World world;
    Chunk* c = &getOrCreateChunk(world, 0, 0);
    // Writes only the block ids and makes no records, so the partner search below can work from
    // blocks alone.
    auto setBlock = [&](BlockPos p, uint8_t id) { c->setBlockId(blockIndexOf(p), id); };
    setBlock({4, 10, 4}, 54);
    setBlock({5, 10, 4}, 54);
    setBlock({8, 10, 8}, 54);
    setBlock({2, 10, 2}, 23);
    setBlock({9, 10, 9}, 61);
    // The pair comes back in a fixed order whichever half is asked: {4, 10, 4} is first and {5,
    // 10, 4} second. A chest on its own has no second.
    EXPECT_EQ(findChestPartner(world, {5, 10, 4}).first, (BlockPos{4, 10, 4}));
    EXPECT_EQ(findChestPartner(world, {4, 10, 4}).second, (BlockPos{5, 10, 4}));
    EXPECT_FALSE(findChestPartner(world, {8, 10, 8}).second.has_value());
    EXPECT_FALSE(findChestPartner(world, {4, 200, 4}).second.has_value());

    chestAt(world, {4, 10, 4});
    EXPECT_FALSE(chestAtSelection(world, BlockPos{4, 10, 4}).has_value()); // second half has no record
    chestAt(world, {5, 10, 4});
    // Selecting the higher half still gives the record at x 4 as first, so a double chest shows
    // its slots in the same order from either side.
    auto sel = chestAtSelection(world, BlockPos{5, 10, 4});
    ASSERT_TRUE(sel.has_value());
    EXPECT_EQ(sel->first, &world.chestTiles.at({4, 10, 4}));
    EXPECT_EQ(sel->second, &world.chestTiles.at({5, 10, 4}));
    chestAt(world, {8, 10, 8});
    ASSERT_TRUE(chestAtSelection(world, BlockPos{8, 10, 8}).has_value());
    // A single chest is a valid selection with a null second, whereas half of a double chest
    // without its partner's record was refused above.
    EXPECT_EQ(chestAtSelection(world, BlockPos{8, 10, 8})->second, nullptr);
    EXPECT_FALSE(chestAtSelection(world, std::nullopt).has_value());

    // Only the first of these two positions holds a dispenser block. A selection needs both the
    // block and the record.
    dispenserAt(world, {2, 10, 2});
    dispenserAt(world, {3, 10, 3});
    EXPECT_NE(dispenserAtSelection(world, BlockPos{2, 10, 2}), nullptr);
    EXPECT_EQ(dispenserAtSelection(world, BlockPos{3, 10, 3}), nullptr);  // no dispenser block there
    EXPECT_EQ(dispenserAtSelection(world, BlockPos{40, 10, 2}), nullptr); // chunk not loaded

    furnaceAt(world, {50, 300, 50});
    EXPECT_NE(furnaceAtSelection(world, BlockPos{50, 300, 50}), nullptr); // no block check at all
    EXPECT_EQ(furnaceAtSelection(world, std::nullopt), nullptr);
}

} // namespace
} // namespace quarrow
