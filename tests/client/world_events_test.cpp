// The client's world events and note particles, with a sound hook that
// records what it is asked to play.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/render/world_events.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"

namespace quarrow {
namespace {

// Fires world events and a note particle at a bare application record and checks the sounds,
// particles and random draws that result. The fixture seeds the world's generator and installs
// hooks that append to two vectors. A test calls onWorldEvent or spawnNoteParticle, then reads
// those vectors and the world's particle list. Results pile up within a test, so a loop that
// counts them per case has to clear them first.
struct Played {
    std::string name;
    Vec3 at;
    float volume, pitch;
};

class WorldEvents : public ::testing::Test {
protected:
    WorldEvents() {
        app.world.random = GameRandom(42);
        app.world.soundHook.playSound = [this](std::string_view name, Vec3 at, float volume, float pitch) {
            played.push_back({std::string(name), at, volume, pitch});
        };
        app.world.soundHook.playRecord = [this](std::string_view title, BlockPos) { records.emplace_back(title); };
    }
    // The body runs while played and records still exist. They are declared after app and so
    // destroyed before it, while the hooks inside app still refer to them.
    ~WorldEvents() override { resetClientWorld(app); }
    std::vector<Particle>& particles() { return app.world.entities.particles; }

    AppState app;
    std::vector<Played> played;
    std::vector<std::string> records;
};

TEST_F(WorldEvents, BrokenBlockSoundsAndBurstsIntoSixtyFourFragments) {
    onWorldEvent(app, 1006, {2, 64, 3}, block::kStone); // any id without a row of its own
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].name, "step.stone");
    EXPECT_EQ(played[0].at, (Vec3{2.5, 64.5, 3.5}));
    EXPECT_FLOAT_EQ(played[0].pitch, 0.8f);
    ASSERT_EQ(particles().size(), 64u);
    for (const Particle& p : particles()) {
        EXPECT_EQ(p.kind, ParticleKind::BlockFragment);
        EXPECT_EQ(p.tile, blockInfo(block::kStone).faceTextures[0]);
        EXPECT_FLOAT_EQ(p.red, 0.6f);
    }
    // The corners fit a 4 x 4 x 4 grid of fragments: the first sits at 0.125 into the block on
    // each axis, the last at 0.125 + 3 * 0.25 = 0.875.
    EXPECT_EQ(particles()[0].pos, (Vec3{2.125, 64.125, 3.125}));
    EXPECT_EQ(particles()[63].pos, (Vec3{2.875, 64.875, 3.875}));
    // Air breaks silently and draws no numbers.
    const int64_t next = GameRandom(app.world.random).nextLong();
    // The expected number came from a copy of the generator, so app.world.random has not moved
    // yet. If the event drew even once, the two would differ below.
    onWorldEvent(app, kEventBlockBroken, {0, 64, 0}, 0);
    EXPECT_EQ(played.size(), 1u);
    EXPECT_EQ(app.world.random.nextLong(), next);
}

TEST_F(WorldEvents, FragmentTilesAndSoundsByBlock) {
    struct Case {
        // The block id sits in the low byte and a second value in the byte above: crops with 7
        // there show tile 95. The last case sets higher bits too, which must not change the block
        // looked up.
        int32_t data;
        uint8_t tile;
        const char* sound;
        float pitch;
    };
    const std::initializer_list<Case> cases{
        {block::kCrops | 7 << 8, 95, "step.grass", 0.8f},
        {block::kSand, blockInfo(block::kSand).faceTextures[0], "step.gravel", 0.8f},
        {block::kIronBlock, blockInfo(block::kIronBlock).faceTextures[0], "step.stone", 1.2f},
        {block::kGlass, blockInfo(block::kGlass).faceTextures[0], "random.glass", 0.8f},
        // Ids past the game's rows are rows of the registry all the same.
        {200 | 0xFF << 8 | 0x7F000000, blockInfo(200).faceTextures[0], "step.stone", 0.8f},
    };
    for (const Case& c : cases) {
        particles().clear();
        played.clear();
        onWorldEvent(app, kEventBlockBroken, {0, 64, 0}, c.data);
        ASSERT_EQ(particles().size(), 64u) << c.data;
        EXPECT_EQ(particles()[0].tile, c.tile) << c.data;
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].name, c.sound) << c.data;
        EXPECT_FLOAT_EQ(played[0].pitch, c.pitch) << c.data;
    }
}

