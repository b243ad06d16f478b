/*
 * Draws the layer tied to the player's own eyes: the hand or what it holds, then the flames of a
 * burning player. firstPersonParts decides what shows; for the hand, handFrame gathers the
 * interpolated pose and matrices once, heldItemIcon picks the path, and the transforms place the
 * shape in view space. In a matrix product the rightmost factor acts first on a vertex. Brightness
 * goes into the vertex colours for the bare arm, blocks and icons but into the shader's tint for
 * the map, and putting it in both would darken twice.
 */
#include "client/render/first_person.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/app/app_state.h"
#include "client/gui/item_icons.h"
#include "client/render/block_tint.h"
#include "client/render/camera.h"
#include "client/render/entity_renderers.h"
#include "client/render/gl_procs.h"
#include "client/render/lit_boxes.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/sine_table.h"
#include "core/world/light.h"
#include "core/world/map_data.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kEyeShift = 0.1f;

constexpr std::array<uint32_t, 16> kMapColors{0x000000, 0x7FB238, 0xF7E9A3, 0xA7A7A7, 0xFF0000, 0xA0A0FF,
                                              0xA7A7A7, 0x007C00, 0xFFFFFF, 0xA4A8B8, 0xB76A2F, 0x707070,
                                              0x4040FF, 0x685332, 0x000000, 0x000000};
constexpr std::array<uint32_t, 4> kMapShades{180, 220, 255, 220};

uint32_t greyWord(float b) {
    const uint32_t g = uint32_t(std::min(255.0f, 255.0f * b));
    return 0xFF000000u | g << 16 | g << 8 | g;
}

// One frame's values, shared by the pieces of the hand so that arms, map and text move as one.
struct HandFrame {
    HandPose pose;
    float brightness = 1;
    Mat4 camera; // C: hurt tilt, view bob and the eye's shift
    Mat4 light;  // L: the look turned back, then C
    Mat4 projection;
};

HandFrame handFrame(AppState& app, const Mat4& projection, float p) {
    const PlayerEntity& player = *app.player;
    HandFrame f;
    const BlockPos eye{int32_t(std::floor(player.base.pos.x)), int32_t(std::floor(player.base.pos.y + 1.62)),
                       int32_t(std::floor(player.base.pos.z))};
    f.brightness = app.world.brightness[effectiveLightValueAt(app.world, eye) & 15];
    float d = player.swingFraction - player.prevSwingFraction;
    // A swing that has started over, from 0.9 to 0, gives -0.9 and so 0.1: the hand goes on
    // forward to 1 instead of running back.
    if (d < 0) d += 1;
    f.pose.swing = player.prevSwingFraction + p * d;
    f.pose.equip = app.prevEquipProgress + p * (app.equipProgress - app.prevEquipProgress);
    f.pose.pitch = player.prevPitch + p * (player.pitch - player.prevPitch);
    const float yaw = player.prevYaw + p * (player.yaw - player.prevYaw);
    f.camera = hurtTiltMatrix(player, p) * (app.options.bobView ? viewBobMatrix(player, p) : Mat4::identity());
    if (app.anaglyphPass) f.camera = translation(app.anaglyphEye == 0 ? -kEyeShift : kEyeShift, 0, 0) * f.camera;
    // The hand keeps its place on the screen, so the look isn't in the camera matrix. It is put
    // back for the lighting alone, which makes the faces change shade as the player turns.
    f.light = rotationY(-yaw) * rotationX(-f.pose.pitch) * f.camera;
    f.projection = projection;
    return f;
}

// The builder drawn once with the transform and texture; "terrain.png" is bound again after it.
void drawHandBuilder(AppState& app, const HandFrame& f, const MeshBuilder& builder, const Mat4& transform,
                     uint32_t texture) {
    const GlProcs& g = gl();
    const Mat4 viewProj = f.projection * f.camera * transform;
    g.UniformMatrix4fv(app.shader.viewProj, 1, GL_FALSE, viewProj.m.data());
    bindTexture2d(texture);
    Mesh mesh = uploadMesh(builder);
    drawMesh(mesh);
    deleteMesh(mesh);
    bindTexture2d(app.textures[TextureId::Terrain].id);
}

