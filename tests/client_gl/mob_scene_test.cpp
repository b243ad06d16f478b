// Mob models in the program's own frames, on an obsidian platform high over
// a generated world at noon: one mob of each kind before the camera changes
// the pixel at its model's projected centre to its texture's hue, reads
// redder there when hurt, and a mob whose limbs reach into the view from
// outside it is still drawn. A crowd looks the same whether or not its
// boxes leave out the faces they hide. In third person the player shows.
#include <functional>

#include "assets/art/art.h"
#include "client/render/back_faces.h"
#include "client/render/camera.h"
#include "client/render/mob_pass.h"
#include "client/render/player_model.h"
#include "client_gl/scene_fixture.h"
#include "core/blocks/block_update.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/registry/block_ids.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kSeed = 5;
constexpr int kFloor = 96; // over every hill of the seed, under the clouds

// A colour's shares of red, green and blue: what light and face shading,
// which scale all three, leave as they were.
struct Chroma {
    float r = 0, g = 0, b = 0;
};
Chroma chroma(float r, float g, float b) {
    const float sum = std::max(r + g + b, 1.0f);
    return {r / sum, g / sum, b / sum};
}
Chroma chroma(Pixel p) { return chroma(p[0], p[1], p[2]); }
float distance(Chroma a, Chroma b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// Whether a good share of the texture's texels, darkened or lit, give the
// pixel: a stray texel of another colour does not count.
bool carriesHueOf(const art::Canvas& texture, Pixel p) {
    const Chroma c = chroma(p);
    size_t near = 0, opaque = 0;
    for (const art::Rgba& t : texture.pixels()) {
        if (t.a == 0) continue;
        ++opaque;
        near += distance(chroma(t.r, t.g, t.b), c) < 0.04f;
    }
    return near * 20 >= opaque;
}

class MobScene {
public:
    MobScene() {
        f.generate(Dimension::Overworld, kSeed, 2);
        for (int x = -8; x <= 24; ++x)
            for (int z = 0; z <= 24; ++z)
                EXPECT_TRUE(setBlockAndMetadata(f.app().world, {x, kFloor, z}, block::kObsidian, 0));
        // Looking along +z over the platform, a little down.
        f.place({8.5, kFloor + 1.0, 0.5}, 0, 10);
    }
    ~MobScene() { freeEntityStore(entities()); }

    EntityStore& entities() { return f.app().world.entities; }

    MobBase& add(MobKind kind, Vec3 at) {
        GameRandom random(3);
        MobHandle mob = mobKindInfo(kind).create(at, random);
        mob->base.prevPos = mob->base.pos = at;
        mob->bodyYaw = mob->prevBodyYaw = mob->yaw = mob->prevYaw = 90; // side on
        mob->health = mob->maxHealth;
        MobBase& record = *mob;
        entities().mobs.push_back(MobEntry{std::move(mob)});
        return record;
    }

    // Window pixel (from the bottom left) of a world point, and whether it
    // lies in the window.
    std::pair<int, int> project(Float3 p) {
        AppState& app = f.app();
        const Camera camera = computeCamera(app, windowAspect(app));
        const float v[4] = {float(p.x - camera.eye.x), float(p.y - camera.eye.y), float(p.z - camera.eye.z), 1};
        float clip[4] = {};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) clip[r] += camera.scene.at(r, c) * v[c];
        return {int(std::lround((clip[0] / clip[3] + 1) / 2 * SceneFixture::kWidth)),
                int(std::lround((clip[1] / clip[3] + 1) / 2 * SceneFixture::kHeight))};
    }
    static bool inWindow(std::pair<int, int> p) {
        return p.first >= 0 && p.second >= 0 && p.first < SceneFixture::kWidth && p.second < SceneFixture::kHeight;
    }

    // The world positions of every vertex the mobs make, unculled.
    std::vector<Float3> modelVertices() {
        MobBatches batches(std::pmr::get_default_resource(), {});
        fillMobBatches(batches, f.app().world, f.app().timer.partialTick, nullptr);
        std::vector<Float3> out;
        for (const ModelBatch* b : batches.all())
            for (const Vertex& v : b->builder.vertices) out.push_back({v.x, v.y, v.z});
        return out;
    }
    // The middle of the model's largest box (each box is 24 vertices).
    Float3 modelCentre() {
        const std::vector<Float3> vs = modelVertices();
        Float3 best;
        float bestVolume = -1;
        for (size_t i = 0; i + 24 <= vs.size(); i += 24) {
            Float3 lo = vs[i], hi = vs[i];
            for (size_t k = i; k < i + 24; ++k) {
                lo = {std::min(lo.x, vs[k].x), std::min(lo.y, vs[k].y), std::min(lo.z, vs[k].z)};
                hi = {std::max(hi.x, vs[k].x), std::max(hi.y, vs[k].y), std::max(hi.z, vs[k].z)};
            }
            const float volume = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
            if (volume > bestVolume) {
                bestVolume = volume;
                best = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
            }
        }
        return best;
    }

    SceneFixture f;
};

