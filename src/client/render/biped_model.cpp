/*
 * Lays out six boxes with y growing downward and the soles at 0, then bends them. poseBiped starts
 * from a fresh copy of the base, so nothing carries over between frames, and layers walking,
 * riding, holding, the arm swing and sneaking in that order, later steps adjusting or replacing
 * earlier angles. poseArmsForward blends a mob's last two ticks into a pose, runs it through
 * poseBiped and then overwrites both arms.
 */
#include "client/render/biped_model.h"

#include <algorithm>
#include <cmath>

#include "core/records/mob_record.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegrees = 0.017453292f;

constexpr ModelBox box(Float3 origin, Float3 size, float u, float v, Float3 pivot, float inflate = 0,
                       bool mirror = false) {
    return ModelBox{origin, size, u, v, inflate, mirror, pivot, {}, 0};
}

// Boxes are given relative to their pivot: the body hangs from -24 to -12, the legs from -12 to 0.
// Inflation leaves the pivots alone, so armour turns about the same joints as the limbs beneath.
constexpr BipedBoxes bipedBoxes(float inflate) {
    return {{
        box({-4, 0, -2}, {8, 12, 4}, 16, 16, {0, -24, 0}, inflate),
        box({-2, 0, -2}, {4, 12, 4}, 0, 16, {-2, -12, 0}, inflate),
        box({-2, 0, -2}, {4, 12, 4}, 0, 16, {2, -12, 0}, inflate),
        box({-3, -2, -2}, {4, 12, 4}, 40, 16, {-5, -22, 0}, inflate),
        box({-1, -2, -2}, {4, 12, 4}, 40, 16, {5, -22, 0}, inflate),
        box({-4, -8, -4}, {8, 8, 8}, 0, 0, {0, -24, 0}, inflate),
    }};
}

} // namespace

const BipedBoxes kBipedBoxes = bipedBoxes(0);
const BipedBoxes kArmorOuterBoxes = bipedBoxes(1);
const BipedBoxes kArmorInnerBoxes = bipedBoxes(0.5f);
const BipedBoxes kSkeletonBoxes{{
    box({-4, 0, -2}, {8, 12, 4}, 16, 16, {0, -24, 0}),
    box({-1, 0, -1}, {2, 12, 2}, 0, 16, {-2, -12, 0}),
    box({-1, 0, -1}, {2, 12, 2}, 0, 16, {2, -12, 0}, 0, true),
    box({-1, -2, -1}, {2, 12, 2}, 40, 16, {-5, -22, 0}),
    box({-1, -2, -1}, {2, 12, 2}, 40, 16, {5, -22, 0}, 0, true),
    box({-4, -8, -4}, {8, 8, 8}, 0, 0, {0, -24, 0}),
}};

