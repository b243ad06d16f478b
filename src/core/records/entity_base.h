// The common head of every moving entity record (dropped items, arrows,
// fireballs, throwables, falling blocks, primed TNT, boats, minecarts,
// fishing hooks, lightning, every mob and the player): where it is, how it
// moves, its size, its id and what its last move found. The movement code
// works on this head alone, so one routine serves every kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace quarrow {

// Entities refer to each other by id, never by address; 0 names no entity.
using EntityId = uint32_t;

enum class StepSounds : bool { No = false, Yes = true };

struct EntityBase {
    Vec3 pos;     // centre of the bottom face
    Vec3 prevPos; // at the start of the current tick
    Vec3 motion;  // blocks per tick
    double width = 0;
    double height = 0;
    double stepHeight = 0; // highest ledge a move may climb
    double stepOffset = 0; // raised by a step-up, decayed by every move
    // What a server last sent for a mirrored entity.
    Vec3 serverTargetPos;
    double serverTargetYaw = 0;
    double serverTargetPitch = 0;
    std::array<int32_t, 3> serverPos{}; // 1/32 block
    int32_t interpolationSteps = 0;
    bool remote = false; // driven by a server: no local AI, no local damage
    EntityId entityId = 0;
    float distanceWalked = 0;
    float prevDistanceWalked = 0;
    int32_t nextStepDistance = 1;
    BlockPos steppedBlock;
    bool stepped = false;
    bool onGround = false;
    bool collidedHorizontally = false;
    bool inWater = false;
    bool inWeb = false;
    bool sneaking = false;
    bool makesStepSounds = false;

    // x +- width/2, y .. y + height, z +- width/2.
    Box box() const {
        const double hw = width / 2;
        return {pos.x - hw, pos.y, pos.z - hw, pos.x + hw, pos.y + height, pos.z + hw};
    }
};

// The head of an entity made from scratch: everything zero but what each
// kind gives (position, size, step height and step sounds).
inline EntityBase newEntityBase(Vec3 pos, double width, double height, double stepHeight = 0,
                                StepSounds sounds = StepSounds::No) {
    EntityBase b;
    b.pos = pos;
    b.prevPos = pos;
    b.width = width;
    b.height = height;
    b.stepHeight = stepHeight;
    b.makesStepSounds = sounds == StepSounds::Yes;
    return b;
}

// A name of at most 16 bytes held inside its record, so that views of it
// stay valid as long as the record does.
struct ShortName {
    static constexpr size_t kMaxBytes = 16;
    std::array<char, kMaxBytes> bytes{};
    uint8_t length = 0;

    // Longer names are cut to their first 16 bytes.
    void assign(std::string_view text) {
        length = static_cast<uint8_t>(std::min(text.size(), kMaxBytes));
        std::copy_n(text.begin(), length, bytes.begin());
    }
    std::string_view view() const { return {bytes.data(), length}; }
    bool empty() const { return length == 0; }
};

} // namespace quarrow
