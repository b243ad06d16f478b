/*
 * Turns a mob's simulated state into the boxes, scale and colour it is drawn with in one frame.
 * The constant tables hold models at rest; the pose functions copy a table and overwrite parts of
 * it by box index, so a table's order and the indices in its pose function must change together.
 * The render steps at the end gather these results into options for the shared living-model
 * renderer, except for the squid, which is drawn box by box with its own transform. State kept for
 * two ticks is blended by the partial tick p, and the mob itself is only read.
 */
#include "client/render/animated_mob_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/render/entity_renderers.h"
#include "core/saturate.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = 0.017453292f;

// Angles are blended as plain numbers: 350 to 10 passes through 180 at t = 0.5, so both ends have
// to be kept on the same turn.
float lerp(float previous, float current, float t) { return previous + t * (current - previous); }

// The core cube sits one unit inside the shell of kSlimeOuterBoxes on every side (x -3..3 in
// -4..4, y 17..23 in 16..24). The three small boxes start at z -3.5, half a unit in front of the
// core and still inside the shell.
constexpr std::array<ModelBox, 4> kSlimeInnerBoxes{{
    modelBox({-3, 17, -3}, {6, 6, 6}, 0, 16, 0, {0, -24, 0}),
    modelBox({-3.25f, 18, -3.5f}, {2, 2, 2}, 32, 0, 0, {0, -24, 0}),
    modelBox({1.25f, 18, -3.5f}, {2, 2, 2}, 32, 4, 0, {0, -24, 0}),
    modelBox({0, 21, -3.5f}, {1, 1, 1}, 32, 8, 0, {0, -24, 0}),
}};
constexpr std::array<ModelBox, 1> kSlimeOuterBoxes{{modelBox({-4, 16, -4}, {8, 8, 8}, 0, 0, 0, {0, -24, 0})}};

// The box begins at its pivot and runs its whole length from there, so a rotation swings it about
// that end.
constexpr ModelBox tentacle(float length, Float3 pivot) {
    return modelBox({-1, 0, -1}, {2, length, 2}, 0, 0, 0, pivot);
}
// Box 0 is the body and 1 to 9 are the tentacles; poseGhast counts on this by starting its loop at
// 1.
constexpr std::array<ModelBox, 10> kGhastBoxes{{
    modelBox({-8, -8, -8}, {16, 16, 16}, 0, 0, 0, {0, -16, 0}),
    tentacle(8, {-3.75f, -9, -5}),
    tentacle(13, {1.25f, -9, -5}),
    tentacle(9, {6.25f, -9, -5}),
    tentacle(11, {-6.25f, -9, 0}),
    tentacle(11, {-1.25f, -9, 0}),
    tentacle(10, {3.75f, -9, 0}),
    tentacle(12, {-3.75f, -9, 5}),
    tentacle(9, {1.25f, -9, 5}),
    tentacle(12, {6.25f, -9, 5}),
}};

// poseWolf addresses these by index: 0, 6, 7 and 8 turn with the head, 1 and 10 form the trunk, 2
// to 5 are the legs and 9 is the tail. Only the four head boxes keep their pivots from here; the
// others get new ones whether the wolf sits or stands.
constexpr std::array<ModelBox, 11> kWolfBoxes{{
    modelBox({-3, -3, -2}, {6, 6, 4}, 0, 0, 0, {-1, -10.5f, -7}),
    modelBox({-4, -2, -3}, {6, 9, 6}, 18, 14, 0, {0, -10, 2}),
    modelBox({-1, 0, -1}, {2, 8, 2}, 0, 18, 0, {-2.5f, -8, 7}),
    modelBox({-1, 0, -1}, {2, 8, 2}, 0, 18, 0, {0.5f, -8, 7}),
    modelBox({-1, 0, -1}, {2, 8, 2}, 0, 18, 0, {-2.5f, -8, -4}),
    modelBox({-1, 0, -1}, {2, 8, 2}, 0, 18, 0, {0.5f, -8, -4}),
    modelBox({-3, -5, 0}, {2, 2, 1}, 16, 14, 0, {-1, -10.5f, -7}),
    modelBox({1, -5, 0}, {2, 2, 1}, 16, 14, 0, {-1, -10.5f, -7}),
    modelBox({-2, 0, -5}, {3, 3, 4}, 0, 10, 0, {-0.5f, -10.5f, -7}),
    modelBox({-1, 0, -1}, {2, 8, 2}, 9, 18, 0, {-1, -12, 8}),
    modelBox({-4, -3, -3}, {8, 6, 7}, 21, 0, 0, {-1, -10, -3}),
}};

