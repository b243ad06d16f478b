#include "core/entity/entity_tags.h"

#include <cmath>

#include "core/world/tag.h"
#include "core/world/tag_fields.h"

namespace quarrow {

namespace {

bool usableCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxEntityCoordinate; }
bool allFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
double storedMotion(double v) { return std::fabs(v) <= kMaxStoredMotion ? v : 0.0; }

// The common keys after "id", in file order. Each list is taken whole or
// not at all; what the reader refuses is decided after the walk.
template <typename V> void walkEntityFields(V& v, RecordOf<EntityBaseTag> auto& t) {
    v.wholeNumbers("Pos", Need::Required, t.pos.x, t.pos.y, t.pos.z);
    v.wholeNumbers("Motion", Need::Optional, t.motion.x, t.motion.y, t.motion.z);
    v.wholeNumbers("Rotation", Need::Optional, t.yaw, t.pitch);
    v("FallDistance", t.fallDistance);
    v("Fire", t.fire);
    v("Air", t.air);
    v("OnGround", t.onGround);
}

template <typename V> void walkLivingFields(V& v, RecordOf<LivingBaseTag> auto& t) {
    walkEntityFields(v, t.entity);
    v("Health", t.health);
    v("HurtTime", t.hurtTime);
    v("DeathTime", t.deathTime);
    v.constant("AttackTime", int16_t{0}); // the attack cooldown does not outlast a session
}

// A position out of reach, or a motion or rotation that is not finite,
// makes the compound unusable; a motion too fast reads as 0.
void checkLoaded(EntityBaseTag& t, bool missing) {
    t.present = !missing && usableCoordinate(t.pos.x) && usableCoordinate(t.pos.y) && usableCoordinate(t.pos.z) &&
                allFinite(t.motion) && std::isfinite(t.yaw) && std::isfinite(t.pitch);
    t.motion = {storedMotion(t.motion.x), storedMotion(t.motion.y), storedMotion(t.motion.z)};
    if (!std::isfinite(t.fallDistance)) t.fallDistance = 0;
}

} // namespace

EntityBaseTag readEntityBase(const Compound& tag) {
    EntityBaseTag out;
    CompoundReader r(tag);
    walkEntityFields(r, out);
    checkLoaded(out, r.missing);
    return out;
}

LivingBaseTag readLivingBase(const Compound& tag) {
    LivingBaseTag out;
    CompoundReader r(tag);
    walkLivingFields(r, out);
    checkLoaded(out.entity, r.missing);
    return out;
}

void writeEntityBase(Compound& tag, std::string_view name, const EntityBaseTag& v) {
    CompoundWriter w(tag);
    w("id", name);
    walkEntityFields(w, v);
}

void writeLivingBase(Compound& tag, std::string_view name, const LivingBaseTag& v) {
    CompoundWriter w(tag);
    w("id", name);
    walkLivingFields(w, v);
}

} // namespace quarrow
