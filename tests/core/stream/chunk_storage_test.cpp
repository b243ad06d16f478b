/*
 * Checks that chunks written to region files come back unchanged, that damaged records count as
 * absent, and that a chunk which could not be stored still counts as changed. Most tests build a
 * world over a temporary folder, fill chunks with content computed from position and version, save
 * them, and then open the same folder as a second world to compare. Opening a folder takes it over
 * from whoever had it open, so the first world must finish its saves before the second is made.
 * Some tests write through a forked child, so that nothing but the files can carry the data
 * across.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/blocks/tile_entity.h"
#include "core/entity/chunk_entities.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/records/entity_records.h"
#include "core/records/player_entity.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/region_file.h"
#include "core/world/storage_test_util.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

using test::TempFolder;

// Deterministic content of chunk (cx, cz) at save version v; v is kept in
// the height map so a chunk tells which version it holds.
void fillChunk(Chunk& c, uint32_t v) {
    // The low seven bits of a cell's index are its height, so y runs 0 to 127 in each column and
    // the cells from 60 up are air. In chunk (0, 0) at version 7, cell 130 has y = 2 and gets 1 +
    // (137 % 5) = 3.
    for (int i = 0; i < kChunkBlocks; ++i) {
        const int y = i & 127;
        c.setBlockId(i, y < 60 ? static_cast<uint8_t>(1 + ((i + c.cx * 7 + c.cz * 13 + static_cast<int>(v)) % 5)) : 0);
    }
    // One loop serves three arrays, which relies on their being the same size. The casts keep the
    // low byte: with v = 7, metadata[100] is 307 - 256 = 51. Metadata and block light change with
    // the version, while sky light depends on cx, so a record stored under the wrong column of
    // chunks shows too.
    for (size_t i = 0; i < c.metadata.size(); ++i) {
        c.metadata[i] = static_cast<uint8_t>(i * 3 + v);
        c.skyLight[i] = static_cast<uint8_t>((i >> 6) + static_cast<size_t>(c.cx));
        c.blockLight[i] = static_cast<uint8_t>(i ^ v);
    }
    for (size_t i = 0; i < 256; ++i) c.heightMap[i] = static_cast<uint8_t>(60 + (i % 7));
    // This must follow the loop above, which would overwrite the version. The low byte goes first:
    // version 1001 becomes 233, 3, 0, 0.
    for (int b = 0; b < 4; ++b) c.heightMap[static_cast<size_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
    // A chunk without entities is skipped by a save unless it is marked as changed.
    c.modified = true;
}

// Undoes the packing in fillChunk: 233, 3, 0, 0 gives 233 + 3 * 256 = 1001. Filling a new chunk
// with this version and comparing shows whether a loaded chunk mixes cells of two saves.
uint32_t versionOf(const Chunk& c) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(c.heightMap[static_cast<size_t>(b)]) << (8 * b);
    return v;
}

// Compares what a record stores of the cells. Climate is left out because a record does not hold
// it, and so is the modified flag, which differs between a chunk just filled and one just loaded.
bool sameContent(const Chunk& a, const Chunk& b) {
    return a.blocks == b.blocks && a.metadata == b.metadata && a.skyLight == b.skyLight &&
           a.blockLight == b.blockLight && a.heightMap == b.heightMap;
}

// A world that can save and load in a folder. The world points at the dir member beside it, so the
// object must stay where it was made: a copy's world would still point into the original.
struct StoredWorld {
    WorldDir dir;
    World world;
    explicit StoredWorld(const std::filesystem::path& folder) {
        auto d = openWorldDir(folder);
        EXPECT_TRUE(d.has_value());
        dir = std::move(*d);
        resetWorld(world);
        // Saving reaches the world's entities through this hook.
        installEntityStoreHook(world);
        // A world without a folder, such as a plain World made in these tests, has nowhere to
        // write, so its saves do nothing and its chunks cannot be unloaded.
        world.worldDir = &dir;
        world.fileBacked = true;
    }
};

constexpr int kRadius = 10; // 21 x 21 = 441 chunks

// Gives the same area for the same version, so a test can build the expected world separately
// instead of keeping the saved one. Marking one chunk in three as populated sends both values of
// that flag through storage. A second call on the same world refills the cells but adds another
// pig and another item.
void buildArea(World& world, uint32_t version) {
    for (int cx = -kRadius; cx <= kRadius; ++cx) {
        for (int cz = -kRadius; cz <= kRadius; ++cz) {
            Chunk* c = &getOrCreateChunk(world, cx, cz);
            fillChunk(*c, version);
            if ((cx + cz) % 3 == 0) world.populatedChunks.insert(chunkKey(cx, cz));
        }
    }
    // A few tile entities, some in negative chunks.
    ChestTile* chest = &chestAt(world, {-3, 40, -17});
    // The chest at x = -3, z = -17 lies in chunk (-1, -2), since division by 16 rounds down for
    // negative positions too. Rounding toward zero would file it under (0, -1).
    chest->slots[4] = ItemStack::of(280, 12);
    chest->slots[26] = ItemStack::of(4, 64);
    SignTile* sign = &signAt(world, {100, 70, 5});
    sign->lines[1] = {'h', 'i'};
    sign->lineLengths[1] = 2;
    // x = -160 and z = 160 put the spawner in chunk (-10, 10), a corner of the area.
    spawnerAt(world, {-160, 10, 160}).delay = 321;
    furnaceAt(world, {8, 64, 8}).cookTime = 77;
    // Entities go with their chunks too.
    GameRandom random(5);
    // The pig shares chunk (-1, -2) with the chest, so one record carries both a mob and a tile
    // entity. The item below is in chunk (2, -5), as 40.5 / 16 and -70.5 / 16 round down to 2 and
    // -5.
    MobHandle pig = createMob(MobKind::Pig, {-3.5, 41, -17.5}, random);
    pig->base.entityId = world.entities.takeEntityId();
    world.entities.mobs.push_back({std::move(pig)});
    ItemEntity item;
    item.base = newEntityBase({40.5, 65, -70.5}, 0.25, 0.25);
    item.stack = ItemStack::of(280, 2);
    world.entities.items.push_back(item);
}

TEST(ChunkStorage, SaveThenLoadInANewProcess) {
    TempFolder tmp;
    const auto folder = tmp.path() / "w";
    // The child does the saving, so what the parent loads can come from nowhere but the files.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StoredWorld s(folder);
        buildArea(s.world, 7);
        // _exit ends the child on the spot. Returning would make it run the rest of this test and
        // the tests after it as a second test program, and exit() would flush output buffers
        // copied from the parent. The exit code carries the result of the save to the parent.
        _exit(saveAllChunks(s.world).has_value() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash or a signal fails the first half of the condition, and a save that returned an error
    // fails the second.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    World expected;
    buildArea(expected, 7);
    // Opened after the child has ended, since opening the folder earlier would take it from the
    // child and stop its save.
    StoredWorld s(folder);
    for (int cx = -kRadius; cx <= kRadius; ++cx) {
        for (int cz = -kRadius; cz <= kRadius; ++cz) {
            auto loaded = loadChunk(s.world, cx, cz);
            ASSERT_TRUE(loaded.has_value() && *loaded) << cx << "," << cz;
            const Chunk& got = *getChunk(s.world, cx, cz);
            ASSERT_TRUE(sameContent(got, *getChunk(expected, cx, cz))) << cx << "," << cz;
            // Loading must not mark a chunk as changed, or the next save would write back each
            // chunk that was merely read.
            EXPECT_FALSE(got.modified);
            EXPECT_EQ(s.world.populatedChunks.contains(chunkKey(cx, cz)),
                      expected.populatedChunks.contains(chunkKey(cx, cz)));
        }
    }
    ASSERT_EQ(s.world.chestTiles.size(), 1u);
    EXPECT_EQ(s.world.chestTiles.at({-3, 40, -17}).slots, expected.chestTiles.at({-3, 40, -17}).slots);
    EXPECT_EQ(s.world.chestTiles.at({-3, 40, -17}).slots[4].isItem, true);
    ASSERT_EQ(s.world.signTiles.size(), 1u);
    EXPECT_EQ(s.world.signTiles.at({100, 70, 5}).lineLengths[1], 2);
    EXPECT_EQ(s.world.spawnerTiles.at({-160, 10, 160}).delay, 321);
    EXPECT_EQ(s.world.furnaceTiles.at({8, 64, 8}).cookTime, 77);
    ASSERT_EQ(s.world.entities.mobs.size(), 1u);
    EXPECT_EQ(s.world.entities.mobs[0].kind(), MobKind::Pig);
    EXPECT_EQ(s.world.entities.mobs[0].mob->base.pos, (Vec3{-3.5, 41, -17.5}));
    ASSERT_EQ(s.world.entities.items.size(), 1u);
    EXPECT_EQ(s.world.entities.items[0].stack, ItemStack::of(280, 2));
    EXPECT_TRUE(getChunk(s.world, 2, -5)->hadEntities);  // holds the item
    EXPECT_TRUE(getChunk(s.world, -1, -2)->hadEntities); // holds the chest
    EXPECT_FALSE(getChunk(s.world, 0, 1)->hadEntities);
}

// A record keeps no climate: storage leaves the default, the provider's
// load gives the chunk its dimension's climate as generation would.
TEST(ChunkStorage, ProviderLoadGivesTheDimensionsClimate) {
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        SCOPED_TRACE(static_cast<int>(dimension));
        TempFolder tmp;
        StoredWorld s(tmp.path() / "w");
        TerrainGenerator generator = initTerrainGenerator(dimension, 77);
        Chunk& made = getOrCreateChunk(s.world, 3, -2);
        generateNewChunk(generator, made);
        // Copies taken from the generated chunk, to compare with what the two worlds below get
        // from the same record.
        const auto temperature = made.temperature;
        const auto humidity = made.humidity;
        ASSERT_EQ(saveChunk(s.world, 3, -2), true);

        StoredWorld plain(tmp.path() / "w");
        ASSERT_EQ(loadChunk(plain.world, 3, -2), true);
        // The chunk's default climate value, which shows that loading through storage alone leaves
        // the climate unset. loadStoredChunk below takes the generator as well and fills it in.
        EXPECT_EQ(getChunk(plain.world, 3, -2)->temperature[7], 0.5f);
        StoredWorld provided(tmp.path() / "w");
        ASSERT_EQ(loadStoredChunk(provided.world, generator, 3, -2), true);
        EXPECT_EQ(getChunk(provided.world, 3, -2)->temperature, temperature);
        EXPECT_EQ(getChunk(provided.world, 3, -2)->humidity, humidity);
    }
}

// The spawn area as the provider makes it: generated, populated, lit.
void provideArea(World& world, TerrainGenerator& generator) {
    // Providing a chunk fully also makes its eight neighbours present, so the world ends with 23 x
    // 23 = 529 chunks, of which the inner 441 are populated. The outermost ring is generated but
    // not populated.
    for (int cx = -kRadius; cx <= kRadius; ++cx) {
        for (int cz = -kRadius; cz <= kRadius; ++cz) {
            ASSERT_TRUE(provideChunkFully(world, generator, cx, cz).has_value());
        }
    }
}

TEST(ChunkStorage, GeneratedAreaReloadsInANewProcess) {
    TempFolder tmp;
    const auto folder = tmp.path() / "w";
    constexpr uint64_t kSeed = 20261218;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StoredWorld s(folder);
        TerrainGenerator generator = initTerrainGenerator(Dimension::Overworld, kSeed);
        provideArea(s.world, generator);
        _exit(saveAllChunks(s.world).has_value() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    World expected;
    resetWorld(expected);
    // A new generator from the same seed, not one shared with the child. A generator keeps a
    // running random, so both processes must start from the seed and provide the chunks in the
    // same order to get the same terrain.
    TerrainGenerator generator = initTerrainGenerator(Dimension::Overworld, kSeed);
    provideArea(expected, generator);
    StoredWorld s(folder);
    // Walks the chunks that exist instead of the radius, so the unpopulated ring around the area
    // is checked as well.
    for (const auto& [key, want] : expected.chunks) {
        // Loads through the provider's function because the temperature is compared below, and a
        // plain loadChunk would leave it at the default.
        auto loaded = loadStoredChunk(s.world, generator, want->cx, want->cz);
        ASSERT_TRUE(loaded.has_value() && *loaded) << want->cx << "," << want->cz;
        const Chunk& got = *getChunk(s.world, want->cx, want->cz);
        ASSERT_TRUE(sameContent(got, *want)) << want->cx << "," << want->cz;
        EXPECT_EQ(got.temperature, want->temperature);
        EXPECT_EQ(s.world.populatedChunks.contains(key), expected.populatedChunks.contains(key));
    }
    ASSERT_EQ(s.world.chestTiles.size(), expected.chestTiles.size());
    for (const auto& [pos, chest] : expected.chestTiles) EXPECT_EQ(s.world.chestTiles.at(pos).slots, chest.slots);
    ASSERT_EQ(s.world.spawnerTiles.size(), expected.spawnerTiles.size());
    for (const auto& [pos, spawner] : expected.spawnerTiles) {
        EXPECT_EQ(s.world.spawnerTiles.at(pos).mobName, spawner.mobName);
        EXPECT_EQ(s.world.spawnerTiles.at(pos).delay, spawner.delay);
    }
}

TEST(ChunkStorage, KilledWhileSavingLeavesEveryChunkOldOrNew) {
    TempFolder tmp;
    const auto folder = tmp.path() / "w";
    // Each round lets the child save a different number of chunks before it is killed.
    const int killAfter[] = {37, 441 + 200, 3 * 441 + 5, 5 * 441 + 333};
    // The folder is kept from round to round, so later rounds are killed while overwriting older
    // records. The counts stop the child during its first pass over the area, its second, its
    // fourth and its sixth: 641 is one pass of 441 and 200 more.
    for (int round = 0; round < 4; ++round) {
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With its copy of the read end closed, the child's write fails once the parent is
            // gone, which ends its endless loop.
            close(pipeFd[0]);
            StoredWorld s(folder);
            for (uint32_t v = 1;; ++v) {
                for (int cx = -kRadius; cx <= kRadius; ++cx) {
                    for (int cz = -kRadius; cz <= kRadius; ++cz) {
                        Chunk* c = &getOrCreateChunk(s.world, cx, cz);
                        // Keeps the versions of different rounds apart as long as a round makes
                        // fewer than 1000 passes: round 1 starts at 1001.
                        fillChunk(*c, v + 1000u * static_cast<uint32_t>(round));
                        if (!saveChunk(s.world, cx, cz)) _exit(1);
                        char tick = 1;
                        // One byte for each chunk, sent after its save has returned. The bytes the
                        // parent counts are therefore chunks already handed to storage, though the
                        // child may be further ahead because unread bytes wait in the pipe.
                        if (write(pipeFd[1], &tick, 1) != 1) _exit(1);
                    }
                }
            }
        }
        // While the parent held a write end, a child that ended early would never give end of
        // file, and the read below would wait for ever.
        close(pipeFd[1]);
        char tick;
        int seen = 0;
        while (seen < killAfter[round] && read(pipeFd[0], &tick, 1) == 1) ++seen;
        // SIGKILL cannot be caught, so the child gets no chance to finish a store or close a file.
        // Waiting for it then makes sure it writes nothing more before the folder is opened here.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFd[0]);
        // Checked after the child has been killed and waited for, so a failure here leaves no
        // process behind.
        ASSERT_EQ(seen, killAfter[round]);

        StoredWorld s(folder);
        const int savedBefore = round == 0 ? 0 : 441; // every earlier round saved the whole area at least once
        int loadedCount = 0;
        for (int cx = -kRadius; cx <= kRadius; ++cx) {
            for (int cz = -kRadius; cz <= kRadius; ++cz) {
                auto loaded = loadChunk(s.world, cx, cz);
                ASSERT_TRUE(loaded.has_value()) << errorName(loaded.error());
                // A chunk the child never reached is absent, which is not an error. The count
                // below decides how many may be missing.
                if (!*loaded) continue;
                ++loadedCount;
                const Chunk& got = *getChunk(s.world, cx, cz);
                Chunk want(cx, cz);
                fillChunk(want, versionOf(got));
                ASSERT_TRUE(sameContent(got, want)) << "round " << round << " chunk " << cx << "," << cz;
            }
        }
        // In round 0 at least the 37 counted chunks must load. From round 1 on it is all 441,
        // because a kill in the middle of an overwrite must leave the older record readable.
        EXPECT_GE(loadedCount, std::max(savedBefore, std::min(killAfter[round], 441)));
    }
}

TEST(ChunkStorage, SaveDecidesWhatToWrite) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    Chunk* plain = &getOrCreateChunk(s.world, 0, 0);
    Chunk* withTile = &getOrCreateChunk(s.world, 1, 0);
    // False means that the save succeeded and wrote nothing. A failed save gives an error instead,
    // which would not pass as false.
    EXPECT_EQ(saveChunk(s.world, 0, 0), false); // never changed
    plain->modified = true;
    EXPECT_EQ(saveChunk(s.world, 0, 0), true);
    EXPECT_FALSE(plain->modified);
    EXPECT_EQ(saveChunk(s.world, 0, 0), false);
    // x = 16 is the first column of chunk (1, 0), which itself was never marked as changed.
    noteBlockAt(s.world, {16, 5, 0});
    EXPECT_EQ(saveChunk(s.world, 1, 0), true); // holds a tile entity: written every time
    EXPECT_EQ(saveChunk(s.world, 1, 0), true);
    EXPECT_TRUE(withTile->hadEntities);
    s.world.noteBlockTiles.clear();
    // The record on disk still holds the note block. hadEntities, set by the previous save, forces
    // this one write without it. That write clears the flag, so the next save has nothing to do.
    EXPECT_EQ(saveChunk(s.world, 1, 0), true); // once more to drop it
    EXPECT_EQ(saveChunk(s.world, 1, 0), false);
    EXPECT_EQ(saveChunk(s.world, 9, 9), false); // not loaded

    World remote; // a world received from a server writes nothing
    getOrCreateChunk(remote, 0, 0).modified = true;
    EXPECT_EQ(saveChunk(remote, 0, 0), false);
}

TEST(ChunkStorage, CompoundLayout) {
    World world;
    world.time = 12345;
    Chunk* c = &getOrCreateChunk(world, -2, 3);
    world.populatedChunks.insert(chunkKey(-2, 3));
    Compound root = buildChunkCompound(world, *c, {}, {});
    const Compound* level = root.getCompound("Level");
    ASSERT_NE(level, nullptr);
    const char* keys[] = {"xPos",       "zPos",      "LastUpdate",       "Blocks",   "Data",        "SkyLight",
                          "BlockLight", "HeightMap", "TerrainPopulated", "Entities", "TileEntities"};
    // Checking the count first rules out extra tags and keeps the loop below within the compound.
    // The loop then fixes the order of the tags too, which decides the bytes of a stored record.
    ASSERT_EQ(level->size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(level->keyAt(i), keys[i]);
    EXPECT_EQ(level->getInt("xPos"), -2);
    EXPECT_EQ(level->getLong("LastUpdate"), 12345);
    EXPECT_EQ(level->getByte("TerrainPopulated"), 1);
    // 16 x 16 columns of 128 cells are 32768 bytes, and the height map has one byte for each of
    // the 256 columns.
    EXPECT_EQ(level->getByteArray("Blocks")->size(), 32768u);
    EXPECT_EQ(level->getByteArray("HeightMap")->size(), 256u);
    // Both lists are empty here and must still name Compound as their element type.
    EXPECT_EQ(level->getList("Entities")->elementType, TagType::Compound);
    EXPECT_EQ(level->getList("TileEntities")->elementType, TagType::Compound);
}

TEST(ChunkStorage, SaveStepsWriteTwentyFourChunksEach) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    for (int i = 0; i < 30; ++i) getOrCreateChunk(s.world, i, 0).modified = true;
    int levelSaves = 0;
    SaveLevelData saveLevel = [&] {
        ++levelSaves;
        return kOk;
    };
    SaveProgress progress;
    ASSERT_TRUE(saveWorldStep(s.world, progress, saveLevel).has_value());
    EXPECT_TRUE(progress.saving);
    // 30 changed chunks less the 24 written by the first step.
    EXPECT_EQ(s.world.saveQueue.size(), 6u);
    ASSERT_TRUE(saveWorldStep(s.world, progress, saveLevel).has_value());
    // The second step writes the remaining 6 and ends the save. The third then finds nothing
    // changed, and the level data has been saved once over all three.
    EXPECT_FALSE(progress.saving);
    ASSERT_TRUE(saveWorldStep(s.world, progress, saveLevel).has_value());
    EXPECT_EQ(levelSaves, 1);
    for (const auto& [key, chunk] : s.world.chunks) EXPECT_FALSE(chunk->modified);
}

TEST(ChunkStorage, AutosaveReachesEveryChunkDespiteBusyOnes) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    // 100 chunks hold a tile entity and write at every pass; 5 plain ones
    // changed. A queue refilled at every pass would only ever reach the ~24
    // keys at its end.
    for (int i = 0; i < 105; ++i) getOrCreateChunk(s.world, i, 0).modified = true;
    // x = i * 16 puts one note block in each of chunks 0 to 99.
    for (int i = 0; i < 100; ++i) noteBlockAt(s.world, {i * 16, 1, 0});
    // Five passes of about 24 chunks cover some 120, enough for all 105 when a queue is worked to
    // its end before it is filled again.
    for (int pass = 0; pass < 5; ++pass) ASSERT_TRUE(autosaveWorld(s.world, nullptr).has_value());
    for (int i = 100; i < 105; ++i) EXPECT_FALSE(getChunk(s.world, i, 0)->modified) << i;
}

TEST(ChunkStorage, LockTakenByAnotherProgramStopsTheSave) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    Chunk* c = &getOrCreateChunk(s.world, 0, 0);
    c->modified = true;
    // Opening the folder again takes the lock even within one process, which stands in here for a
    // second program.
    auto other = openWorldDir(tmp.path() / "w");
    ASSERT_TRUE(other.has_value());
    auto r = saveChunk(s.world, 0, 0);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::SaveInUse);
    // The change is still owed to the disk, so the flag must survive the failed save.
    EXPECT_TRUE(c->modified);
    // The lock is checked before the region file is made, so the refused save leaves no new file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "w" / "region" / "r.0.0.shr"));
}

// A run of saves packs on worker threads but stores in the order of saving
// each chunk in turn: the region files come out byte for byte the same
// (timestamps aside), at a first save and at a second one that reuses
// sectors, and every chunk counts as saved.
TEST(ChunkStorage, RunOfSavesWritesTheFilesOfSavingEachInTurn) {
    TempFolder tmp;
    StoredWorld run(tmp.path() / "run"), each(tmp.path() / "each");
    for (uint32_t version : {7u, 8u}) {
        SCOPED_TRACE(version);
        buildArea(run.world, version);
        buildArea(each.world, version);
        size_t written = 0;
        // Which sectors a record gets depends on what was stored before it, so the byte comparison
        // below also checks the order of the stores.
        ASSERT_TRUE(saveAllChunks(run.world, &written).has_value());
        EXPECT_EQ(written, run.world.chunks.size());
        {
            EntitySaveRun entities(each.world);
            for (const auto& [key, chunk] : each.world.chunks)
                ASSERT_EQ(saveChunk(each.world, chunk->cx, chunk->cz), true);
        }
        for (const auto& [key, chunk] : run.world.chunks) {
            EXPECT_FALSE(chunk->modified);
            EXPECT_EQ(chunk->hadEntities, getChunk(each.world, chunk->cx, chunk->cz)->hadEntities);
        }
        size_t regions = 0;
        for (const auto& file : std::filesystem::directory_iterator(tmp.path() / "run" / "region")) {
            std::vector<uint8_t> a = test::fileBytes(file.path());
            std::vector<uint8_t> b = test::fileBytes(tmp.path() / "each" / "region" / file.path().filename());
            ASSERT_EQ(a.size(), b.size()) << file.path();
            ASSERT_GE(a.size(), 2u * kSectorBytes);
            // The second sector holds save times in seconds, and the two worlds may be saved in
            // different seconds. The first sector, the table of locations, is still compared.
            std::fill(a.begin() + kSectorBytes, a.begin() + 2 * kSectorBytes, 0); // the timestamps
            std::fill(b.begin() + kSectorBytes, b.begin() + 2 * kSectorBytes, 0);
            EXPECT_TRUE(a == b) << file.path();
            ++regions;
        }
        // A region is 32 chunks wide, so chunks -10 to 10 fall into regions -1 and 0 on each axis,
        // which makes 2 x 2 files.
        EXPECT_EQ(regions, 4u);
    }
}

// A saved record is written straight from the chunk, without the compound
// between; its bytes are those of serialising the chunk's compound: with
// entities, with tile entities, with a block kind past the built-in ones,
// and with none of them.
TEST(ChunkStorage, StoredRecordIsTheSerialisedCompound) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    buildArea(s.world, 7);
    getChunk(s.world, 0, 1)->setBlockId(5, 200);
    // (-1, -2) holds the chest and the pig, (2, -5) the item, (0, 1) the block of id 200 set
    // above, and (4, 4) nothing besides its cells.
    const std::pair<int32_t, int32_t> chunks[] = {{-1, -2}, {2, -5}, {0, 1}, {4, 4}};
    for (auto [cx, cz] : chunks) {
        SCOPED_TRACE(::testing::Message() << cx << "," << cz);
        TagList entities{TagType::Compound, {}};
        // Collects the entities and tile entities by hand, as the save does, so that the compound
        // is built from the same lists.
        ASSERT_TRUE(s.world.entityStoreHook.writeEntities(cx, cz, entities.items).has_value());
        TagList tiles{TagType::Compound, {}};
        writeTileEntities(s.world, cx, cz, tiles);
        auto expected = serializeRoot(buildChunkCompound(s.world, *getChunk(s.world, cx, cz), entities, tiles));
        ASSERT_TRUE(expected.has_value());
        ASSERT_EQ(saveChunk(s.world, cx, cz), true);
        auto stored = readRegionChunk(**regionFileFor(s.dir, cx, cz), cx, cz);
        ASSERT_TRUE(stored.has_value() && stored->has_value());
        auto bytes = decompressBuffer(Container::Zlib, (*stored)->payload, kStorageUnpackCap);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(*bytes == *expected);
    }
}

// A store that fails ends a run of saves with its error; the chunks whose
// records were packed but not stored still count as changed.
TEST(ChunkStorage, FailedRunOfSavesLeavesTheChunksChanged) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    for (int i = 0; i < 100; ++i) getOrCreateChunk(s.world, i, 0).modified = true;
    auto other = openWorldDir(tmp.path() / "w");
    ASSERT_TRUE(other.has_value());
    auto r = saveAllChunks(s.world);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::SaveInUse);
    // Packing a record must not clear the flag. Were it cleared before the store succeeded, these
    // changes would never be tried again.
    for (const auto& [key, chunk] : s.world.chunks) EXPECT_TRUE(chunk->modified);
    auto step = autosaveWorld(s.world, nullptr);
    ASSERT_FALSE(step.has_value());
    EXPECT_EQ(step.error(), Error::SaveInUse);
    for (const auto& [key, chunk] : s.world.chunks) EXPECT_TRUE(chunk->modified);
}

// Region file bytes without the timestamps sector, file by file.
std::map<std::string, std::vector<uint8_t>> regionBytes(const std::filesystem::path& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& file : std::filesystem::directory_iterator(folder / "region")) {
        std::vector<uint8_t> bytes = test::fileBytes(file.path());
        // A file shorter than two sectors has no whole timestamps sector, and filling it would
        // write past the end, so it is kept as it is.
        if (bytes.size() >= 2 * kSectorBytes)
            std::fill(bytes.begin() + kSectorBytes, bytes.begin() + 2 * kSectorBytes, 0);
        files[file.path().filename().string()] = std::move(bytes);
    }
    return files;
}

// The autosave whose records are packed off the calling thread stores the
// same records in the same order as autosaveWorld: the region files come out
// the same, pass after pass. A chunk written while its record is in flight
// stays changed, and the save at quitting stores its new cells, whether the
// records in flight were stored first or dropped.
TEST(ChunkStorage, AutosaveRunStoresWhatAutosaveStoresAndKeepsLaterChanges) {
    for (const bool dropInFlight : {false, true}) {
        SCOPED_TRACE(dropInFlight ? "dropped" : "stored");
        TempFolder tmp;
        StoredWorld plain(tmp.path() / "plain"), packed(tmp.path() / "packed");
        buildArea(plain.world, 7);
        buildArea(packed.world, 7);
        // Held by pointer so that the run can be destroyed in the middle of the test, with records
        // still in flight.
        auto run = std::make_unique<AutosaveRun>(packed.world);
        ChunkKey changed = 0;
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            if (pass == 0) queueChunksForSave(packed.world); // to know the first chunk saved
            // Saving takes keys from the back of the queue, so this is the chunk whose record is
            // made first. With 441 chunks and 24 taken in a pass, the queue does not run empty in
            // three passes.
            const ChunkKey first = packed.world.saveQueue.back();
            ASSERT_TRUE(autosaveWorld(plain.world, nullptr).has_value());
            ASSERT_TRUE(run->save(nullptr).has_value());
            // The save stores none of the records it made.
            EXPECT_GE(run->recordsInFlight(), size_t(kChunksPerSaveStep));
            if (pass == 0) {
                // Written after its record was made, in both worlds alike.
                changed = first;
                // In the plain world the record is already stored by now, while in the packed
                // world it is still in flight. Either way the chunk must count as changed again,
                // and storing the older record later must not clear that.
                for (World* w : {&plain.world, &packed.world}) {
                    Chunk& c = *getChunk(*w, chunkKeyX(first), chunkKeyZ(first));
                    c.setBlockId(blockIndex(3, 100, 4), 1);
                    c.markModified();
                }
            }
        }
        if (dropInFlight) {
            // Drops the records in flight unstored. Their chunks must still count as changed, or
            // the save at quitting would pass them over and the reopened world would lack them.
            run.reset();
        } else {
            ASSERT_TRUE(run->finish().has_value());
            EXPECT_EQ(run->recordsInFlight(), 0u);
            // Comparing the maps checks the names of the files as well as their bytes.
            EXPECT_EQ(regionBytes(tmp.path() / "packed"), regionBytes(tmp.path() / "plain"));
            for (const auto& [key, chunk] : plain.world.chunks) {
                const Chunk& other = *getChunk(packed.world, chunk->cx, chunk->cz);
                EXPECT_EQ(other.modified, chunk->modified) << chunk->cx << "," << chunk->cz;
                EXPECT_EQ(other.hadEntities, chunk->hadEntities) << chunk->cx << "," << chunk->cz;
            }
        }
        EXPECT_TRUE(getChunk(packed.world, chunkKeyX(changed), chunkKeyZ(changed))->modified);
        ASSERT_TRUE(saveAllChunks(packed.world).has_value()); // quitting
        // Opened after the last save of the packed world, which would lose the folder to it.
        StoredWorld reopened(tmp.path() / "packed");
        for (const auto& [key, chunk] : packed.world.chunks) {
            ASSERT_EQ(loadChunk(reopened.world, chunk->cx, chunk->cz), true);
            ASSERT_TRUE(sameContent(*getChunk(reopened.world, chunk->cx, chunk->cz), *chunk))
                << chunk->cx << "," << chunk->cz;
        }
        EXPECT_EQ(getChunk(reopened.world, chunkKeyX(changed), chunkKeyZ(changed))->blockAt(blockIndex(3, 100, 4)), 1);
    }
}

// A chunk that cannot be saved (here its region file is a link, which is
// never followed) is named in a warning and stays changed, while every run
// of saves goes on to the other chunks and the level data.
TEST(ChunkStorage, UnsavableChunkIsLoggedWhileTheRestSave) {
    using Save = std::function<Result<void>(World&, const SaveLevelData&)>;
    // Brings the ways of saving to one signature so that a single body can check them.
    // saveAllChunks takes no level function, so its entry calls it first, and a single
    // saveWorldStep is enough because four chunks are fewer than the 24 of a step.
    const std::pair<const char*, Save> runs[] = {
        {"autosave", [](World& w, const SaveLevelData& level) { return autosaveWorld(w, level); }},
        {"autosave run",
         [](World& w, const SaveLevelData& level) {
             AutosaveRun run(w);
             // save packs the records and finish stores them, so a failed store can show up as
             // late as finish. Both must run within this call for the warning to be captured.
             if (auto r = run.save(level); !r) return r;
             return run.finish();
         }},
        {"save step",
         [](World& w, const SaveLevelData& level) {
             SaveProgress progress;
             return saveWorldStep(w, progress, level);
         }},
        {"every chunk",
         [](World& w, const SaveLevelData& level) {
             if (auto r = level(); !r) return r;
             return saveAllChunks(w);
         }},
    };
    for (const auto& [name, save] : runs) {
        SCOPED_TRACE(name);
        TempFolder tmp;
        StoredWorld s(tmp.path() / "w");
        test::writeBytes(tmp.path() / "outside", {1, 2, 3});
        // Chunk 32 is the first one of region 1, so the link stands where its file would be, while
        // chunks 0 to 2 use region 0.
        std::filesystem::create_symlink(tmp.path() / "outside", tmp.path() / "w" / "region" / "r.1.0.shr");
        for (int cx : {0, 1, 2, 32}) getOrCreateChunk(s.world, cx, 0).modified = true;
        int levelSaves = 0;
        const SaveLevelData level = [&] {
            ++levelSaves;
            return kOk;
        };
        ::testing::internal::CaptureStderr();
        const auto r = save(s.world, level);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
        EXPECT_NE(log.find("chunk 32, 0 was not saved"), std::string::npos) << log;
        EXPECT_EQ(levelSaves, 1);
        for (int cx : {0, 1, 2}) EXPECT_FALSE(getChunk(s.world, cx, 0)->modified) << cx;
        EXPECT_TRUE(getChunk(s.world, 32, 0)->modified);
        // The link's target keeps its three bytes, which shows that nothing was written through
        // the link.
        EXPECT_EQ(test::fileBytes(tmp.path() / "outside"), (std::vector<uint8_t>{1, 2, 3}));
    }
}

// Stores a raw chunk compound as the record of (cx, cz).
void storeRecord(StoredWorld& s, int cx, int cz, const Compound& root) {
    auto bytes = serializeRoot(root);
    ASSERT_TRUE(bytes.has_value());
    auto packed = compressBuffer(Container::Zlib, *bytes);
    ASSERT_TRUE(packed.has_value());
    // Writes to the region file directly, past the checks of a save, so that a test can store a
    // damaged compound. It goes through the folder that s itself holds, so a later load in s.world
    // finds it.
    RegionFile& region = **regionFileFor(s.dir, cx, cz);
    ASSERT_TRUE(storeChunkData(region, cx, cz, *packed).has_value());
}

// The compound of a good chunk at version 3, without entities, for a test to damage or extend
// before it is stored.
Compound validRecord(int cx, int cz) {
    World w;
    Chunk* c = &getOrCreateChunk(w, cx, cz);
    fillChunk(*c, 3);
    return buildChunkCompound(w, *c, {}, {});
}

// The reference points into root, so changes through it change root. Root must hold a compound
// named Level, as nothing here checks for it.
Compound& levelOf(Compound& root) { return *root.find("Level")->as<Compound>(); }

TEST(ChunkStorage, DamagedRecordsAreGeneratedAgain) {
    // Each case spoils one tag and leaves the rest good. The block array is one byte short of
    // 32768, and two cases keep the right value in the wrong type: populated as an int and zPos as
    // a short. xPos says 6 in the record of chunk 5.
    const struct {
        const char* name;
        void (*damage)(Compound& level);
    } cases[] = {
        {"short blocks", [](Compound& l) { l.putByteArray("Blocks", std::vector<uint8_t>(32767, 1)); }},
        {"blocks as a string", [](Compound& l) { l.putString("Blocks", "x"); }},
        {"no height map", [](Compound& l) { l.put("HeightMap", Tag::intTag(0)); }},
        {"populated as int", [](Compound& l) { l.putInt("TerrainPopulated", 1); }},
        {"xPos of another chunk", [](Compound& l) { l.putInt("xPos", 6); }},
        {"zPos as a short", [](Compound& l) { l.putShort("zPos", 4); }},
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        StoredWorld s(tmp.path() / "w");
        Compound root = validRecord(5, 4);
        // A tile entity that would load if the chunk were good.
        Compound chest;
        // 85 / 16 and 70 / 16 round down to 5 and 4, so the chest does belong to chunk (5, 4) and
        // its absence later is due to the damage alone.
        writeTileEntityBase(chest, "Chest", {85, 3, 70});
        levelOf(root).getList("TileEntities");
        levelOf(root).put("TileEntities", Tag::list(TagList{TagType::Compound, {Tag::compound(chest)}}));
        c.damage(levelOf(root));
        storeRecord(s, 5, 4, root);
        auto loaded = loadChunk(s.world, 5, 4);
        ASSERT_TRUE(loaded.has_value()) << c.name;
        // Damage is reported as no chunk instead of an error, which lets the caller generate it
        // again.
        EXPECT_FALSE(*loaded) << c.name;
        EXPECT_EQ(getChunk(s.world, 5, 4), nullptr) << c.name;
        // The tile entities must not enter the world before the whole record has been accepted, or
        // a chest would stand in a chunk that is then generated anew.
        EXPECT_TRUE(s.world.chestTiles.empty()) << c.name;
    }
}

TEST(ChunkStorage, DamagedRegionEntriesAreGeneratedAgain) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    RegionFile& region = **regionFileFor(s.dir, 0, 0);
    ASSERT_TRUE(storeChunkData(region, 0, 0, std::vector<uint8_t>(10, 0)).has_value()); // not zlib
    EXPECT_EQ(loadChunk(s.world, 0, 0), false);
    EXPECT_EQ(loadChunk(s.world, 1, 0), false);                 // never stored
    // An entry keeps the first sector above the low byte and the number of sectors in it: one
    // sector at 900, far past the end of this small file. Changing the table in memory is enough
    // because s.world reads through the same open region file.
    region.locations[regionEntryIndex(2, 0)] = (900u << 8) | 1; // beyond the file
    EXPECT_EQ(loadChunk(s.world, 2, 0), false);
    EXPECT_TRUE(s.world.chunks.empty());
}

// Whether a chunk is stored is read from its region file's table, in a
// region file already open or not; one never written is not made by asking.
TEST(ChunkStorage, StoredChunksAreToldWithoutMakingRegionFiles) {
    TempFolder tmp;
    {
        StoredWorld s(tmp.path() / "w");
        fillChunk(getOrCreateChunk(s.world, 3, 4), 1);
        ASSERT_EQ(saveChunk(s.world, 3, 4), true);
        EXPECT_TRUE(chunkIsStored(s.world, 3, 4));
        EXPECT_FALSE(chunkIsStored(s.world, 4, 4)); // its region's, never stored
        // Chunk 40 lies in region 1, which has no file. Asking must answer no without creating
        // one, as the next check shows.
        EXPECT_FALSE(chunkIsStored(s.world, 40, 4));
        EXPECT_FALSE(std::filesystem::exists(tmp.path() / "w" / "region" / regionFileName(1, 0)));
    }
    StoredWorld reopened(tmp.path() / "w");
    // The new world has not opened a region file yet, so this answer has to come from the disk.
    EXPECT_TRUE(chunkIsStored(reopened.world, 3, 4));
    EXPECT_FALSE(chunkIsStored(reopened.world, 3, 5));
    World alone; // no world folder
    EXPECT_FALSE(chunkIsStored(alone, 3, 4));
}

TEST(ChunkStorage, TileEntitiesOutsideTheChunkAreDropped) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    Compound root = validRecord(0, 0);
    TagList tiles{TagType::Compound, {}};
    // The first position alone lies in chunk (0, 0): x = 16 belongs to the next chunk, z = -1 to
    // the one before, and heights 128 and -1 are outside 0 to 127.
    const BlockPos positions[] = {{3, 4, 5}, {16, 4, 5}, {3, 4, -1}, {3, 128, 5}, {3, -1, 5}};
    for (BlockPos p : positions) {
        Compound t;
        writeTileEntityBase(t, "Music", p);
        tiles.items.push_back(Tag::compound(t));
    }
    levelOf(root).put("TileEntities", Tag::list(tiles));
    storeRecord(s, 0, 0, root);
    ASSERT_EQ(loadChunk(s.world, 0, 0), true);
    ASSERT_EQ(s.world.noteBlockTiles.size(), 1u);
    EXPECT_TRUE(s.world.noteBlockTiles.contains({3, 4, 5}));
    // Set by the load, so that if the note block is removed later, the next save still rewrites
    // the record without it.
    EXPECT_TRUE(getChunk(s.world, 0, 0)->hadEntities);
}

TEST(ChunkStorage, PaletteRemapsStoredIds) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    Compound root = validRecord(0, 0);
    std::vector<uint8_t> blocks(32768, 0);
    // One cell for each palette entry below. 44 is what the short 300 becomes when cut to a byte.
    blocks[0] = 44;
    blocks[1] = 200;
    blocks[2] = 1;
    levelOf(root).putByteArray("Blocks", blocks);
    auto entry = [](Tag id, std::string_view key) {
        Compound e;
        e.put("Id", std::move(id));
        e.putString("Key", key);
        return Tag::compound(e);
    };
    TagList palette{TagType::Compound,
                    {entry(Tag::shortTag(300), "no_such_block"), // 300 & 255 = 44: becomes air
                     entry(Tag::intTag(200), "no_such_block"),   // an int id is skipped
                     entry(Tag::byte(1), "")}};                  // an empty key is air
    levelOf(root).put("BlockPalette", Tag::list(palette));
    // A record of compression 1 (gzip) is read too.
    auto packed = compressBuffer(Container::Gzip, *serializeRoot(root));
    // Takes the compression number and the packed bytes directly, so no region file is involved.
    ASSERT_EQ(loadChunkRecord(s.world, 0, 0, 1, *packed), true);
    const Chunk& c = *getChunk(s.world, 0, 0);
    EXPECT_EQ(c.blocks[0], 0);
    // The entry for 200 was skipped, and an id that no entry maps keeps its stored value.
    EXPECT_EQ(c.blocks[1], 200);
    EXPECT_EQ(c.blocks[2], 0);
}

TEST(ChunkStorage, DamagedCorpusIsRefused) {
    const char* data = std::getenv("QUARROW_TEST_DATA"); // overrides the source tree's copy
    if (data == nullptr) data = QUARROW_TEST_DATA_DIR;
    // The corpus lies beside the data folder, hence parent_path. A value ending in a slash would
    // give the data folder itself and miss the corpus.
    const auto corpus = std::filesystem::path(data).parent_path() / "fuzz" / "corpus" / "fuzz_chunk_loader";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // Finding the prefix at position 0 means the name starts with it, and other files in the
        // folder are passed over.
        if (entry.path().filename().string().rfind("damaged-", 0) != 0) continue;
        auto bytes = test::fileBytes(entry.path());
        ASSERT_FALSE(bytes.empty());
        World world;
        // The first byte of a corpus file is the compression number, and the rest is the packed
        // record.
        auto r = loadChunkRecord(world, 0, 0, bytes[0], std::span(bytes).subspan(1));
        ASSERT_TRUE(r.has_value()) << entry.path();
        EXPECT_FALSE(*r) << entry.path();
        EXPECT_TRUE(world.chunks.empty() && world.chestTiles.empty()) << entry.path();
        ++count;
    }
    // Without this, a folder that held no damaged files would pass with nothing checked.
    EXPECT_GE(count, 5);
}

TEST(ChunkUnload, SavedThenGoneWithItsTilesAndBackAsItWas) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    Chunk& chunk = getOrCreateChunk(s.world, 2, -3);
    fillChunk(chunk, 5);
    s.world.populatedChunks.insert(chunkKey(2, -3));
    signAt(s.world, {2 * 16 + 1, 70, -3 * 16 + 2}).lineLengths[0] = 0;
    // x = 35, z = -48 is in chunk (2, -3). The chest below, at x = 48, is just across the border
    // in chunk (3, -3).
    chestAt(s.world, {2 * 16 + 3, 40, -3 * 16}).slots[0] = ItemStack::of(4, 9);
    chestAt(s.world, {3 * 16, 40, -3 * 16}); // the next chunk's: stays
    // A copy, because unloading destroys the chunk and leaves the reference to it dangling.
    const auto blocks = chunk.blocks;
    // This lookup leaves the chunk's pointer in the cache. If unloading did not clear it, the
    // lookup afterwards would return the destroyed chunk.
    ASSERT_EQ(getChunk(s.world, 2, -3), &chunk); // in the lookup cache
    auto unloaded = unloadChunk(s.world, 2, -3);
    ASSERT_TRUE(unloaded && *unloaded);
    EXPECT_EQ(getChunk(s.world, 2, -3), nullptr);
    EXPECT_FALSE(s.world.populatedChunks.contains(chunkKey(2, -3)));
    EXPECT_TRUE(s.world.signTiles.empty());
    EXPECT_EQ(s.world.chestTiles.size(), 1u);
    auto loaded = loadChunk(s.world, 2, -3);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_TRUE(getChunk(s.world, 2, -3)->blocks == blocks);
    EXPECT_TRUE(s.world.populatedChunks.contains(chunkKey(2, -3)));
    EXPECT_EQ(s.world.signTiles.size(), 1u);
    EXPECT_EQ(s.world.chestTiles.at({2 * 16 + 3, 40, -3 * 16}).slots[0].count, 9);
}

// Stored entities leave with their chunk and come back with it; what is
// never stored, a rider's seat or a player keeps the chunk loaded.
TEST(ChunkUnload, StoredEntitiesLeaveWithTheChunkOthersKeepIt) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    fillChunk(getOrCreateChunk(s.world, 0, 0), 1);
    GameRandom random(1);
    EntityStore& store = s.world.entities;
    store.mobs.push_back({createMob(MobKind::Cow, {3.5, 65, 3.5}, random)});
    store.boats.push_back(BoatEntity{});
    // 15.9 still rounds down to chunk 0 and 16.0 is chunk 1, so the two boats test the exact
    // border.
    store.boats.back().base.pos = {15.9, 70, 0.1};
    store.boats.push_back(BoatEntity{});
    store.boats.back().base.pos = {16.0, 70, 0.1}; // the next chunk's: stays
    ItemEntity item;
    item.base.pos = {1.5, 64, 14.5};
    item.stack = ItemStack::of(4, 3);
    store.items.push_back(item);

    // Each keeper adds one thing that must hold the chunk and then takes it away, so the next one
    // is tested alone and the final unload can succeed.
    struct Keeper {
        const char* name;
        std::function<void(World&)> add, remove;
    };
    const Keeper keepers[] = {
        {"a fireball",
         [](World& w) {
             w.entities.fireballs.push_back({});
             w.entities.fireballs.back().base.pos = {8, 70, 8};
         },
         [](World& w) { w.entities.fireballs.clear(); }},
        {"a ridden minecart",
         [](World& w) {
             w.entities.minecarts.push_back({});
             w.entities.minecarts.back().base.pos = {8, 70, 8};
             w.entities.minecarts.back().riderId = 99;
         },
         [](World& w) { w.entities.minecarts.clear(); }},
        {"a player",
         [](World& w) {
             auto p = std::make_shared<PlayerEntity>();
             p->base.pos = {2, 65, 2};
             addPlayer(w, p);
         },
         [](World& w) { removePlayer(w, w.playerEntities.front()->base.entityId); }},
    };
    for (const Keeper& k : keepers) {
        SCOPED_TRACE(k.name);
        k.add(s.world);
        auto kept = unloadChunk(s.world, 0, 0);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(*kept);
        EXPECT_NE(getChunk(s.world, 0, 0), nullptr);
        // A refused unload must remove nothing: the cow, two boats and the item are still there.
        EXPECT_EQ(store.mobs.size() + store.boats.size() + store.items.size(), 4u);
        k.remove(s.world);
    }

    ASSERT_TRUE(unloadChunk(s.world, 0, 0).value_or(false));
    EXPECT_TRUE(store.mobs.empty() && store.items.empty());
    ASSERT_EQ(store.boats.size(), 1u);
    EXPECT_EQ(store.boats[0].base.pos.x, 16.0);
    ASSERT_TRUE(loadChunk(s.world, 0, 0).value_or(false));
    ASSERT_EQ(store.mobs.size(), 1u);
    EXPECT_EQ(store.mobs[0].kind(), MobKind::Cow);
    // The boat that stayed in the next chunk and the one that came back with this chunk.
    EXPECT_EQ(store.boats.size(), 2u);
    ASSERT_EQ(store.items.size(), 1u);
    EXPECT_EQ(store.items[0].stack, ItemStack::of(4, 3));

    World memoryOnly;
    fillChunk(getOrCreateChunk(memoryOnly, 0, 0), 1);
    // value_or(true) makes an error fail this check too, so that just a plain refusal passes.
    EXPECT_FALSE(unloadChunk(memoryOnly, 0, 0).value_or(true)); // nowhere to keep it
    EXPECT_NE(getChunk(memoryOnly, 0, 0), nullptr);
}

// A stored record's unpacked bytes.
std::vector<uint8_t> storedBytes(StoredWorld& s, int32_t cx, int32_t cz) {
    auto stored = readRegionChunk(**regionFileFor(s.dir, cx, cz), cx, cz);
    EXPECT_TRUE(stored.has_value() && stored->has_value());
    if (!stored || !stored->has_value()) return {};
    // Unpacks with four times the limit of a load, so that a record somewhat too large can still
    // be measured by the caller instead of being refused here.
    return decompressBuffer(Container::Zlib, (*stored)->payload, 4 * kStorageUnpackCap)
        .value_or(std::vector<uint8_t>{});
}

// A full chest cart at (x, z) of chunk (0, 0).
MinecartEntity chestCart(double x, double z) {
    MinecartEntity cart;
    cart.base = newEntityBase({x, 70, z}, kMinecartWidth, kMinecartHeight);
    cart.kind = MinecartKind::Chest;
    for (auto& slot : cart.slots) slot = ItemStack::of(4, 64);
    return cart;
}

// A chunk with more entities than a record may hold, by count or by bytes,
// is written with what fits, and the load takes all of it: blocks and tile
// entities whole, the entities a player placed, tamed or saddled, then
// mobs, then dropped items; a warning counts what was left out by id.
TEST(ChunkStorage, RecordsOfCrowdedChunksHoldWhatTheLoadTakes) {
    // With the boat, painting, wolf and saddled pig, the first case has 4200 + 70 + 4 = 4274
    // entities. A record holds 4096, so those four leave room for 4092 plain pigs, and 108 pigs
    // and 70 items make the 178 left out. In the last case the limit on bytes is reached before
    // the one on count.
    const struct {
        const char* name;
        size_t pigs, items, carts; // besides a boat, a painting, a tamed wolf and a saddled pig
        size_t loadedPigs;
        const char* warning;
    } cases[] = {
        {"4274 entities", 4200, 70, 0, 4092, "178 of its 4274 entities were left out"},
        {"5523 entities", 5400, 119, 0, 4092, "1427 of its 5523 entities were left out"},
        {"a mebibyte of chest carts", 0, 40, 1100, 0, " bytes: 40 Item "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        StoredWorld s(tmp.path() / "w");
        Chunk& chunk = getOrCreateChunk(s.world, 0, 0);
        fillChunk(chunk, 4);
        chestAt(s.world, {1, 61, 1}).slots[3] = ItemStack::of(280, 7);
        EntityStore& store = s.world.entities;
        GameRandom random(3);
        auto at = [](size_t i) {
            // Spreads the entities over 15 x 15 columns inside the chunk, starting over after 225:
            // i = 17 stands at x = 2.5, z = 1.5.
            return Vec3{0.5 + static_cast<double>(i % 15), 70, 0.5 + static_cast<double>(i / 15 % 15)};
        };
        for (size_t i = 0; i < c.pigs; ++i) store.mobs.push_back({createMob(MobKind::Pig, at(i), random)});
        for (size_t i = 0; i < c.items; ++i) {
            ItemEntity item;
            item.base = newEntityBase(at(i), 0.25, 0.25);
            item.stack = ItemStack::of(4, 1);
            store.items.push_back(item);
        }
        for (size_t i = 0; i < c.carts; ++i) store.minecarts.push_back(chestCart(at(i).x, at(i).z));
        // The wolf and the saddled pig come after the plain pigs in the store, so keeping entities
        // in store order would lose them. They survive only if the choice is made by importance.
        MobHandle wolf = createMob(MobKind::Wolf, {8.5, 70, 8.5}, random);
        static_cast<WolfMob&>(*wolf).tamed = true;
        static_cast<WolfMob&>(*wolf).ownerName.assign("Player");
        store.mobs.push_back({std::move(wolf)});
        MobHandle saddled = createMob(MobKind::Pig, {9.5, 70, 8.5}, random);
        static_cast<PigMob&>(*saddled).saddled = true;
        store.mobs.push_back({std::move(saddled)});
        store.boats.push_back({});
        store.boats.back().base = newEntityBase({4.5, 70, 4.5}, kBoatWidth, kBoatHeight);
        PaintingEntity painting;
        paintingSetFacing(painting, {5, 70, 5}, 0, 0);
        store.paintings.push_back(painting);
        // The 2 are the boat and the painting. The same sum after the save shows that leaving
        // entities out of the record does not remove them from the world.
        const size_t stored = store.mobs.size() + store.items.size() + store.minecarts.size() + 2;

        ::testing::internal::CaptureStderr();
        const auto saved = saveChunk(s.world, 0, 0);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(saved, true) << log;
        EXPECT_NE(log.find("chunk 0, 0: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        EXPECT_EQ(store.mobs.size() + store.items.size() + store.minecarts.size() + 2, stored); // all still in play
        const size_t recordBytes = storedBytes(s, 0, 0).size();
        EXPECT_LE(recordBytes, kStorageUnpackCap);

        StoredWorld later(tmp.path() / "w");
        ::testing::internal::CaptureStderr();
        const auto loaded = loadChunk(later.world, 0, 0);
        const std::string loadLog = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded, true);
        // A silent load shows that the record was within its limits and that nothing was dropped a
        // second time.
        EXPECT_EQ(loadLog, "");
        EXPECT_TRUE(sameContent(*getChunk(later.world, 0, 0), chunk));
        EXPECT_EQ(later.world.chestTiles.at({1, 61, 1}).slots[3], ItemStack::of(280, 7));
        const EntityStore& got = later.world.entities;
        EXPECT_EQ(got.boats.size(), 1u);
        EXPECT_EQ(got.paintings.size(), 1u);
        size_t tamed = 0, saddledPigs = 0, pigs = 0;
        for (const MobEntry& m : got.mobs) {
            if (m.kind() == MobKind::Wolf && static_cast<const WolfMob&>(*m.mob).tamed) ++tamed;
            // The conditional picks which of the two counters is raised.
            if (m.kind() == MobKind::Pig) ++(static_cast<const PigMob&>(*m.mob).saddled ? saddledPigs : pigs);
        }
        EXPECT_EQ(tamed, 1u);
        EXPECT_EQ(saddledPigs, 1u);
        EXPECT_EQ(pigs, c.loadedPigs);
        EXPECT_TRUE(got.items.empty());
        if (c.carts == 0) {
            EXPECT_EQ(got.mobs.size() + got.items.size() + 2, kMaxEntitiesPerChunk);
        } else {
            // As many carts as the bytes hold, the first written, each full.
            EntityStore one;
            // Measures one full cart by itself. If the record had room for one more cart, the
            // writer would have stopped too early.
            one.minecarts.push_back(chestCart(0.5, 0.5));
            std::vector<Tag> written;
            ASSERT_TRUE(writeEntityListTag(one, 0, 0, written));
            std::vector<uint8_t> cartBytes;
            ASSERT_TRUE(writeTagPayload(cartBytes, written[0]));
            EXPECT_GT(recordBytes + cartBytes.size(), kStorageUnpackCap); // one more would not fit
            EXPECT_LT(got.minecarts.size(), c.carts);
            for (size_t i = 0; i < got.minecarts.size(); ++i) {
                ASSERT_EQ(got.minecarts[i].slots, chestCart(0, 0).slots) << i;
                // The carts kept are the first ones of the store and in the same order, not just
                // any that fitted.
                ASSERT_EQ(got.minecarts[i].base.pos, store.minecarts[i].base.pos) << i;
            }
        }
    }
}

// Blocks and tile entities that alone would unpack past what a load takes
// write no record: the good one stored before stays, and the chunk stays
// loaded and changed until it fits again.
TEST(ChunkStorage, ChunkNoRecordCanHoldKeepsItsStoredRecord) {
    TempFolder tmp;
    StoredWorld s(tmp.path() / "w");
    Chunk& chunk = getOrCreateChunk(s.world, 0, 0);
    fillChunk(chunk, 4);
    chestAt(s.world, {1, 61, 1}).slots[0] = ItemStack::of(4, 1);
    ASSERT_EQ(saveChunk(s.world, 0, 0), true);
    const std::vector<uint8_t> good = storedBytes(s, 0, 0);
    for (int i = 0; i < 1100; ++i) {
        // Gives 1100 different cells, all above the chest at height 61: i = 1099 is x = 11, z = 4
        // and y = 62 + 4 = 66. The cleanup further down repeats the same formula to remove exactly
        // these.
        ChestTile& chest = chestAt(s.world, {i & 15, 62 + i / 256, (i >> 4) & 15});
        for (auto& slot : chest.slots) slot = ItemStack::of(4, 64);
    }
    s.world.entities.boats.push_back({});
    s.world.entities.boats.back().base = newEntityBase({4.5, 70, 4.5}, kBoatWidth, kBoatHeight);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(saveChunk(s.world, 0, 0), false);
    // Unloading saves first, and since no record can be written it must keep the chunk with its
    // chests and its boat. Letting go of them here would lose them.
    const auto unloaded = unloadChunk(s.world, 0, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("chunk 0, 0: its blocks and tile entities alone exceed"), std::string::npos) << log;
    ASSERT_TRUE(unloaded.has_value());
    EXPECT_FALSE(*unloaded);
    ASSERT_NE(getChunk(s.world, 0, 0), nullptr);
    EXPECT_TRUE(getChunk(s.world, 0, 0)->modified);
    EXPECT_EQ(s.world.chestTiles.size(), 1101u);
    EXPECT_EQ(s.world.entities.boats.size(), 1u);
    // The smaller record from the first save is still in the file, byte for byte.
    EXPECT_TRUE(storedBytes(s, 0, 0) == good);

    for (int i = 0; i < 1100; ++i) s.world.chestTiles.erase({i & 15, 62 + i / 256, (i >> 4) & 15});
    // With the extra chests gone the record fits again, so the same call now stores the chunk,
    // boat included, and lets it go.
    ASSERT_EQ(unloadChunk(s.world, 0, 0), true);
    EXPECT_TRUE(s.world.entities.boats.empty());
    StoredWorld later(tmp.path() / "w");
    ASSERT_EQ(loadChunk(later.world, 0, 0), true);
    EXPECT_EQ(later.world.chestTiles.size(), 1u);
    EXPECT_EQ(later.world.entities.boats.size(), 1u);
}

} // namespace
} // namespace quarrow
