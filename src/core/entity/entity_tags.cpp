#include "core/entity/entity_tags.h"

#include <array>
#include <cmath>
#include <optional>

#include "core/world/tag.h"

namespace quarrow {

namespace {

// The first n elements of a list when they are all of type T.
template <typename T, size_t N>
std::optional<std::array<T, N>> leadingValues(const TagList* list) {
    if (list == nullptr || list->items.size() < N) return std::nullopt;
    std::array<T, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const T* v = list->items[i].as<T>();
        if (v == nullptr) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

bool usableCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxEntityCoordinate; }
bool allFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
double storedMotion(double v) { return std::fabs(v) <= kMaxStoredMotion ? v : 0.0; }

Tag doubleList(Vec3 v) {
    TagList list{TagType::Double, {}};
    list.items.push_back(Tag::doubleTag(v.x));
    list.items.push_back(Tag::doubleTag(v.y));
    list.items.push_back(Tag::doubleTag(v.z));
    return Tag::list(std::move(list));
}

} // namespace

EntityBaseTag readEntityBase(const Compound& tag) {
    EntityBaseTag out;
    auto pos = leadingValues<double, 3>(tag.getList("Pos"));
    bool usable = pos && usableCoordinate((*pos)[0]) && usableCoordinate((*pos)[1]) && usableCoordinate((*pos)[2]);
    if (usable) out.pos = {(*pos)[0], (*pos)[1], (*pos)[2]};
    if (auto m = leadingValues<double, 3>(tag.getList("Motion"))) {
        const Vec3 stored{(*m)[0], (*m)[1], (*m)[2]};
        usable = usable && allFinite(stored); // NaN would pass the size test below
        out.motion = {storedMotion(stored.x), storedMotion(stored.y), storedMotion(stored.z)};
    }
    if (const TagList* rotation = tag.getList("Rotation"); rotation != nullptr && rotation->items.size() >= 2) {
        if (const float* yaw = rotation->items[0].as<float>()) {
            out.yaw = *yaw;
            const float* pitch = rotation->items[1].as<float>();
            out.pitch = pitch != nullptr ? *pitch : 0.0f;
            usable = usable && std::isfinite(out.yaw) && std::isfinite(out.pitch);
        }
    }
    const float fall = tag.getFloat("FallDistance").value_or(0.0f);
    out.fallDistance = std::isfinite(fall) ? fall : 0.0f;
    out.fire = tag.getShort("Fire").value_or(0);
    out.air = tag.getShort("Air").value_or(300);
    out.onGround = tag.getByte("OnGround").value_or(0) != 0;
    out.present = usable;
    return out;
}

LivingBaseTag readLivingBase(const Compound& tag) {
    LivingBaseTag out;
    out.entity = readEntityBase(tag);
    out.health = tag.getShort("Health").value_or(10);
    out.hurtTime = tag.getShort("HurtTime").value_or(0);
    out.deathTime = tag.getShort("DeathTime").value_or(0);
    return out;
}

void writeEntityBase(Compound& tag, std::string_view name, const EntityBaseTag& v) {
    tag.putString("id", name);
    tag.put("Pos", doubleList(v.pos));
    tag.put("Motion", doubleList(v.motion));
    TagList rotation{TagType::Float, {}};
    rotation.items.push_back(Tag::floatTag(v.yaw));
    rotation.items.push_back(Tag::floatTag(v.pitch));
    tag.put("Rotation", Tag::list(std::move(rotation)));
    tag.putFloat("FallDistance", v.fallDistance);
    tag.putShort("Fire", v.fire);
    tag.putShort("Air", v.air);
    tag.putByte("OnGround", v.onGround ? 1 : 0);
}

void writeLivingBase(Compound& tag, std::string_view name, const LivingBaseTag& v) {
    writeEntityBase(tag, name, v.entity);
    tag.putShort("Health", v.health);
    tag.putShort("HurtTime", v.hurtTime);
    tag.putShort("DeathTime", v.deathTime);
    tag.putShort("AttackTime", 0);
}

} // namespace quarrow
