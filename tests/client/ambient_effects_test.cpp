// The effects around the player each client tick, on small hand-made worlds.
#include "client/app/ambient_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/app/app_state.h"
#include "client/weather_fixture.h"

namespace quarrow::test {
namespace {

// Runs tickAmbientEffects on a small world of nine chunks and looks at what it leaves behind:
// particles in the world's entity list, sounds caught by a hook, and the state of the world's
// random. The fixture seeds that random, so a test meets the same draws on every run. Heard sounds
// pile up over the ticks, and the tests clear them, or the particles, before a case whose result
// they count. Blocks, weather and options outlast a case too, so the next one sets what it depends
// on.
struct Heard {
    std::string name;
    Vec3 at;
    float volume, pitch;
};

class AmbientEffectsTest : public ::testing::Test {
protected:
    AmbientEffectsTest() {
        makeChunks(world(), -1, 1, -1, 1, 64);
        world().random.setSeed(2024);
        standAt({8.5, 64, 8.5});
        listen();
    }

    World& world() { return app->world; }
    std::vector<Particle>& particles() { return world().entities.particles; }
    // The previous position is set along with the current one, so the move does not look like
    // motion within a tick.
    void standAt(Vec3 feet) { app->player->base.pos = app->player->base.prevPos = feet; }
    void listen() {
        // The name comes as a view and is copied into a string, because the record is read after
        // the call has returned.
        world().soundHook.playSound = [this](std::string_view name, Vec3 at, float volume, float pitch) {
            heard.push_back({std::string(name), at, volume, pitch});
        };
    }
    // Covers x and z from -16 to 31, just the nine chunks the constructor makes. The chunk pointer
    // is used unchecked, so wider bounds need more chunks first.
    void fill(int y0, int y1, uint8_t id, uint8_t metadata) {
        for (int32_t x = -16; x < 32; ++x) {
            for (int32_t z = -16; z < 32; ++z) {
                for (int y = y0; y <= y1; ++y) {
                    Chunk* c = chunkAt(world(), {x, y, z});
                    c->setBlockId(blockIndexOf({x, y, z}), id);
                    setNibble(c->metadata, blockIndexOf({x, y, z}), metadata);
                }
            }
        }
    }
    // Ticks until one makes a particle; the particles of that tick.
    std::vector<Particle> firstEffect() {
        // The particle list must be empty on entry, or the first tick returns leftovers. An effect
        // hangs on random draws hitting the right block, hence the many tries; when none comes the
        // result is empty, and the caller must check before indexing it.
        for (int i = 0; i < 400; ++i) {
            EXPECT_TRUE(tickAmbientEffects(*app).has_value());
            if (!particles().empty()) return particles();
        }
        ADD_FAILURE() << "no effect in 400 ticks";
        return {};
    }

    std::unique_ptr<AppState> app = std::make_unique<AppState>();
    std::vector<Heard> heard;
};

TEST_F(AmbientEffectsTest, AThousandBlocksAroundThePlayerAndNoneBelowTheWorld) {
    fill(0, kWorldHeight - 1, 50, 5); // standing torches everywhere: smoke and flame per tick
    ASSERT_TRUE(tickAmbientEffects(*app).has_value());
    EXPECT_EQ(particles().size(), 2u * kDisplayTicksPerTick);
    EXPECT_EQ(particles()[0].kind, ParticleKind::Smoke);
    EXPECT_EQ(particles()[1].kind, ParticleKind::Flame);
    particles().clear();
    standAt({8.5, 0, 8.5}); // about half the draws fall below y 0
    ASSERT_TRUE(tickAmbientEffects(*app).has_value());
    // Each draw that lands on a torch leaves two particles, so the bounds allow 450 to 620 hits,
    // around half of the draws.
    EXPECT_GT(particles().size(), 2u * 450);
    EXPECT_LT(particles().size(), 2u * 620);
}

TEST_F(AmbientEffectsTest, OnlyFlowingWaterGurgles) {
    struct Case {
        uint8_t metadata;
        bool sounds;
    };
    // Metadata 0, 8 and 13 stay silent while 1 and 7 sound, which pins both ends of the flowing
    // range. The sound comes by chance, so each case gets ten ticks.
    for (const Case c : {Case{0, false}, Case{8, false}, Case{13, false}, Case{1, true}, Case{7, true}}) {
        fill(50, 78, 9, c.metadata);
        heard.clear();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(tickAmbientEffects(*app).has_value());
        EXPECT_EQ(!heard.empty(), c.sounds) << int(c.metadata);
        for (const Heard& h : heard) EXPECT_EQ(h.name, "liquid.water");
    }
}

TEST_F(AmbientEffectsTest, TheSameDrawsWithoutASoundEngine) {
    fill(50, 78, 9, 3);
    const GameRandom start = world().random;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tickAmbientEffects(*app).has_value());
    ASSERT_FALSE(heard.empty());
    const uint64_t withSound = world().random.state;
    // Replays the same five ticks from the saved random with an empty hook. Were a draw skipped
    // for want of a sound engine, the two end states would part; the check that something was
    // heard keeps the comparison from being an empty one.
    world().random = start;
    world().soundHook = {};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tickAmbientEffects(*app).has_value());
    EXPECT_EQ(world().random.state, withSound);
}

