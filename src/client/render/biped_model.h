// The six-box biped that players and the humanoid mobs share: the boxes
// (body, right leg, left leg, right arm, left arm, head), the thin-limbed
// skeleton, the two armour shells, and the pose that swings the limbs,
// lowers a sneaking body and raises a swinging arm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/render/model_box.h"

namespace quarrow {

struct MobBase;

inline constexpr size_t kBipedBoxCount = 6;
using BipedBoxes = std::array<ModelBox, kBipedBoxCount>;

enum BipedPart : size_t { kBipedBody, kBipedRightLeg, kBipedLeftLeg, kBipedRightArm, kBipedLeftArm, kBipedHead };
inline constexpr size_t kBipedHeadIndex = kBipedHead;

extern const BipedBoxes kBipedBoxes;      // players, zombies, giants, pig zombies
extern const BipedBoxes kSkeletonBoxes;   // thin limbs, the left ones mirrored
extern const BipedBoxes kArmorOuterBoxes; // helmet, chestplate, boots: inflated by 1
extern const BipedBoxes kArmorInnerBoxes; // leggings: inflated by 0.5

struct BipedPose {
    float limbSwing = 0;     // walk phase at the partial tick
    float swingAmount = 0;   // walk strength, at most 1
    float headYaw = 0;       // degrees, relative to the body
    float headPitch = 0;     // degrees
    float swingProgress = 0; // the arm's swing, 0..1
    bool holding = false;    // an item in the hand raises the right arm a little
    bool sneaking = false;
    bool riding = false;
};

// Which boxes are drawn, in box order.
using BipedPartMask = std::array<bool, kBipedBoxCount>;
inline constexpr BipedPartMask kAllBipedParts{true, true, true, true, true, true};

// The six base boxes copied into `out` and posed; `head` is the head's index.
void poseBiped(BipedBoxes& out, const BipedBoxes& base, size_t head, const BipedPose& pose);

// The humanoid mobs' pose: walking and looking as the mob does, both arms
// held forward and drifting with the age (ticks plus the partial tick).
void poseArmsForward(BipedBoxes& out, const MobBase& mob, const BipedBoxes& base, size_t head, float age,
                     float partialTick);

} // namespace quarrow