void poseBiped(BipedBoxes& out, const BipedBoxes& base, size_t head, const BipedPose& pose) {
    out = base;
    ModelBox& body = out[kBipedBody];
    ModelBox& rightLeg = out[kBipedRightLeg];
    ModelBox& leftLeg = out[kBipedLeftLeg];
    ModelBox& rightArm = out[kBipedRightArm];
    ModelBox& leftArm = out[kBipedLeftArm];
    ModelBox& headBox = out[std::min(head, kBipedBoxCount - 1)];
    const float s = pose.limbSwing, a = pose.swingAmount, d = pose.swingProgress;

    headBox.rotation.x = pose.headPitch * kDegrees;
    headBox.rotation.y = pose.headYaw * kDegrees;

    // The half turn of phase sets each arm against the leg on its own side: at phase 0 and
    // strength 1 the right arm is at -1 radian, the right leg at 1.4.
    rightArm.rotation.x = tableCos(s * 0.6662f + kPi) * 2 * a * 0.5f;
    leftArm.rotation.x = tableCos(s * 0.6662f) * 2 * a * 0.5f;
    rightArm.rotation.z = 0;
    leftArm.rotation.z = 0;
    rightLeg.rotation.x = tableCos(s * 0.6662f) * 1.4f * a;
    leftLeg.rotation.x = tableCos(s * 0.6662f + kPi) * 1.4f * a;
    rightLeg.rotation.y = 0;
    leftLeg.rotation.y = 0;

    if (pose.riding) {
        rightArm.rotation.x -= 0.62831855f;
        leftArm.rotation.x -= 0.62831855f;
        rightLeg.rotation.x = -1.2566371f;
        rightLeg.rotation.y = 0.31415927f;
        leftLeg.rotation.x = -1.2566371f;
        leftLeg.rotation.y = -0.31415927f;
    }
    // Comes after riding, so that lift is halved too: a still rider's -36 degrees become -18 - 18,
    // again -36.
    if (pose.holding) rightArm.rotation.x = rightArm.rotation.x * 0.5f - 0.31415927f;

    // The swing; at progress 0 every value below is the resting one.
    const float u = tableSin(std::sqrt(d) * kPi * 2) * 0.2f;
    // The square root hurries the twist: one way up to progress 0.25, then the other way until 1.
    body.rotation.y = u;
    // The shoulders move on a circle of radius 5 about the spine, which keeps the arms attached to
    // the twisted body.
    rightArm.pivot.z = tableSin(u) * 5;
    rightArm.pivot.x = tableCos(u) * -5;
    leftArm.pivot.z = tableSin(u) * -5;
    leftArm.pivot.x = tableCos(u) * 5;
    leftArm.rotation.y = u;
    leftArm.rotation.x += u;
    const float rest = 1 - d;
    // The fourth power puts the peak of the chop early, near progress 0.16.
    const float g = tableSin((1 - rest * rest * rest * rest) * kPi);
    const float h = tableSin(d * kPi);
    rightArm.rotation.x -= g * 1.2f + (headBox.rotation.x - 0.7f) * h * -0.75f;
    rightArm.rotation.y = 3 * u;
    rightArm.rotation.z = h * -0.4f;

    if (pose.sneaking) {
        rightArm.rotation.x += 0.4f;
        leftArm.rotation.x += 0.4f;
        rightLeg.pivot.y = leftLeg.pivot.y = -15;
        rightLeg.pivot.z = leftLeg.pivot.z = 4;
        headBox.pivot.y = -23;
        body.rotation.x = 0.5f;
    } else {
        // Written even when standing, so these values win over whatever leg heights and head
        // height the base holds.
        rightLeg.pivot.y = leftLeg.pivot.y = -12;
        rightLeg.pivot.z = leftLeg.pivot.z = 0;
        headBox.pivot.y = -24;
        body.rotation.x = 0;
    }
}

void poseArmsForward(BipedBoxes& out, const MobBase& mob, const BipedBoxes& base, size_t head, float age,
                     float partialTick) {
    const float p = partialTick;
    const float bodyYaw = mob.prevBodyYaw + p * (mob.bodyYaw - mob.prevBodyYaw);
    BipedPose pose;
    // Steps the phase back by the part of the tick still to come: phase 10, strength 0.8 and
    // partial tick 0.25 give 9.4.
    pose.limbSwing = mob.limbSwing - (1 - p) * mob.limbSwingAmount;
    pose.swingAmount = std::min(mob.prevLimbSwingAmount + p * (mob.limbSwingAmount - mob.prevLimbSwingAmount), 1.0f);
    pose.headYaw = mob.prevYaw + p * (mob.yaw - mob.prevYaw) - bodyYaw;
    pose.headPitch = mob.prevPitch + p * (mob.pitch - mob.prevPitch);
    pose.riding = mob.rideLinkId != 0; // a skeleton on a spider
    poseBiped(out, base, head, pose);
    const float drift = 0.05f * tableSin(age * 0.067f);
    const float sway = 0.05f * tableCos(age * 0.09f) + 0.05f;
    // Has to follow poseBiped, which sets the arms to the walk swing; the legs and head keep its
    // result.
    out[kBipedRightArm].rotation = {-1.5707964f + drift, -0.1f, sway};
    out[kBipedLeftArm].rotation = {-1.5707964f - drift, 0.1f, -sway};
}

} // namespace quarrow