TEST_F(AmbientEffectsTest, TorchSmokeAndFire) {
    struct Case {
        const char* name;
        uint8_t id, metadata;
        uint8_t side; // a block west of it, 0 for none
        bool overNetherrack;
        size_t smoke;
        double dx0, dx1, dy0, dy1; // where the first smoke rises, from the block's corner
    };
    // The wall torch's smoke is the standing torch's moved by 0.27 towards the west and 0.22 up:
    // 0.5 - 0.27 = 0.23 and 0.7 + 0.22 = 0.92. Equal bounds mean a fixed spot, others a random one
    // within the range.
    const Case cases[] = {
        {"a standing torch", 50, 5, 0, false, 1, 0.5, 0.5, 0.7, 0.7},
        {"a wall torch", 50, 1, 0, false, 1, 0.23, 0.23, 0.92, 0.92},
        {"fire on netherrack", 51, 0, 0, true, 3, 0, 1, 0.5, 1},
        {"fire beside planks", 51, 0, 5, false, 2, 0, 0.1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockPos at{8, 70, 8}; // the player's own column, in the air
        standAt({8.5, 70, 8.5});
        putBlock(world(), at, c.id, c.metadata);
        // Writes air where no netherrack is wanted, so that a case does not inherit the block
        // below from the one before.
        putBlock(world(), {at.x, at.y - 1, at.z}, c.overNetherrack ? 87 : 0);
        putBlock(world(), {at.x - 1, at.y, at.z}, c.side);
        particles().clear();
        const std::vector<Particle> made = firstEffect();
        const auto smoke = std::ranges::count(made, ParticleKind::Smoke, &Particle::kind);
        // One tick can draw the same block more than once, so the count is a multiple of the smoke
        // per hit: fire on netherrack hit twice gives 6, not 3.
        EXPECT_EQ(static_cast<size_t>(smoke) % c.smoke, 0u);
        ASSERT_FALSE(made.empty());
        const Vec3 p = made[0].pos;
        EXPECT_EQ(made[0].kind, ParticleKind::Smoke);
        EXPECT_GE(p.x - at.x, c.dx0 - 1e-9);
        EXPECT_LE(p.x - at.x, c.dx1 + 1e-9);
        EXPECT_GE(p.y - at.y, c.dy0 - 1e-9);
        EXPECT_LE(p.y - at.y, c.dy1 + 1e-9);
        putBlock(world(), at, 0);
        putBlock(world(), {at.x - 1, at.y, at.z}, 0);
    }
}

TEST_F(AmbientEffectsTest, RainDropsByStrengthAndGraphics) {
    struct Case {
        const char* name;
        float rain;
        bool fancy;
        Dimension dimension;
        Climate climate;
        size_t drops;
    };
    // The drops fit 100 * s * s, cut to a whole number: s 0.25 gives 6.25, so 6, and s 0.5 gives
    // 25. Fast graphics halve the strength before it is squared.
    const Case cases[] = {
        {"half rain, fast graphics: s 0.25", 0.5f, false, Dimension::Overworld, kPlains, 6},
        {"half rain, fancy graphics", 0.5f, true, Dimension::Overworld, kPlains, 25},
        {"no rain", 0.0f, true, Dimension::Overworld, kPlains, 0},
        {"the nether", 1.0f, true, Dimension::Nether, kPlains, 0},
        {"a desert", 1.0f, true, Dimension::Overworld, kDesert, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All nine chunks change climate, since drops fall around the player and not only in the
        // player's own chunk.
        for (int32_t cx = -1; cx <= 1; ++cx) {
            for (int32_t cz = -1; cz <= 1; ++cz) setClimate(world(), cx, cz, c.climate);
        }
        particles().clear();
        world().rainStrength = c.rain;
        app->options.fancyGraphics = c.fancy;
        app->currentDimension = c.dimension;
        ASSERT_TRUE(tickAmbientEffects(*app).has_value());
        EXPECT_EQ(particles().size(), c.drops); // the stone around does nothing on its own
        for (const Particle& p : particles()) {
            EXPECT_EQ(p.kind, ParticleKind::Rain);
            EXPECT_DOUBLE_EQ(p.pos.y, 64.1);
        }
    }
}

TEST_F(AmbientEffectsTest, TheRainIsQuieterUnderCover) {
    struct Case {
        bool roof;
        float volume, pitch;
    };
    world().rainStrength = 1;
    for (const Case c : {Case{false, 0.2f, 1.0f}, Case{true, 0.1f, 0.5f}}) {
        // The open case runs first and writes air; the roof then lies above the player, who stands
        // at 64.
        fill(70, 70, c.roof ? 1 : 0, 0);
        heard.clear();
        app->rainSoundCounter = 3; // due whatever the draw
        ASSERT_TRUE(tickAmbientEffects(*app).has_value());
        EXPECT_EQ(app->rainSoundCounter, 0);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, "ambient.weather.rain");
        EXPECT_EQ(heard[0].volume, c.volume);
        EXPECT_EQ(heard[0].pitch, c.pitch);
        // The sound comes from where the drops land, 0.1 above the top surface: a roof block at 70
        // ends at 71, giving 71.1.
        EXPECT_DOUBLE_EQ(heard[0].at.y, c.roof ? 71.1 : 64.1);
    }
}

} // namespace
} // namespace quarrow::test
