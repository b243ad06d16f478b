/*
 * Drives a slime from its size through hopping, landing, touching players and splitting. slimeAi
 * sets the jump and the movement inputs, and slimeTick wraps the living update to find out whether
 * the slime has just landed. slimeAct reads that landed flag for the splash, so it relies on
 * slimeTick having run, and then tries to hurt players in touch. slimeSplit appends the children
 * to the world's mob list, sized through setSlimeSize.
 */
#include "core/entity/slime.h"

#include <algorithm>
#include <cmath>

#include "core/entity/combat.h"
#include "core/entity/creature_ai.h"
#include "core/entity/ghast.h"
#include "core/entity/living.h"
#include "core/entity/mob_act.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/sine_table.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kTwoPi = 2.0f * 3.1415927f;
// 16 blocks, squared to compare with distanceSq without a root.
constexpr double kNoticeRangeSq = 256;
constexpr int32_t kResistantAbove = 10;

void playSlime(World& world, const SlimeMob& m, float pitchScale, bool divide, GameRandom& random) {
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    // The difference of two draws keeps base between 0.8 and 1.2 and mostly near 1. With a
    // pitchScale of 0.8, dividing gives 1.0 to 1.5 for a landing, and multiplying gives 0.64 to
    // 0.96 for a hop.
    const float base = (a - b) * 0.2f + 1.0f;
    playSound(world, "mob.slime", m.base.pos, m.soundVolume, divide ? base / pitchScale : base * pitchScale);
}

void splashOnLanding(SlimeMob& m, World& world, GameRandom& random) {
    if (!m.landed || m.size == 0) return;
    const double size = m.size;
    for (int i = 0; i < m.size * 8; ++i) {
        const float a = random.nextFloat() * kTwoPi;
        // Places the fragment between half and the whole of the slime's nominal radius: size 4
        // throws 32 fragments, 1 to 2 blocks from its middle.
        const float r = 0.5f + random.nextFloat() * 0.5f;
        const Vec3 at{m.base.pos.x + tableSin(a) * size * 0.5 * r, m.base.pos.y,
                      m.base.pos.z + tableCos(a) * size * 0.5 * r};
        Particle p = initParticle(at, {}, random);
        p.kind = ParticleKind::ItemFragment;
        p.scale /= 2.0f;
        appendParticle(world.entities, p);
    }
    if (m.size >= 3) playSlime(world, m, 0.8f, true, random);
}

// The one player's touch; the hit lands unless the player's resistance refuses it.
void touch(SlimeMob& m, PlayerEntity& player, const PlayerView& view, const MobActContext& context) {
    World& world = context.world;
    if (m.size == 1) return;
    const Vec3 eye{view.pos.x, view.pos.y + view.eyeHeight, view.pos.z};
    if (!canSee(world, m, {eye.x, eye.y + 0.12, eye.z})) return;
    // Measured from the slime's position to the player's eye, not between boxes: 1.2 blocks at
    // size 2 and 2.4 at size 4.
    const double reach = 0.6 * m.size;
    if (!(distanceSq(m.base.pos, eye) < reach * reach)) return;
    // Worked out before damagePlayer is called, so it sees the state left by earlier hits. While
    // resistance is above 10, a size 2 touch after a hit of 2 is refused, but a size 4 touch is
    // not. A refused touch still alerts wolves and calls damagePlayer; it just makes no sound and
    // takes no draws.
    const bool refused = player.hurtResistance > kResistantAbove && player.lastDamage >= m.size;
    // The players' fight flag decides whether wolves join against a player.
    alertWolves(world.entities, player.base.pos, player.base.entityId, {m.base.entityId, MobKind::Slime},
                world.mobHurtFlag != 0, SittingWolves::Join);
    damagePlayer(player, world, m.size, m.base.pos);
    if (refused) return;
    const float a = context.random.nextFloat();
    const float b = context.random.nextFloat();
    playSound(world, "mob.slimeattack", m.base.pos, 1.0f, (a - b) * 0.2f + 1.0f);
}

// A cheap first filter ahead of the sight and reach tests; the height is left as it is.
Box grownSideways(const Box& b) { return {b.minX - 1, b.minY, b.minZ - 1, b.maxX + 1, b.maxY, b.maxZ + 1}; }

} // namespace