// x picks the side the leg reaches to: -15 spans -15..1 and -1 spans -1..15, so either way the leg
// overlaps its joint by one unit.
constexpr ModelBox spiderLeg(float x, Float3 pivot) { return modelBox({x, -1, -1}, {16, 2, 2}, 18, 0, 0, pivot); }
// From index 3 on the legs come in pairs, the odd one reaching to -x and the even one to +x, which
// lets buildSpiderBoxes mirror the angles within a pair.
constexpr std::array<ModelBox, 11> kSpiderBoxes{{
    modelBox({-4, -4, -8}, {8, 8, 8}, 32, 4, 0, {0, -9, -3}, {}, BoxAnim::Head),
    modelBox({-3, -3, -3}, {6, 6, 6}, 0, 0, 0, {0, -9, 0}),
    modelBox({-5, -4, -6}, {10, 8, 12}, 0, 12, 0, {0, -9, 9}),
    spiderLeg(-15, {-4, -9, 2}),
    spiderLeg(-1, {4, -9, 2}),
    spiderLeg(-15, {-4, -9, 1}),
    spiderLeg(-1, {4, -9, 1}),
    spiderLeg(-15, {-4, -9, 0}),
    spiderLeg(-1, {4, -9, 0}),
    spiderLeg(-15, {-4, -9, -1}),
    spiderLeg(-1, {4, -9, -1}),
}};

// Diagonal legs share a phase: those at (-2, 4) and (2, -4) swing together, the other two against
// them.
constexpr std::array<ModelBox, 6> kCreeperBoxes{{
    modelBox({-4, -8, -4}, {8, 8, 8}, 0, 0, 0, {0, -20, 0}, {}, BoxAnim::Head),
    modelBox({-4, 0, -2}, {8, 12, 4}, 16, 16, 0, {0, -20, 0}),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0, {-2, -8, 4}, {}, BoxAnim::Swing),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0, {2, -8, 4}, {}, BoxAnim::SwingOpposite),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0, {-2, -8, -4}, {}, BoxAnim::SwingOpposite),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0, {2, -8, -4}, {}, BoxAnim::Swing),
}};

// The limbs' swing amount at the partial tick, at most 1.
float swingAmount(const MobBase& mob, float p) {
    return std::min(lerp(mob.prevLimbSwingAmount, mob.limbSwingAmount, p), 1.0f);
}

// The shared head angles of the living model, radians.
struct HeadAngles {
    float pitch = 0, yaw = 0;
};
// Yaw is measured from the body, not from the world: a yaw of 90 over a body at 60 gives 30
// degrees, about 0.52.
HeadAngles headAngles(const MobBase& mob, float p) {
    const float body = lerp(mob.prevBodyYaw, mob.bodyYaw, p);
    return {lerp(mob.prevPitch, mob.pitch, p) * kDegrees, (lerp(mob.prevYaw, mob.yaw, p) - body) * kDegrees};
}

} // namespace

const EntityModel kSlimeInnerModel{kSlimeInnerBoxes};
const EntityModel kSlimeOuterModel{kSlimeOuterBoxes};
const EntityModel kGhastModel{kGhastBoxes};
const EntityModel kWolfModel{kWolfBoxes};
const EntityModel kSpiderModel{kSpiderBoxes};
const EntityModel kCreeperModel{kCreeperBoxes};

// The squish counts for less on a large slime. Size 2 at squish 1 gives f = 0.5 and g = 2/3, so it
// is 1.33 wide and 3 high; squish 0 leaves the plain size on each axis and a negative one flattens
// it. f has to stay above -1, where the division for g breaks down.
Float3 slimeScale(const SlimeMob& slime, float p) {
    const float s = float(slime.size);
    const float f = lerp(slime.prevSquish, slime.squish, p) / (s * 0.5f + 1);
    const float g = 1 / (f + 1);
    return {g * s, s / g, g * s};
}

// The tentacles stand on a circle of radius 5, an eighth of a turn apart. Each is first turned
// about y by pi/2 - a, so the one shared angle about x moves them all alike relative to the
// centre: k = 0 sits at (5, -9, 0) turned by pi/2, k = 2 at (0, -9, 5) not turned.
std::array<ModelBox, 9> squidBoxes(const SquidMob& squid, float p) {
    std::array<ModelBox, 9> out;
    out[0] = modelBox({-6, -8, -6}, {12, 16, 12}, 0, 0, 0, {0, -16, 0});
    const float angle = lerp(squid.prevTentacleAngle, squid.tentacleAngle, p);
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4;
        out[size_t(k) + 1] = modelBox({-1, 0, -1}, {2, 18, 2}, 48, 0, 0, {5 * std::cos(a), -9, 5 * std::sin(a)},
                                      {angle, kPi / 2 - a, 0});
    }
    return out;
}

