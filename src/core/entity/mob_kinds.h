// The table of the 14 mob kinds: everything that differs by kind goes
// through a mob's row, found by the kind of its mob-list entry. A row holds
// the kind's name (its identity in saves, spawners and commands), its
// operations in slot order, its type word and the values a new mob of the
// kind starts with. Slots whose behaviour is not built yet join the row
// with it, in slot order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class Compound;
class GameRandom;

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
    // Slot 3: the mob's compound, the living keys and then the kind's own.
    Compound (*save)(const MobBase& mob);
    // Slot 4: a mob from a compound, or none when the "id" is not this kind or "Pos" is missing.
    MobHandle (*load)(const Compound& tag);
    // Slot 5: frees the object with its path. Only a mob's handle calls it.
    void (*destroy)(MobBase* mob) noexcept;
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

// A new mob of the kind through its row.
inline MobHandle createMob(MobKind kind, Vec3 pos, GameRandom& random) {
    return mobKindInfo(kind).create(pos, random);
}

// Offers the compound to each row's load in table order; none when no row takes it.
std::optional<MobEntry> loadMob(const Compound& tag);

} // namespace quarrow