TEST_F(WorldEvents, RandomDrawsAreTakenWithoutASoundSlot) {
    app.world.soundHook = {};
    struct Case {
        uint32_t event;
        int steps; // generator steps
    };
    for (const Case c : {Case{kEventDoorToggled, 3}, Case{kEventFizz, 2}}) {
        // The copy starts from wherever the previous case left the generator, so the cases may run
        // in a row. The step count must hold with no hook installed, or muting sound would shift
        // later random results.
        GameRandom expected(app.world.random);
        for (int i = 0; i < c.steps; ++i) expected.next(1);
        onWorldEvent(app, c.event, {0, 64, 0}, 0);
        EXPECT_EQ(app.world.random.nextLong(), expected.nextLong()) << c.event;
    }
}

TEST_F(WorldEvents, DoorFizzRecordAndDispenserSmoke) {
    onWorldEvent(app, kEventDoorToggled, {1, 2, 3}, 0);
    onWorldEvent(app, kEventFizz, {1, 2, 3}, 0);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(played[0].name == "random.door_open" || played[0].name == "random.door_close");
    EXPECT_EQ(played[0].at, (Vec3{1.5, 2.5, 3.5}));
    EXPECT_EQ(played[1].name, "random.fizz");
    EXPECT_FLOAT_EQ(played[1].volume, 0.5f);
    for (const int32_t data : {0, -5, 70000, int32_t{item::kRecord13}})
        onWorldEvent(app, kEventRecord, {0, 0, 0}, data);
    // Data that names no record still reaches the hook, with an empty title, so the hook is called
    // four times in all.
    EXPECT_EQ(records, (std::vector<std::string>{"", "", "", std::string(*itemInfo(item::kRecord13).recordTitle)}));
    struct Smoke {
        int32_t data;
        Vec3 centre;
    };
    // Data 4 leaves the centre in the middle of the block, while 5 moves it by 0.6 along x, from
    // 0.5 to 1.1. The smallest int32_t only has to yield ten particles.
    for (const Smoke s : {Smoke{4, {0.5, 0.5, 0.5}}, Smoke{5, {1.1, 0.5, 0.5}}, Smoke{-2147483647 - 1, {}}}) {
        particles().clear();
        onWorldEvent(app, kEventSmoke, {0, 0, 0}, s.data);
        ASSERT_EQ(particles().size(), 10u) << s.data;
        if (s.data < 0) continue; // any data gives a direction
        for (const Particle& p : particles()) {
            EXPECT_NEAR(p.pos.x, s.centre.x + 0.01 * (s.data == 5), 1e-9) << s.data; // no sideways spread along x
            EXPECT_EQ(p.kind, ParticleKind::Smoke);
        }
    }
}

TEST_F(WorldEvents, NoteColourGoesRoundTheWheel) {
    spawnNoteParticle(app, {0, 64, 0}, 0, 6);
    ASSERT_EQ(particles().size(), 1u);
    const Particle& p = particles()[0];
    EXPECT_EQ(p.kind, ParticleKind::Note);
    EXPECT_EQ(p.tile, 64);
    EXPECT_EQ(p.life, 6);
    EXPECT_EQ(p.pos, (Vec3{0.5, 65.2, 0.5}));
    // The values fit 0.35 + 0.65 * cos at angles a third of a turn apart: 1.0 for red at angle 0,
    // and 0.35 - 0.325 = 0.025 for the other two.
    EXPECT_FLOAT_EQ(p.red, 1.0f);
    EXPECT_NEAR(p.green, 0.025f, 1e-3);
    EXPECT_NEAR(p.blue, 0.025f, 1e-3);
}

} // namespace
} // namespace quarrow