EntityTransform squidTransform(Vec3 camera, const SquidMob& squid, float p) {
    const Vec3 at = lerpPosition(squid.base.prevPos, squid.base.pos, p);
    EntityTransform t;
    // The camera is subtracted before narrowing to float, so the rounding falls on the small
    // distance and not on the large world coordinate.
    t.x = float(at.x - camera.x);
    t.y = float(at.y + 0.5 - camera.y);
    t.z = float(at.z - camera.z);
    t.yaw = lerp(squid.prevBodyYaw, squid.bodyYaw, p) * kDegrees;
    t.tiltX = lerp(squid.prevBodyPitch, squid.bodyPitch, p) * kDegrees;
    t.turnY = lerp(squid.prevBodyTurn, squid.bodyTurn, p) * kDegrees;
    t.yOffset = -1.1921875f;
    return t;
}

// Packs the colour with red in the lowest byte and full alpha; the caps at 255 keep a bright value
// from spilling into the next channel. A hurt or dying squid keeps its red and loses 40% of green
// and blue: light 1 gives 255, 153, 153. The light must not be negative, as it is converted to
// unsigned.
uint32_t squidColor(float light, const MobBase& squid) {
    const float l = light * 255;
    const uint32_t grey = l < 255 ? uint32_t(l) : 255;
    uint32_t r = grey, g = grey, b = grey;
    if (squid.hurtTime > 0 || squid.deathTime > 0) {
        const float red = l * 0.4f + float(grey) * 0.6f;
        r = red < 255 ? uint32_t(red) : 255;
        g = b = uint32_t(float(grey) * 0.6f);
    }
    return 0xFF000000u | b << 16 | g << 8 | r;
}

bool ghastShowsFire(const GhastMob& ghast) { return ghast.attackCounter >= 11; }

// The fifth power holds the swelling back until late in the charge: f = 0.5 gives a width of about
// 4.53 against 4.5 at rest, f = 1 gives 5.5 with the height down to 4.17. Counters below 0 are
// floored, so they draw the size at rest.
Float3 ghastScale(const GhastMob& ghast, float p) {
    const float f = std::max(
        (float(ghast.prevAttackCounter) + p * float(ghast.attackCounter - ghast.prevAttackCounter)) / 20, 0.0f);
    const float g = 1 / (2 * f * f * f * f * f + 1);
    const float across = (8 + 1 / g) / 2;
    return {across, (8 + g) / 2, across};
}

std::array<ModelBox, 10> poseGhast(const GhastMob& ghast, float p) {
    std::array<ModelBox, 10> out = kGhastBoxes;
    const float t = (float(ghast.tickCount) + p) * 0.3f;
    // Neighbouring tentacles are one radian out of phase, and each swings between 0.2 and 0.6
    // radians, never back past its pivot's straight line.
    for (size_t k = 1; k < out.size(); ++k) out[k].rotation.x = 0.2f * tableSin(t + float(k - 1)) + 0.4f;
    return out;
}

// Taming is tested before anger here, while wolfTailAngle tests anger first: a tamed wolf that is
// angry keeps the tame skin but holds its tail at the angry angle.
WolfSkin wolfSkin(const WolfMob& wolf) {
    if (wolf.tamed) return WolfSkin::Tame;
    return wolf.angry ? WolfSkin::Angry : WolfSkin::Wild;
}

float wolfTailAngle(const WolfMob& wolf) {
    if (wolf.angry) return 1.5393804f;
    if (!wolf.tamed) return 0.62831855f;
    // Health is held to 0..20 first, so the angle runs from 0.15 pi at 0 to 0.55 pi at 20; health
    // 10 gives 0.35 pi.
    const float h = float(std::max(wolf.health, 0));
    const float missing = h > 20 ? 0.0f : 20 - h;
    return kPi * (0.55f - 0.02f * missing);
}

