// What a mob kind's act and on-death operations are given, and the two
// things the kinds ask of the kind table: a new mob of a kind, and a hit
// dealt by the hit mob's own rule. The kind files sit below the table, which
// points at them, so they see only this; the table defines the two.
#pragma once

#include <cstdint>
#include <span>

#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct PlayerView;
struct World;

// What the world tick hands to a mob's act and on-death operations; the
// entity store is the world's.
struct MobActContext {
    World& world;
    std::span<PlayerEntity* const> players;
    std::span<const PlayerView> views;
    GameRandom& random;
};

// A new mob of the kind through its row.
MobHandle createMob(MobKind kind, Vec3 pos, GameRandom& random);

// A hit through the hurt operation of the entry's kind; whether it was taken.
bool hurtMob(MobEntry& entry, World& world, int32_t amount, const DamageSource& source, GameRandom& random);

} // namespace quarrow