void setSlimeSize(SlimeMob& m, int32_t size) {
    const auto s = static_cast<uint8_t>(std::clamp<int32_t>(size, 1, kMaxSlimeSize));
    m.size = s;
    m.base.width = 0.6 * s;
    m.base.height = 0.6 * s;
    // Health grows with the square of the size: 1, 4 and 16 for sizes 1, 2 and 4. It is also
    // refilled, so resizing a hurt slime heals it.
    m.health = m.maxHealth = int32_t{s} * s;
}

Result<void> slimeAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<SlimeMob&>(mob);
    despawnFarFromPlayers(mob, players);
    bool near = false;
    if (const PlayerView* p = nearestPlayer(players, m.base.pos)) {
        const Vec3 eye{p->pos.x, p->pos.y + p->eyeHeight, p->pos.z};
        if (distanceSq(m.base.pos, eye) < kNoticeRangeSq) {
            faceEntity(mob, p->pos, p->eyeHeight, 10, 20);
            near = true;
        }
    }
    if (!m.base.onGround) {
        // The strafe and forward inputs are left standing in the air, so the slime keeps heading
        // the way it chose at takeoff.
        m.jumping = false;
        return kOk;
    }
    // Counts down on the ground alone. A delay of 10 means ten ground ticks of waiting and a hop
    // on the eleventh, when the delay is drawn again.
    if (m.jumpDelay-- > 0) {
        m.jumping = false;
        m.moveStrafe = m.moveForward = 0;
        return kOk;
    }
    // Gives 10 to 29 ticks, or 3 to 9 after the integer division when a player is near.
    m.jumpDelay = random.nextInt(20) + 10;
    if (near) m.jumpDelay /= 3;
    m.jumping = true;
    if (m.size > 1) playSlime(world, m, 0.8f, false, random);
    // Full stretch at takeoff; slimeTick then fades it by 0.6 a tick, to 0.6, 0.36 and so on.
    m.squish = 1;
    m.moveStrafe = 1.0f - random.nextFloat() * 2.0f;
    m.moveForward = static_cast<float>(m.size);
    return kOk;
}

Result<void> slimeTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<SlimeMob&>(mob);
    m.prevSquish = m.squish;
    // Must be read before the update, which moves the slime; landing is the change from off the
    // ground to on it.
    const bool wasOnGround = m.base.onGround;
    // On an error, landed and squish keep their values from the tick before.
    if (auto r = updateLivingEntity(mob, world, players, random); !r) return r;
    m.landed = !wasOnGround && m.base.onGround;
    m.squish = m.landed ? -0.3f : m.squish * 0.6f;
    return kOk;
}

Result<void> slimeAct(MobBase& mob, const MobActContext& context) {
    auto& m = static_cast<SlimeMob&>(mob);
    // Comes before the health check, so a slime that lands dead still splashes.
    splashOnLanding(m, context.world, context.random);
    if (m.health < 1 || m.dead || context.players.empty()) return kOk;
    const Box box = m.base.box();
    for (PlayerEntity* player : context.players) {
        if (player == nullptr || player->health <= 0 || !grownSideways(player->base.box()).intersects(box)) continue;
        const PlayerView* view = findPlayerView(context.views, player->base.entityId);
        if (view != nullptr) touch(m, *player, *view, context);
    }
    return kOk;
}

// Only a hit that leaves exactly 0 health splits the slime.
Result<void> slimeSplit(MobBase& mob, const MobActContext& context) {
    const auto& parent = static_cast<SlimeMob&>(mob);
    if (parent.size < 2 || parent.health != 0) return kOk;
    // Size 4 leaves four of size 2, each offset by 0.5 in x and z; size 2 leaves four of size 1,
    // offset by 0.25. The bits of k pick the corner.
    const int32_t childSize = parent.size / 2;
    const double offset = parent.size / 8.0;
    const Vec3 p = parent.base.pos;
    EntityStore& store = context.world.entities;
    for (int k = 0; k < 4; ++k) {
        const double dx = (k % 2 == 0) ? -offset : offset, dz = (k / 2 == 0) ? -offset : offset;
        MobHandle child = createMob(MobKind::Slime, {p.x + dx, p.y + 0.5, p.z + dz}, context.random);
        child->base.entityId = store.takeEntityId();
        auto& slime = static_cast<SlimeMob&>(*child);
        // The list can reallocate here, so a caller must not hold references to its entries across
        // the split. The slime reference stays good because the handle moves and the mob itself
        // does not.
        store.mobs.push_back({std::move(child)});
        setSlimeSize(slime, childSize);
        slime.yaw = slime.prevYaw = slime.bodyYaw = slime.prevBodyYaw = context.random.nextFloat() * 360.0f;
    }
    return kOk;
}

} // namespace quarrow