struct MobRow {
    const char* name;
    MobKind kind;
    const char* texture; // the texture that shows at the middle of its largest box
    double distance = 8; // along the view
    std::function<void(MobBase&)> setup = {};
};

// One row per drawn kind.
const std::vector<MobRow>& mobRows() {
    static const std::vector<MobRow> rows{
        {"pig", MobKind::Pig, "mob/pig.png"},
        {"cow", MobKind::Cow, "mob/cow.png"},
        {"chicken", MobKind::Chicken, "mob/chicken.png"},
        {"sheep", MobKind::Sheep, "mob/sheep_fur.png", 8,
         [](MobBase& m) { static_cast<SheepMob&>(m).fleeceColor = 0; }},
        {"slime", MobKind::Slime, "mob/slime.png", 8, [](MobBase& m) { static_cast<SlimeMob&>(m).size = 2; }},
        {"squid", MobKind::Squid, "mob/squid.png"},
        {"ghast", MobKind::Ghast, "mob/ghast.png", 18},
        {"wolf", MobKind::Wolf, "mob/wolf.png"},
        {"spider", MobKind::Spider, "mob/spider.png"},
        {"creeper", MobKind::Creeper, "mob/creeper.png"},
        {"skeleton", MobKind::Skeleton, "mob/skeleton.png"},
        {"zombie", MobKind::Zombie, "mob/zombie.png"},
        {"giant", MobKind::Giant, "mob/zombie.png", 30},
        {"pig zombie", MobKind::PigZombie, "mob/pigzombie.png"},
    };
    return rows;
}

TEST(MobPicture, EachKindShowsItsTextureHueAtItsCentreAndReddensWhenHurt) {
    MobScene s;
    const art::Art art = art::generateArt();
    s.f.settle();
    for (const MobRow& row : mobRows()) {
        SCOPED_TRACE(row.name);
        MobBase& mob = s.add(row.kind, {8.5, kFloor + 1.0, 0.5 + row.distance});
        if (row.setup) row.setup(mob);
        const auto at = s.project(s.modelCentre());
        ASSERT_TRUE(MobScene::inWindow(at));
        const auto [x, y] = at;
        freeEntityStore(s.entities());
        s.f.frame();
        const Pixel bare = s.f.pixel(x, y);
        MobBase& shown = s.add(row.kind, {8.5, kFloor + 1.0, 0.5 + row.distance});
        if (row.setup) row.setup(shown);
        s.f.frame();
        const Pixel drawn = s.f.pixel(x, y);
        EXPECT_GT(channelDistance(drawn, bare), 8);
        EXPECT_TRUE(carriesHueOf(art.image(row.texture), drawn))
            << int(drawn[0]) << " " << int(drawn[1]) << " " << int(drawn[2]);
        shown.hurtTime = 5;
        s.f.frame();
        EXPECT_GT(chroma(s.f.pixel(x, y)).r, chroma(drawn).r);
        freeEntityStore(s.entities());
        s.f.frame();
        EXPECT_EQ(s.f.pixel(x, y), bare); // gone again
    }
}

TEST(MobPicture, LimbsReachingIntoTheViewAreDrawnAndMobsOutOfItChangeNothing) {
    MobScene s;
    s.f.app().options.fancyGraphics = false; // no shadows, which are not culled
    s.f.settle();
    const auto frame = [&] {
        s.f.frame();
        std::vector<Pixel> out;
        for (int y = 2; y < SceneFixture::kHeight; y += 6)
            for (int x = 0; x < SceneFixture::kWidth; x += 3) out.push_back(s.f.pixel(x, y));
        return out;
    };
    const std::vector<Pixel> bare = frame();
    // A spider off the side: its middle outside the view, a leg inside.
    bool found = false;
    for (double x = 0; x < 40 && !found; x += 0.25) {
        s.add(MobKind::Spider, {8.5 + x, kFloor + 1.0, 6.5});
        const bool centreOut = !MobScene::inWindow(s.project(s.modelCentre()));
        bool legIn = false;
        for (const Float3& v : s.modelVertices()) legIn = legIn || MobScene::inWindow(s.project(v));
        if (centreOut && legIn) {
            found = true;
            EXPECT_NE(frame(), bare);
        }
        freeEntityStore(s.entities());
    }
    EXPECT_TRUE(found);
    // Wholly outside (behind, beside, far above): the frame stays as it was.
    for (const Vec3 at : {Vec3{8.5, kFloor + 1.0, -4.0}, Vec3{60, kFloor + 1.0, 6.5}, Vec3{8.5, kFloor + 60.0, 6.5}}) {
        for (const MobKind kind : {MobKind::Ghast, MobKind::Spider, MobKind::Pig}) s.add(kind, at);
        EXPECT_EQ(frame(), bare) << at.x << " " << at.y << " " << at.z;
        freeEntityStore(s.entities());
    }
}

