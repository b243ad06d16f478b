/*
 * Turns numbered world events and note plays into sounds and particles. The two hook factories
 * wrap onWorldEvent and spawnNoteParticle in lambdas bound to the application. onWorldEvent either
 * plays a sound, starts a record, spawns smoke or falls through to breakBlock, which does both
 * sound and fragments. Variation in pitch and motion is drawn from the world's own random, so the
 * order and number of draws affect whatever uses it next.
 */
#include "client/render/world_events.h"

#include <array>
#include <string_view>

#include "client/app/app_state.h"
#include "client/render/block_tint.h"
#include "core/entity/item_drops.h"
#include "core/records/entity_store.h"
#include "core/registry/block_table.h"
#include "core/registry/item_table.h"
#include "core/sine_table.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kFragmentsPerAxis = 4;
constexpr uint8_t kCropsFirstTile = 88;
constexpr uint8_t kNoteTile = 64;
constexpr int32_t kNoteLife = 6;

void play(World& world, std::string_view name, Vec3 at, float volume, float pitch) {
    // Without a sound hook the call does nothing, but callers have already made their random
    // draws, so the sequence is the same with or without sound.
    if (world.soundHook.present()) world.soundHook.playSound(name, at, volume, pitch);
}

struct BreakSound {
    std::string_view name;
    float pitch;
};
BreakSound breakSound(StepSound step) {
    switch (step) {
    case StepSound::Wood: return {"step.wood", 0.8f};
    case StepSound::Gravel:
    case StepSound::Sand: return {"step.gravel", 0.8f};
    case StepSound::Grass: return {"step.grass", 0.8f};
    case StepSound::Metal: return {"step.stone", 1.2f};
    case StepSound::Glass: return {"random.glass", 0.8f};
    case StepSound::Cloth: return {"step.cloth", 0.8f};
    default: return {"step.stone", 0.8f};
    }
}

// The % operator keeps the sign of its left side: -1 % 3 is -1, which this turns into 2.
int32_t floorMod3(int32_t v) { return ((v % 3) + 3) % 3; }

void breakBlock(AppState& app, BlockPos pos, int32_t data) {
    World& world = app.world;
    // The id is the low byte and the metadata the next: 0x0211 is id 17 with metadata 2. Higher
    // bits are ignored.
    const uint8_t id = uint8_t(data & 0xFF), metadata = uint8_t((data >> 8) & 0xFF);
    if (id == 0) return;
    const BlockInfo& row = blockInfo(id);
    const Vec3 centre{pos.x + 0.5, pos.y + 0.5, pos.z + 0.5};
    const BreakSound sound = breakSound(row.stepSound);
    play(world, sound.name, centre, 1.0f, sound.pitch);
    // Face 0 serves for most blocks. Crops pick a tile by metadata, so 7 gives 88 + 7 = 95, and
    // cross-shaped plants use their sprite's tile.
    uint8_t tile = row.faceTextures[0];
    if (row.renderType == RenderType::Crops) tile = uint8_t(kCropsFirstTile + (metadata & 15));
    if (row.renderType == RenderType::Cross) tile = spriteTextureIndex(id, metadata);
    const Rgb tint = blockTint(world, app.colorMaps, id, pos);
    for (int i = 0; i < kFragmentsPerAxis; ++i)
        for (int j = 0; j < kFragmentsPerAxis; ++j)
            for (int k = 0; k < kFragmentsPerAxis; ++k) {
                // Fragments start at the centres of a 4 x 4 x 4 grid, at 0.125, 0.375, 0.625 and
                // 0.875 along each axis.
                const Vec3 p{pos.x + 0.25 * (i + 0.5), pos.y + 0.25 * (j + 0.5), pos.z + 0.25 * (k + 0.5)};
                // The second argument is the offset from the block's centre, -0.375 to 0.375 per
                // axis, so it points outward.
                Particle f = initParticle(p, {p.x - pos.x - 0.5, p.y - pos.y - 0.5, p.z - pos.z - 0.5}, world.random);
                f.scale *= 0.5f;
                f.red = f.green = f.blue = 0.6f;
                f.kind = ParticleKind::BlockFragment;
                f.tile = tile;
                f.tint = tint;
                appendParticle(world.entities, f);
            }
}

} // namespace

