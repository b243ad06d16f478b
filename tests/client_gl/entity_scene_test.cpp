// The entity pass and the first-person hand under an X server of their own,
// on a stone platform high over a generated world at noon: each kind placed
// before the camera changes the pixel at its projected centre, a dropped
// torch shows from both sides, and the hand colours the lower right.
#include <functional>

#include "client/gui/sign_editor_screen.h"
#include "client/render/camera.h"
#include "client/render/sign_models.h"
#include "client/render/world_events.h"
#include "client_gl/scene_fixture.h"
#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kSeed = 5;
constexpr int kFloor = 110; // over every hill of the seed

class EntityScene {
public:
    EntityScene() {
        f.generate(Dimension::Overworld, kSeed, 2);
        for (int x = 0; x <= 16; ++x)
            for (int z = 0; z <= 16; ++z)
                EXPECT_TRUE(setBlockAndMetadata(f.app().world, {x, kFloor, z}, block::kObsidian, 0));
        // Looking along +z at the middle of the platform from its -z edge.
        f.place({8.5, kFloor + 1.0, 2.5}, 0, 25);
    }
    ~EntityScene() { freeEntityStore(f.app().world.entities); }

    std::pair<int, int> project(Vec3 p) {
        AppState& app = f.app();
        const Camera camera = computeCamera(app, windowAspect(app));
        const float v[4] = {float(p.x - camera.eye.x), float(p.y - camera.eye.y), float(p.z - camera.eye.z), 1};
        float clip[4] = {};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) clip[r] += camera.scene.at(r, c) * v[c];
        return {int(std::lround((clip[0] / clip[3] + 1) / 2 * SceneFixture::kWidth)),
                int(std::lround((clip[1] / clip[3] + 1) / 2 * SceneFixture::kHeight))};
    }
    EntityStore& entities() { return f.app().world.entities; }

    SceneFixture f;
};

// The pixels of a square of 2r + 1 around (x, y), every fourth one.
std::vector<Pixel> around(SceneFixture& f, int x, int y, int r) {
    std::vector<Pixel> out;
    for (int dy = -r; dy <= r; dy += 4)
        for (int dx = -r; dx <= r; dx += 4) out.push_back(f.pixel(x + dx, y + dy));
    return out;
}

// How many of the pixels differ by more than a rounding.
int changed(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += channelDistance(a[i], b[i]) > 8;
    return n;
}

EntityBase standing(Vec3 at, double width, double height) {
    EntityBase b = newEntityBase(at, width, height);
    b.prevPos = at;
    return b;
}

TEST(EntityPicture, EachKindChangesThePixelAtItsCentre) {
    EntityScene s;
    const Vec3 at{8.5, kFloor + 1.0, 8.5};
    struct Case {
        const char* name;
        double centreY;
        std::function<void(EntityStore&)> add;
    };
    const std::initializer_list<Case> cases{
        {"dropped stone", 0.35,
         [&](EntityStore& e) {
             ItemEntity item = newItemEntity(at, ItemStack::of(block::kStone, 1), {}, 0, 0);
             item.base.prevPos = at;
             e.items.push_back(item);
         }},
        {"dropped torch", 0.35,
         [&](EntityStore& e) {
             ItemEntity item = newItemEntity(at, ItemStack::of(block::kTorch, 1), {}, 0, 0);
             item.base.prevPos = at;
             e.items.push_back(item);
         }},
        {"falling sand", 0.49,
         [&](EntityStore& e) {
             FallingBlock sand;
             sand.base = standing(at, 0.98, 0.98);
             sand.blockId = block::kSand;
             e.fallingBlocks.push_back(sand);
         }},
        {"primed tnt", 0.49,
         [&](EntityStore& e) {
             PrimedTnt tnt;
             tnt.base = standing(at, 0.98, 0.98);
             tnt.fuse = 80;
             e.primedTnt.push_back(tnt);
         }},
        {"minecart", 0.4,
         [&](EntityStore& e) {
             MinecartEntity cart;
             cart.base = standing(at, kMinecartWidth, kMinecartHeight);
             e.minecarts.push_back(cart);
         }},
        {"boat", 0.4,
         [&](EntityStore& e) {
             BoatEntity boat;
             boat.base = standing(at, kBoatWidth, kBoatHeight);
             e.boats.push_back(boat);
         }},
    };
    s.f.settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [x, y] = s.project({at.x, at.y + c.centreY, at.z});
        const Pixel bare = s.f.pixel(x, y);
        const std::vector<Pixel> bareAround = around(s.f, x, y, 8);
        c.add(s.entities());
        s.f.frame();
        EXPECT_GT(changed(around(s.f, x, y, 8), bareAround), 0);
        // A torch is a thin stick: only its neighbourhood is sure to change.
        if (std::string_view(c.name) != "dropped torch") {
            EXPECT_GT(channelDistance(s.f.pixel(x, y), bare), 8);
        }
        freeEntityStore(s.entities());
        s.f.frame();
        EXPECT_EQ(s.f.pixel(x, y), bare); // gone again
    }
}

TEST(EntityPicture, DroppedTorchShowsFromEitherSide) {
    EntityScene s;
    const Vec3 at{8.5, kFloor + 1.0, 8.5};
    for (const double side : {-1.0, 1.0}) {
        SCOPED_TRACE(side);
        // Eye level with the torch, 3 blocks off along x, looking back at it.
        s.f.place({at.x + 3 * side, kFloor + 1.0 - kPlayerEyeHeight + 0.4, at.z}, side > 0 ? 90.0f : -90.0f, 0);
        s.f.settle();
        const auto [x, y] = s.project({at.x, at.y + 0.25, at.z});
        const std::vector<Pixel> bare = around(s.f, x, y, 12);
        ItemEntity torch = newItemEntity(at, ItemStack::of(block::kTorch, 1), {}, 0, 0);
        torch.base.prevPos = at;
        s.entities().items.push_back(torch);
        s.f.frame();
        EXPECT_GT(changed(around(s.f, x, y, 12), bare), 2);
        freeEntityStore(s.entities());
    }
}