// Without the skins' opacity no box knows its faces opaque, so each keeps
// all six. Only a few pixels on the outlines may differ: the rasteriser's
// edge rule can give a pixel exactly on an outline to the far face and not
// to the near one beside it. A near face left out would change hundreds.
TEST(MobPicture, BoxesLeavingOutTheFacesTheyHideLookTheSame) {
    MobScene s;
    AppState& app = s.f.app();
    s.f.settle();
    const std::vector<MobRow>& rows = mobRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == MobKind::Giant) continue; // fills the view
        const double x = 8.5 + (double(i % 5) - 2) * 2.6, z = 3.5 + double(i / 5) * 3.5;
        MobBase& mob = s.add(rows[i].kind, {x, kFloor + 1.0, z});
        mob.bodyYaw = mob.prevBodyYaw = mob.yaw = mob.prevYaw = float(i * 47);
        mob.limbSwingAmount = mob.prevLimbSwingAmount = 0.6f;
        mob.limbSwing = float(i);
        if (rows[i].setup) rows[i].setup(mob);
    }
    struct View {
        Vec3 feet;
        float yaw, pitch;
        bool thirdPerson = false;
    };
    // Down on the crowd, level from its edge, up from below a mob's chin,
    // and from behind, the player's own model in view.
    for (const View view : {View{{8.5, kFloor + 3.0, -1.5}, 0, 25}, View{{1.5, kFloor + 1.0, 2.0}, -60, 0},
                            View{{8.3, kFloor + 1.0, 5.6}, 10, -40}, View{{8.5, kFloor + 2.0, 22.0}, 180, 15, true}}) {
        SCOPED_TRACE(testing::Message() << view.feet.x << " " << view.feet.z);
        s.f.place(view.feet, view.yaw, view.pitch);
        app.overlays.thirdPerson = view.thirdPerson;
        const Camera camera = computeCamera(app, windowAspect(app));
        const FacingEye eye = facingEyeOf(camera.view);
        MobBatches all(std::pmr::get_default_resource(), camera.eye);
        fillMobBatches(all, app.world, app.timer.partialTick, nullptr);
        MobBatches kept(std::pmr::get_default_resource(), camera.eye);
        hideMobBackFaces(kept, eye, app.textures);
        fillMobBatches(kept, app.world, app.timer.partialTick, nullptr);
        EXPECT_LT(kept.vertexCount() * 10, all.vertexCount() * 7); // the hidden faces are many
        s.f.frame();
        const std::vector<uint8_t> hiding = SceneFixture::wholeFrame();
        const auto opacity = std::exchange(app.textures.opacity, {});
        s.f.frame();
        const std::vector<uint8_t> whole = SceneFixture::wholeFrame();
        app.textures.opacity = opacity;
        size_t differ = 0;
        for (size_t p = 0; p < whole.size(); p += 4)
            differ += !std::equal(whole.begin() + std::ptrdiff_t(p), whole.begin() + std::ptrdiff_t(p + 4),
                                  hiding.begin() + std::ptrdiff_t(p));
        EXPECT_LT(differ * 10000, whole.size() / 4);
    }
}

TEST(PlayerPicture, ThirdPersonShowsThePlayerWhereFirstPersonDoesNot) {
    MobScene s;
    const art::Art art = art::generateArt();
    AppState& app = s.f.app();
    s.f.settle();
    ModelBatch model{MeshBuilder(), {}};
    renderHumanoid(model, app.world, *app.player, false, app.timer.partialTick, kBipedBoxes, kAllBipedParts);
    Float3 c;
    for (const Vertex& v : model.builder.vertices) c = {c.x + v.x, c.y + v.y, c.z + v.z};
    const float n = float(model.builder.vertices.size());
    app.overlays.thirdPerson = true;
    const auto at = s.project({c.x / n, c.y / n, c.z / n});
    ASSERT_TRUE(MobScene::inWindow(at));
    s.f.frame();
    const Pixel shown = s.f.pixel(at.first, at.second);
    app.overlays.thirdPerson = false;
    s.f.frame();
    const Pixel firstPerson = s.f.pixel(at.first, at.second);
    EXPECT_GT(channelDistance(shown, firstPerson), 8);
    EXPECT_TRUE(carriesHueOf(art.image("mob/char.png"), shown))
        << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]);
}

} // namespace
} // namespace quarrow::test