// Callers pass 1 when the vertex colours already hold the brightness; drawHeldMap passes the
// brightness and leaves its arms' colour white.
void setHandState(AppState& app, float tint) {
    const GlProcs& g = gl();
    const ShaderProgram& s = app.shader;
    g.Uniform3f(s.modelOffset, 0, 0, 0);
    g.Uniform1i(s.fogEnabled, 0);
    g.Uniform1i(s.alphaTest, 1);
    g.Uniform1i(s.textured, 1);
    g.Uniform4f(s.tint, tint, tint, tint, 1);
    g.ActiveTexture(GL_TEXTURE0);
    g.Uniform1i(s.atlas, 0);
}

// Draws from back to front: arms, sheet, picture, icons, name. The layers after the arms share m
// and step toward the viewer by small negative z, from 0 to -0.04, so that they don't flicker
// against each other in the depth test.
void drawHeldMap(AppState& app, const HandFrame& f, uint16_t mapId, MapData& map) {
    const GlProcs& g = gl();
    std::pmr::memory_resource* memory = app.frameArena.memory();
    const Mat4 base = heldMapTransform(f.pose);
    // The hand must cover the scene; with the old depth kept, a nearby wall would cut into it.
    g.Clear(GL_DEPTH_BUFFER_BIT);
    setHandState(app, f.brightness);
    // The same right arm twice, mirrored by the sign of k in its offset, tilt and last turn.
    for (const float k : {-1.0f, 1.0f}) {
        const Mat4 t = base * translation(0, -0.6f, 1.1f * k) * rotationX(-45 * k) * rotationZ(-90) * rotationZ(59) *
                       rotationY(-65 * k);
        MeshBuilder arm(memory);
        addLitModelBox(arm, kRightArmBox, kRightArmOffset, handLighting(f.light, t, 0xFFFFFFFF));
        drawHandBuilder(app, f, arm, t, app.textures[TextureId::Player].id);
    }
    const float s = f.pose.swing;
    const float A = tableSin(std::sqrt(s) * kPi), D = tableSin(s * s * kPi);
    // Read from the right: map units 0 to 128 shrink to 0 to 2, the shift centres them on 0, and
    // the rest turns and swings the sheet.
    const Mat4 m = base * rotationY(-20 * D) * rotationZ(-20 * A) * rotationX(-80 * A) * scaling(0.38f, 0.38f, 0.38f) *
                   rotationY(90) * rotationZ(180) * translation(-1, -1, 0) * scaling(1.0f / 64, 1.0f / 64, 1.0f / 64);
    // The flat layers all face -z, so one shade serves them all; it replaces the tint that was set
    // for the arms.
    const float shade = modelFaceShade(handLighting(f.light, m, 0xFFFFFFFF), {0, 0, -1});
    const float tint = std::min(1.0f, f.brightness * shade);
    g.Uniform4f(app.shader.tint, tint, tint, tint, 1);
    g.Disable(GL_CULL_FACE);
    const std::array<Float2, 4> whole{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    MeshBuilder background(memory);
    addQuad(background, {{{-7, 135, 0}, {135, 135, 0}, {135, -7, 0}, {-7, -7, 0}}}, whole,
            {kWhite, kWhite, kWhite, kWhite});
    drawHandBuilder(app, f, background, m, app.textures[TextureId::MapBackground].id);
    MapTexture& picture = app.mapTexture;
    // The whole picture is converted and uploaded on each call, so changed map data shows the next
    // time the map is drawn.
    for (int y = 0; y < kMapSize; ++y)
        for (int x = 0; x < kMapSize; ++x) {
            const size_t i = size_t(y * kMapSize + x);
            std::array<uint8_t, 4> px = mapPixel(map.colors[i], x, y);
            if (app.options.anaglyph3d) px = anaglyphMix(px);
            std::copy(px.begin(), px.end(), picture.pixels.begin() + std::ptrdiff_t(i * 4));
        }
    bindTexture2d(picture.texture);
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMapSize, kMapSize, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    MeshBuilder image(memory);
    addQuad(image, {{{0, 128, -0.01f}, {128, 128, -0.01f}, {128, 0, -0.01f}, {0, 0, -0.01f}}}, whole,
            {kWhite, kWhite, kWhite, kWhite});
    // Cells without a colour have alpha 16 or 24 and must blend into the sheet; the alpha test is
    // off meanwhile so that it can't drop them.
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.Uniform1i(app.shader.alphaTest, 0);
    drawHandBuilder(app, f, image, m, picture.texture);
    g.Uniform1i(app.shader.alphaTest, 1);
    g.Disable(GL_BLEND);
    MeshBuilder icons(memory);
    for (const MapDecoration& icon : map.decorations) {
        // Icon positions are half units from the centre: x = 20 gives 74, and -128 gives the edge
        // at 0.
        const float cx = 64 + float(icon.x) / 2, cz = 64 + float(icon.z) / 2;
        const float angle = float(icon.rotation) * 360 / 16 * kPi / 180;
        const float c = std::cos(angle), sn = std::sin(angle);
        const auto at = [&](float u, float v) { return Float3{cx + u * c - v * sn, cz + u * sn + v * c, -0.02f}; };
        const float ua = float(icon.kind % 4) / 4, va = float(icon.kind / 4) / 4;
        addQuad(icons, {at(-4.5f, 4.5f), at(3.5f, 4.5f), at(3.5f, -3.5f), at(-4.5f, -3.5f)},
                {{{ua, va}, {ua + 0.25f, va}, {ua + 0.25f, va + 0.25f}, {ua, va + 0.25f}}},
                {kWhite, kWhite, kWhite, kWhite});
    }
    if (!icons.empty()) drawHandBuilder(app, f, icons, m, app.textures[TextureId::MapIcons].id);
    MeshBuilder name(memory);
    float x = 0;
    constexpr float kGlyph = 7.99f, kSheet = 128;
    constexpr uint32_t kBlack = 0xFF000000;
    // The font sheet has 16 by 16 cells: byte 65 is column 1, row 4, so u = 0.0625 and v = 0.25.
    // The cast is needed because a char may be signed, and bytes above 127 would give negative
    // indices.
    for (const char ch : mapDataName(mapId)) {
        const auto b = uint8_t(ch);
        const float u = float(b % 16) * 8 / kSheet, v = float(b / 16) * 8 / kSheet;
        addQuad(
            name, {{{x, 0, -0.04f}, {x + kGlyph, 0, -0.04f}, {x + kGlyph, kGlyph, -0.04f}, {x, kGlyph, -0.04f}}},
            {{{u, v}, {u + kGlyph / kSheet, v}, {u + kGlyph / kSheet, v + kGlyph / kSheet}, {u, v + kGlyph / kSheet}}},
            {kBlack, kBlack, kBlack, kBlack});
        x += float(app.font.widths[b]);
    }
    if (!name.empty()) drawHandBuilder(app, f, name, m, app.font.texture);
}

} // namespace