TEST(EntityPicture, BrokenBlockBurstsIntoSixtyFourFragments) {
    EntityScene s;
    s.f.settle();
    onWorldEvent(s.f.app(), kEventBlockBroken, {8, kFloor + 1, 8}, block::kStone);
    EXPECT_EQ(s.entities().particles.size(), 64u);
    const auto [x, y] = s.project({8.5, kFloor + 1.5, 8.5});
    const Pixel bare = s.f.pixel(x, y);
    s.f.frame();
    int changed = 0;
    for (int dx = -12; dx <= 12; dx += 4)
        for (int dy = -12; dy <= 12; dy += 4) changed += s.f.pixel(x + dx, y + dy) != bare;
    EXPECT_GT(changed, 0);
}

TEST(HandPicture, HeldStoneArmAndMapColourTheLowerRight) {
    EntityScene s;
    AppState& app = s.f.app();
    app.equipProgress = app.prevEquipProgress = 1;
    struct Case {
        ItemStack stack;
        int x, y; // window pixels from the bottom left, clear of the hotbar
    };
    const int right = SceneFixture::kWidth * 3 / 4 + 40, middle = SceneFixture::kWidth / 2;
    const std::initializer_list<Case> cases{
        {kEmptyStack, right, 40},
        {ItemStack::of(block::kStone, 1), right, 40},
        {ItemStack::of(item::kMap, 1, 0), middle, 100}, // held low in the middle, an arm on either side
    };
    s.f.settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack.id);
        app.shownItem = c.stack;
        app.overlays.hudHidden = true; // no hand
        s.f.frame();
        const Pixel bare = s.f.pixel(c.x, c.y);
        app.overlays.hudHidden = false;
        s.f.frame();
        EXPECT_GT(channelDistance(s.f.pixel(c.x, c.y), bare), 8);
    }
}

// The centre of a glyph texel of line 0 of a standing sign, in blocks
// relative to the sign block's corner before the sign's turn: h along the
// line, y up.
struct GlyphPoint {
    float h, y;
};
GlyphPoint glyphTexel(float pen, int column, int row) {
    constexpr float kUnit = 0.011111112f, kCell = 7.99f / 8;
    const float top = 0.5f + 0.33333334f + 20 * kUnit;
    return {(pen + (float(column) + 0.5f) * kCell) * kUnit, top - (float(row) + 0.5f) * kCell * kUnit};
}

// "H" drawn black on a standing sign: the ink of its two strokes and its bar
// is dark, the gap under the bar shows the board; in the world and large in
// the editor.
TEST(SignPicture, GlyphPixelsAreDarkWhereTheLetterIsInked) {
    EntityScene s;
    AppState& app = s.f.app();
    const BlockPos at{8, kFloor + 1, 5};
    const uint8_t metadata = 8; // turned half round, facing the camera at smaller z
    ASSERT_TRUE(setBlockAndMetadata(app.world, at, block::kSignPost, metadata));
    SignTile& sign = signAt(app.world, at);
    sign.lines[0][0] = 'H';
    sign.lineLengths[0] = 1;
    s.f.place({8.5, kFloor + 1.0, 4.1}, 0, 23);
    app.options.fancyGraphics = false; // the eye is just over the layer of cloud boxes
    s.f.settle();
    struct Texel {
        const char* name;
        int column, row;
        bool ink;
    };
    const std::initializer_list<Texel> texels{
        {"left stroke", 0, 4, true}, {"right stroke", 4, 4, true}, {"bar", 2, 2, true}, {"gap", 2, 4, false}};
    const float pen = -float(app.font.widths['H']) / 2;
    const float angle = signAngleDegrees(block::kSignPost, metadata) * 0.017453292f;
    const float c = std::cos(angle), sn = std::sin(angle), d = 0.046666667f;
    const auto check = [&](Pixel p, const Texel& t) {
        const int brightest = std::max({int(p[0]), int(p[1]), int(p[2])});
        if (t.ink) {
            EXPECT_LE(brightest, 24) << t.name;
        } else {
            EXPECT_GE(brightest, 48) << t.name;
        }
    };
    for (const Texel& t : texels) {
        const GlyphPoint g = glyphTexel(pen, t.column, t.row);
        const auto [x, y] = s.project({at.x + 0.5 + c * g.h + sn * d, at.y + g.y, at.z + 0.5 - sn * g.h + c * d});
        check(s.f.pixel(x, y), t);
    }
    // The editor over the same sign, its marks in the hidden half of the blink.
    app.actions.signEditor = SignEditor{at, 0, 6};
    s.f.frame();
    const GuiScale scale{2, 427, 240, 427, 240};
    for (const Texel& t : texels) {
        SCOPED_TRACE("editor");
        const GlyphPoint g = glyphTexel(pen, t.column, t.row);
        const Float3 p = signEditorPoint({c * g.h + sn * d, g.y - 0.75f, -sn * g.h + c * d},
                                         signEditorAngle(block::kSignPost, metadata), scale);
        check(s.f.pixel(int(p.x * 2), SceneFixture::kHeight - 1 - int(p.y * 2)), t);
    }
    app.actions.signEditor.reset();
}

} // namespace
} // namespace quarrow::test
