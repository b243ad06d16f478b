// The table of the 14 mob kinds: everything that differs by kind goes
// through a mob's row, found by the kind of its mob-list entry. A row holds
// the kind's name (its identity in saves, spawners and commands), its
// twelve operations in slot order, its type word and the values a new mob
// of the kind starts with. The kinds' own behaviour lives in their files
// (passive_mobs, undead, creeper, ghast, slime, wolf); the row points to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/entity/mob_act.h"
#include "core/error.h"
#include "core/records/mob_record.h"
#include "core/records/watched_values.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

class Compound;
class GameRandom;
struct PlayerEntity;
struct PlayerView;
struct World;

// A mob's pending drop: quantity dropped items, each holding the stack.
struct MobDrop {
    ItemStack stack;
    uint32_t quantity = 0;
    friend constexpr bool operator==(const MobDrop&, const MobDrop&) = default;
};

// What a new mob of a kind starts with (the kind's MobBase values).
struct MobKindValues {
    double width = 0;
    double height = 0;
    int32_t maxHealth = 0;
    float moveSpeed = 0.7f;
    float soundVolume = 1.0f;
    std::string_view livingSound; // empty: none
    std::string_view hurtSound;
    std::string_view deathSound;
    double eyeHeightFactor = 0.85;
    double mountOffset = 0;
    int32_t livingSoundInterval = 80;
    float deathTiltAngle = 90;
    MoveMode moveMode = MoveMode::Walk;
    bool takesFallDamage = true;
    bool fireImmune = false;
    bool climbsWalls = false;
    bool breathesUnderwater = false;
};

struct MobKindInfo {
    std::string_view name;
    // Slot 0: a new mob at the position; kinds that roll a field at creation draw from the random.
    MobHandle (*create)(Vec3 pos, GameRandom& random);
    // Slot 1: once per world tick; ends with the living update.
    Result<void> (*tick)(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
    // Slot 2: hands out the mob's pending drop and clears it; none when nothing is pending.
    std::optional<MobDrop> (*takeDrop)(MobBase& mob);
    // Slot 3: the mob's compound, the living keys and then the kind's own.
    Compound (*save)(const MobBase& mob);
    // Slot 4: a mob from a compound, or none when the "id" is not this kind or "Pos" is missing.
    MobHandle (*load)(const Compound& tag);
    // Slot 5: frees the object with its path. Only a mob's handle calls it.
    void (*destroy)(MobBase* mob) noexcept;
    // Slot 6: whether the hit was taken.
    bool (*hurt)(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random);
    // Slot 7: whether the spot suits a new mob; some tests draw from the random.
    bool (*canSpawnHere)(const MobBase& mob, World& world, int64_t worldSeed, GameRandom& random);
    // Slot 8: after the tick, with the world's players: pending hits and shots.
    Result<void> (*act)(MobBase& mob, const MobActContext& context);
    // Slot 9: once, before a dead mob is removed.
    Result<void> (*onDeath)(MobBase& mob, const MobActContext& context);
    // Slot 10: appends the kind's watched values; how many.
    size_t (*writeMetadata)(const MobBase& mob, std::vector<MetadataEntry>& out);
    // Slot 11: applies the first entry of each watched index that has the
    // kind's type; whether any was applied.
    bool (*readMetadata)(MobBase& mob, std::span<const MetadataEntry> entries);
    // Byte 0 the protocol type id, byte 1 tracked by a server, byte 2 counts
    // as an enemy, byte 3 hostile (removed in peaceful).
    uint64_t typeWord;
    MobKindValues values;
};

extern const std::array<MobKindInfo, kMobKindCount> mobKinds;

inline const MobKindInfo& mobKindInfo(MobKind kind) { return mobKinds[static_cast<size_t>(kind)]; }

constexpr uint8_t mobTypeId(uint64_t typeWord) { return static_cast<uint8_t>(typeWord); }
constexpr bool isTrackedLiving(uint64_t typeWord) { return ((typeWord >> 8) & 0xFF) != 0; }
constexpr bool countsAsEnemy(uint64_t typeWord) { return ((typeWord >> 16) & 0xFF) != 0; }
constexpr bool isHostile(uint64_t typeWord) { return ((typeWord >> 24) & 0xFF) != 0; }

// The kind whose name equals the text byte for byte.
std::optional<MobKind> findMobKind(std::string_view name);

// As create, but a sheep's fleece colour is left to the caller: natural
// spawning draws it only after the spawn test has passed.
MobHandle createMobForNaturalSpawn(MobKind kind, Vec3 pos, GameRandom& random);

// Offers the compound to each row's load in table order; none when no row takes it.
std::optional<MobEntry> loadMob(const Compound& tag);

} // namespace quarrow