void onWorldEvent(AppState& app, uint32_t event, BlockPos pos, int32_t data) {
    World& world = app.world;
    const Vec3 corner{double(pos.x), double(pos.y), double(pos.z)};
    const Vec3 centre{pos.x + 0.5, pos.y + 0.5, pos.z + 0.5};
    switch (event) {
    case kEventDispenserFired: play(world, "random.click", corner, 1.0f, 1.0f); return;
    case kEventDispenserEmpty: play(world, "random.click", corner, 1.0f, 1.2f); return;
    case kEventBowFired: play(world, "random.bow", corner, 1.0f, 1.2f); return;
    case kEventDoorToggled: {
        // The sound is picked by an even chance, not by the door's state, and the pitch lies
        // between 0.9 and 1.0.
        const double d = world.random.nextDouble();
        const float f = world.random.nextFloat();
        play(world, d < 0.5 ? "random.door_open" : "random.door_close", centre, 1.0f, f * 0.1f + 0.9f);
        return;
    }
    case kEventFizz: {
        // Separate declarators fix the order of the two draws, which operands of one expression
        // would not. Their difference spreads the pitch from 1.8 to 3.4.
        const float f1 = world.random.nextFloat(), f2 = world.random.nextFloat();
        play(world, "random.fizz", centre, 0.5f, 2.6f + (f1 - f2) * 0.8f);
        return;
    }
    case kEventRecord: {
        std::string_view title;
        // The range test keeps the cast from wrapping a large number onto some other item. Zero,
        // out-of-range numbers and items without a title still reach playRecord, with an empty
        // title.
        if (data >= 1 && data <= 65535) title = itemInfo(uint16_t(data)).recordTitle.value_or(std::string_view{});
        if (world.soundHook.playRecord) world.soundHook.playRecord(title, pos);
        return;
    }
    case kEventSmoke: {
        // The direction is packed as two base-3 digits, each shifted down by one: data 5 has
        // digits 2 and 1, giving dx = 1 and dz = 0, so the smoke starts at pos.x + 1.1.
        const int32_t dx = floorMod3(data) - 1, dz = floorMod3(data / 3) - 1;
        const Vec3 at{pos.x + 0.6 * dx + 0.5, pos.y + 0.5, pos.z + 0.6 * dz + 0.5};
        (void)spawnDispenserSmoke(world.entities, at, dx, dz, world.random); // the cap keeps it from failing
        return;
    }
    // Every event number not listed above is handled as a broken block.
    default: breakBlock(app, pos, data); return;
    }
}

void spawnNoteParticle(AppState& app, BlockPos pos, uint8_t /*instrument*/, uint8_t pitch) {
    World& world = app.world;
    Particle p = initParticle({pos.x + 0.5, pos.y + 1.2, pos.z + 0.5}, {}, world.random);
    const float c = float(pitch) / 24;
    // Nearly all the initial random motion is removed and a steady lift added, so the note rises
    // almost straight.
    p.motion = {p.motion.x * 0.01, p.motion.y * 0.01 + 0.2, p.motion.z * 0.01};
    p.life = kNoteLife;
    p.scale *= 1.5f;
    constexpr float kTurn = 6.2831855f;
    // The channels are sines a third of a turn apart, so the hue turns with pitch: pitch 6 gives c
    // = 0.25 and red at its peak of 1.0.
    p.red = tableSin(kTurn * c) * 0.65f + 0.35f;
    p.green = tableSin(kTurn * (c + 0.33333334f)) * 0.65f + 0.35f;
    p.blue = tableSin(kTurn * (c + 0.6666667f)) * 0.65f + 0.35f;
    p.kind = ParticleKind::Note;
    p.tile = kNoteTile;
    appendParticle(world.entities, p);
}

WorldEventHook worldEventHookFor(AppState& app) {
    // The application is captured by reference and must outlive the hook.
    return {[&app](uint32_t event, BlockPos pos, int32_t data) { onWorldEvent(app, event, pos, data); }};
}

BlockEventHook blockEventHookFor(AppState& app) {
    return {
        [&app](BlockPos pos, uint8_t instrument, uint8_t pitch) { spawnNoteParticle(app, pos, instrument, pitch); }};
}

} // namespace quarrow