std::array<ModelBox, 11> poseWolf(const WolfMob& wolf, float p) {
    // The phase is wound back by the part of the tick still to come, so the legs move smoothly
    // between ticks.
    const float walk =
        swingAmount(wolf, p) * 1.4f * tableCos((wolf.limbSwing - wolf.limbSwingAmount * (1 - p)) * 0.6662f);
    const float t = lerp(wolf.prevShakeTime, wolf.shakeTime, p);
    // One shake lasts while t + o is within 0..1.8; outside it the clamp lands on a zero of the
    // sine. The slow sine fades the fast one in and out, and the offset o delays the parts behind
    // the head: at t = 0.1 the head (0) moves while the body (-0.16) is still at rest.
    const auto shake = [t](float o) {
        const float f = kPi * std::clamp((t + o) / 1.8f, 0.0f, 1.0f);
        return kPi * 0.15f * tableSin(f) * tableSin(11 * f);
    };
    const HeadAngles head = headAngles(wolf, p);
    const float headRoll = lerp(wolf.prevHeadTilt, wolf.headTilt, p) * 0.15f * kPi + shake(0);
    const float tailTurn = wolf.angry ? 0 : walk;
    const float tail = wolfTailAngle(wolf);
    std::array<ModelBox, 11> out = kWolfBoxes;
    for (size_t i : {0, 6, 7, 8}) out[i].rotation = {head.pitch, head.yaw, headRoll};
    const auto set = [&](size_t i, Float3 pivot, Float3 rotation) {
        out[i].pivot = pivot;
        out[i].rotation = rotation;
    };
    // Both branches set pivot and rotation of the same seven boxes. Sitting legs have fixed
    // angles, so the walk reaches only the tail there.
    if (wolf.sitting) {
        set(1, {0, -6, 0}, {0.7853982f, 0, shake(-0.16f)});
        set(2, {-2.5f, -2, 2}, {4.712389f, 0, 0});
        set(3, {0.5f, -2, 2}, {4.712389f, 0, 0});
        set(4, {-2.49f, -7, -4}, {5.811946f, 0, 0});
        set(5, {0.51f, -7, -4}, {5.811946f, 0, 0});
        set(9, {-1, -3, 6}, {tail, tailTurn, shake(-0.2f)});
        set(10, {-1, -8, -3}, {1.2566371f, 0, shake(-0.08f)});
    } else {
        set(1, {0, -10, 2}, {kPi / 2, 0, shake(-0.16f)});
        set(2, {-2.5f, -8, 7}, {walk, 0, 0});
        set(3, {0.5f, -8, 7}, {-walk, 0, 0});
        set(4, {-2.5f, -8, -4}, {-walk, 0, 0});
        set(5, {0.5f, -8, -4}, {walk, 0, 0});
        set(9, {-1, -12, 8}, {tail, tailTurn, shake(-0.2f)});
        set(10, {-1, -10, -3}, {kPi / 2, 0, shake(-0.08f)});
    }
    return out;
}

// C swings the legs forward and back at twice the phase of S, which only lifts since it is an
// absolute value. The four pairs run at offsets 0, pi, pi/2 and 3 pi/2. With no limb swing both
// are 0 and the legs rest at the constants q, e and m (45, 22.5 and 33.3 degrees).
std::array<ModelBox, 11> buildSpiderBoxes(const MobBase& spider, float p) {
    std::array<ModelBox, 11> out = kSpiderBoxes;
    const HeadAngles head = headAngles(spider, p);
    out[0].rotation = {head.pitch, head.yaw, 0};
    const float a = swingAmount(spider, p);
    const float b = (spider.limbSwing - (1 - p) * spider.limbSwingAmount) * 0.6662f;
    const auto C = [&](float o) { return a * (-0.4f * tableCos(2 * b + o)); };
    const auto S = [&](float o) { return a * std::abs(0.4f * tableSin(b + o)); };
    constexpr float q = 0.7853982f, e = 0.3926991f, m = 0.58119464f;
    const auto legs = [&](size_t i, float y, float z) {
        out[i].rotation.y = y;
        out[i].rotation.z = z;
    };
    legs(3, q + C(0), S(0) - q);
    legs(4, -q - C(0), q - S(0));
    legs(5, e + C(kPi), S(kPi) - m);
    legs(6, -e - C(kPi), m - S(kPi));
    legs(7, C(kPi / 2) - e, S(kPi / 2) - m);
    legs(8, e - C(kPi / 2), m - S(kPi / 2));
    legs(9, C(3 * kPi / 2) - q, S(3 * kPi / 2) - q);
    legs(10, q - C(3 * kPi / 2), q - S(3 * kPi / 2));
    return out;
}

float spiderEyesAlpha(float light) { return (1 - light) * 0.5f; }

float creeperFlashIntensity(const CreeperMob& creeper, float p) {
    return (float(creeper.prevFuse) + p * float(creeper.fuse - creeper.prevFuse)) / 28;
}