const ModelBox kRightArmBox{{-3, -2, -2}, {4, 12, 4}, 40, 16, 0, false, {}, {}, 0};

// An empty slot, an item without an icon and a block id outside 1..255 all give the default value.
// A map is tested before the icon lookup, so it isn't drawn as a flat icon.
HeldIcon heldItemIcon(const ItemStack& stack) {
    if (!stack.present) return {};
    if (stack.isItem) {
        if (stack.id == item::kMap) return {HeldPath::Map, 0, TextureId::Items};
        const std::optional<uint8_t> icon = itemIconTile(stack);
        if (!icon) return {};
        return {HeldPath::Icon, *icon, TextureId::Items};
    }
    if (stack.id == 0 || stack.id > 255) return {};
    const uint8_t id = uint8_t(stack.id);
    const BlockInfo& row = blockInfo(id);
    if (blockIconKind(row.renderType) != BlockIcon::Sprite) return {HeldPath::Block, 0, TextureId::Terrain};
    const uint8_t tile =
        row.renderType == RenderType::Cross ? spriteTextureIndex(id, uint8_t(stack.damage)) : row.faceTextures[0];
    return {HeldPath::Icon, tile, TextureId::Terrain};
}

namespace {
// Curves over a swing from 0 to 1, each zero at both ends, so the hand returns to rest. A peaks
// early, at 0.25, B halfway and D late, near 0.71; E is a full wave, positive until 0.25 and
// negative after it.
struct SwingSines {
    float A, B, D, E;
};
SwingSines swingSines(float s) {
    return {tableSin(std::sqrt(s) * kPi), tableSin(s * kPi), tableSin(s * s * kPi), tableSin(std::sqrt(s) * 2 * kPi)};
}
} // namespace

// Equip 0 holds the item 0.6 lower, at -1.12 instead of -0.52, and it rises as equip nears 1.
Mat4 heldItemTransform(const HandPose& pose, bool fishingRod) {
    const auto [A, B, D, E] = swingSines(pose.swing);
    Mat4 t = translation(0.56f - 0.4f * A, -0.52f - 0.6f * (1 - pose.equip) + 0.2f * E, -0.72f - 0.2f * B) *
             rotationY(45) * rotationY(-20 * D) * rotationZ(-20 * A) * rotationX(-80 * A) * scaling(0.4f, 0.4f, 0.4f);
    // As the rightmost factor, this turns the rod about before the swing acts on it.
    if (fishingRod) t = t * rotationY(180);
    return t;
}

// Acts before heldItemTransform, as its right-hand factor. The last shift brings the sprite's
// point (0.9375, 0.0625) to the origin, so the turns pivot there.
Mat4 heldIconTransform() {
    return translation(0, -0.3f, 0) * scaling(1.5f, 1.5f, 1.5f) * rotationY(50) * rotationZ(335) *
           translation(-0.9375f, -0.0625f, 0);
}

// The same curves and equip drop as for an item, but the E lift and the B reach are twice as
// large.
Mat4 bareArmTransform(const HandPose& pose) {
    const auto [A, B, D, E] = swingSines(pose.swing);
    return translation(0.64f - 0.3f * A, -0.6f - 0.6f * (1 - pose.equip) + 0.4f * E, -0.72f - 0.4f * B) *
           rotationY(45) * rotationY(70 * A) * rotationZ(-20 * D) * translation(-1, 3.6f, 3.5f) * rotationZ(120) *
           rotationX(200) * rotationY(-135) * translation(5.6f, 0, 0);
}

// Gives 1 up to a pitch of 4.5 and 0 from 49.5 on, eased by a half cosine between them: 45 gives t
// = 0.1 and about 0.024.
float mapTilt(float pitch) {
    const float t = std::clamp(pitch / -45 + 1 + 0.1f, 0.0f, 1.0f);
    return 0.5f - 0.5f * std::cos(kPi * t);
}

// A tilt of 1 lowers the map by 0.5 and lays it over by 85 degrees. Equip 0 lowers it by 1.2,
// twice as far as an item.
Mat4 heldMapTransform(const HandPose& pose) {
    const auto [A, B, D, E] = swingSines(pose.swing);
    const float r = mapTilt(pose.pitch);
    return translation(-0.4f * A, 0.2f * E, -0.2f * B) *
           translation(0, -1.2f * (1 - pose.equip) - 0.5f * r + 0.04f, -0.72f) * rotationY(90) * rotationZ(-85 * r);
}

// The low two bits choose the shade, the rest the colour. Byte 4 is base 1, 0x7FB238, at shade
// 180: 127 * 180 / 255 gives 89, and the pixel is (89, 125, 39, 255). Byte 6 has shade 255 and
// keeps the colour as listed.
std::array<uint8_t, 4> mapPixel(uint8_t byte, int x, int y) {
    const uint32_t base = byte / 4u;
    // Bytes from files and servers may name a base past the table: the checker.
    if (base == 0 || base >= kMapColors.size()) return {0, 0, 0, uint8_t(16 + 8 * ((x + y) % 2))};
    const uint32_t rgb = kMapColors[base], shade = kMapShades[byte % 4u];
    return {uint8_t((rgb >> 16 & 0xFF) * shade / 255), uint8_t((rgb >> 8 & 0xFF) * shade / 255),
            uint8_t((rgb & 0xFF) * shade / 255), 255};
}

// Only the upper 3 by 3 part is taken, since a face's direction doesn't depend on where it stands.
ModelLighting handLighting(const Mat4& frame, const Mat4& transform, uint32_t color) {
    const Mat4 m = frame * transform;
    ModelLighting l;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) l.matrix[size_t(r)][size_t(c)] = m.at(r, c);
    l.color = color;
    return l;
}

// Hiding the HUD takes away the hand but leaves the fire. The third-person view, sleep and the
// free camera are tested first and give the default parts.
FirstPersonParts firstPersonParts(const AppState& app) {
    if (app.overlays.thirdPerson || app.player->sleeping || app.actions.freeCamera.on) return {};
    return {.hand = !app.overlays.hudHidden, .fire = app.player->fire > 0};
}