// Growth uses the clamped intensity and its fourth power, so it comes late: 0.5 widens by 2.5%, 1
// by 40%. The wobble widens as much as it flattens, by about 1% at full intensity.
Float3 creeperScale(float f) {
    const float wobble = 1 + tableSin(f * 100) * f * 0.01f;
    const float c = std::clamp(f, 0.0f, 1.0f);
    const float g = c * c * c * c;
    const float across = (1 + g * 0.4f) * wobble;
    return {across, (1 + g * 0.1f) / wobble, across};
}

float creeperFlash(float f) {
    // An intensity of 0.35 falls in tenth 3 and flashes at 0.07; 0.45 falls in tenth 4 and does
    // not.
    if (saturatingCast<int32_t>(f * 10) % 2 == 0) return 0;
    return std::clamp(f * 0.2f, 0.0f, 1.0f);
}

// Core and shell share one scale, so the core stays inside at any squish. The cast is unchecked,
// here and in the other steps that have one: the caller must pass a mob of the matching type.
void renderSlimeStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    ModelOptions o;
    o.scale = slimeScale(static_cast<const SlimeMob&>(mob), p);
    renderLivingModel(b.slimeInner, world, mob, p, kSlimeInnerModel, o);
    renderLivingModel(b.slimeOuter, world, mob, p, kSlimeOuterModel, o);
}

void renderSquidStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    const auto& squid = static_cast<const SquidMob&>(mob);
    const EntityTransform t = squidTransform(b.squid.camera, squid, p);
    ModelLighting lighting;
    // The squid does not go through renderLivingModel, so its light and hurt tint are worked out
    // here.
    lighting.color = squidColor(livingModelLight(world, mob), mob);
    for (const ModelBox& box : squidBoxes(squid, p)) renderModelBox(b.squid, box, 64, 32, t, lighting);
}

void renderGhastStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    const auto& ghast = static_cast<const GhastMob&>(mob);
    const std::array<ModelBox, 10> posed = poseGhast(ghast, p);
    ModelOptions o;
    o.posedBoxes = posed;
    o.scale = ghastScale(ghast, p);
    renderLivingModel(ghastShowsFire(ghast) ? b.ghastFire : b.ghast, world, mob, p, kGhastModel, o);
}

void renderWolfStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    const auto& wolf = static_cast<const WolfMob&>(mob);
    const std::array<ModelBox, 11> posed = poseWolf(wolf, p);
    ModelOptions o;
    o.posedBoxes = posed;
    // A wet wolf starts at 0.75 brightness and gains 0.125 per unit of shake time, reaching full
    // at 2.
    if (wolf.wet) o.brightness = 0.75f + lerp(wolf.prevShakeTime, wolf.shakeTime, p) * 0.5f * 0.25f;
    const WolfSkin skin = wolfSkin(wolf);
    ModelBatch& batch = skin == WolfSkin::Tame ? b.wolfTame : skin == WolfSkin::Angry ? b.wolfAngry : b.wolf;
    renderLivingModel(batch, world, mob, p, kWolfModel, o);
}

void renderSpiderStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    const std::array<ModelBox, 11> posed = buildSpiderBoxes(mob, p);
    ModelOptions o;
    o.posedBoxes = posed;
    renderLivingModel(b.spider, world, mob, p, kSpiderModel, o);
    // Set only after the body is drawn. The eyes reuse the same pose, so they lie exactly on the
    // head.
    o.overlay = true;
    o.overlayAlpha = spiderEyesAlpha(livingModelLight(world, mob));
    renderLivingModel(b.spiderEyes, world, mob, p, kSpiderModel, o);
}

void renderCreeperStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    const float f = creeperFlashIntensity(static_cast<const CreeperMob&>(mob), p);
    ModelOptions o;
    o.scale = creeperScale(f);
    // The batch may already hold other creepers; only vertices added from this index on are
    // whitened. An index stays valid when the vector grows, a pointer would not.
    const size_t first = b.creeper.builder.vertices.size();
    renderLivingModel(b.creeper, world, mob, p, kCreeperModel, o);
    const float w = creeperFlash(f);
    if (!(w > 0)) return;
    for (size_t i = first; i < b.creeper.builder.vertices.size(); ++i)
        for (size_t c = 0; c < 3; ++c) {
            // Moves a channel by w of its distance to 255, so it cannot overflow: 100 at w = 0.19
            // becomes 129.
            uint8_t& v = b.creeper.builder.vertices[i].color[c];
            v = uint8_t(float(v) + w * float(255 - v));
        }
}

} // namespace quarrow