void renderFirstPersonHand(AppState& app, const Mat4& projection, float partialTick) {
    const HandFrame f = handFrame(app, projection, partialTick);
    const ItemStack& stack = app.shownItem;
    const HeldIcon held = heldItemIcon(stack);
    if (held.path == HeldPath::Map) {
        // When the map's data can't be had, nothing is drawn, not even the arm. drawHeldMap clears
        // the depth and sets the shader itself, hence the early return.
        const Result<MapData*> map = getMapData(app.world, stack.damage);
        if (map) drawHeldMap(app, f, stack.damage, **map);
        return;
    }
    MeshBuilder builder(app.frameArena.memory());
    Mat4 t;
    uint32_t texture = app.textures[held.atlas].id;
    const uint32_t grey = greyWord(f.brightness);
    if (held.path == HeldPath::Arm) {
        t = bareArmTransform(f.pose);
        addLitModelBox(builder, kRightArmBox, kRightArmOffset, handLighting(f.light, t, grey));
        texture = app.textures[TextureId::Player].id;
    } else {
        t = heldItemTransform(f.pose, stack.present && stack.isItem && stack.id == item::kFishingRod);
        if (held.path == HeldPath::Block) {
            const BlockInfo& row = blockInfo(uint8_t(stack.id));
            const ModelLighting lighting = handLighting(f.light, t, grey);
            for (const ShapeBox& box : row.itemShapeBoxes)
                addLitBlockBox(builder, 1, {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ},
                               itemBlockTiles(uint8_t(stack.id), stack.damage), row.inset, lighting);
        } else {
            // Joined before the lighting is worked out, which must see the whole transform the
            // sprite is drawn with.
            t = t * heldIconTransform();
            addExtrudedSprite(builder, held.tile, handLighting(f.light, t, grey));
        }
    }
    gl().Clear(GL_DEPTH_BUFFER_BIT);
    setHandState(app, 1);
    drawHandBuilder(app, f, builder, t, texture);
}

// The flames come after the hand because they blend with what is already drawn.
void drawFirstPersonLayer(AppState& app, const Camera& camera) {
    const FirstPersonParts parts = firstPersonParts(app);
    if (parts.hand) renderFirstPersonHand(app, camera.projection, app.timer.partialTick);
    if (!parts.fire) return;
    const GlProcs& g = gl();
    const ShaderProgram& s = app.shader;
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.Uniform1i(s.fogEnabled, 0);
    g.Uniform1i(s.alphaTest, 0);
    g.Uniform1i(s.textured, 1);
    g.Uniform4f(s.tint, 1, 1, 1, 1);
    g.Uniform3f(s.modelOffset, 0, 0, 0);
    g.ActiveTexture(GL_TEXTURE0);
    g.Uniform1i(s.atlas, 0);
    bindTexture2d(app.textures[TextureId::Terrain].id);
    // The same shift per eye as in handFrame, but without tilt or bob, so the flames stay fixed to
    // the screen.
    const Mat4 eye =
        app.anaglyphPass ? translation(app.anaglyphEye == 1 ? kEyeShift : -kEyeShift, 0, 0) : Mat4::identity();
    constexpr uint32_t kFlame = 0xE6FFFFFF;
    for (int i = 0; i < 2; ++i) {
        const float t = i == 0 ? 16 : 32;
        // The flame tiles renderEntityFire uses, column 15 of rows 1 and 2, cut just short of
        // their neighbours.
        const float v0 = t / 256, v1 = (t + 15.99f) / 256, u0 = 0.9375f, u1 = 0.99996094f;
        MeshBuilder quad(app.frameArena.memory());
        addQuad(quad, {{{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}}},
                {{{u1, v1}, {u0, v1}, {u0, v0}, {u1, v0}}}, {kFlame, kFlame, kFlame, kFlame});
        // The first quad moves 0.24 to the right and turns by -10 degrees, the second moves left
        // and turns by 10. Each is 1 wide, so they overlap in the middle.
        const Mat4 m = translation(float(2 * i - 1) * -0.24f, -0.3f, 0) * rotationY(float(20 * i - 10));
        const Mat4 viewProj = camera.projection * eye * m;
        g.UniformMatrix4fv(s.viewProj, 1, GL_FALSE, viewProj.m.data());
        Mesh mesh = uploadMesh(quad);
        drawMesh(mesh);
        deleteMesh(mesh);
    }
    g.Uniform1i(s.alphaTest, 1);
    g.Disable(GL_BLEND);
}

} // namespace quarrow
