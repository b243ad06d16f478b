// quarrow-screenshots DIR: the pictures of the client that the README
// shows, taken from the real program in this process, one fresh start per
// picture. The clock is a fixed one that moves only when a picture says so,
// so the seeds and every frame are the same on each run. Needs a display
// (make screenshots gives it an X server on Mesa's software renderer).
//
// To add a picture, add a row to kShots: its file name and the steps that
// bring the client to the frame to keep.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "art.h"
#include "block_zoo.h"
#include "child_process.h"
#include "client/app/app_state.h"
#include "client/app/option_menus.h"
#include "client/app/platform.h"
#include "client/app/server_packets.h"
#include "client/app/server_session.h"
#include "client/app/statistics_menus.h"
#include "client/app/texture_pack_menu.h"
#include "client/render/back_buffer.h"
#include "client/render/gl_procs.h"
#include "client/render/scene.h"
#include "client/zip_fixture.h"
#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/stream/level_file.h"
#include "core/world/storage_test_util.h"
#include "core/world/world_dir.h"
#include "generated_square.h"
#include "testclient/test_client.h"

namespace {

using namespace quarrow;

class FixedClock final : public Clock {
public:
    uint64_t nowNs() override {
        const uint64_t t = now;
        now += stepPerReading; // 0 but while a picture wants work to take time
        return t;
    }
    void sleepNs(uint64_t ns) override { now += ns; }
    uint64_t now = 1'000'000'000'000; // the same reading on every run
    uint64_t stepPerReading = 0;
};

struct Session {
    FixedClock clock;
    AppLoop loop;
    AppState& app() { return *loop.handle()->state; }
    bool step() { return loop.step() == AppResult::Continue; }
};

// The logo screen: the first frame after the start.
bool logoScreen(Session& s) { return s.step(); }

// In game at noon in a generated square of columns under a full fog
// light, the render hook marking what the picture then builds. Held still,
// no tick falls due, so nothing moves before the picture.
struct NoonScene {
    uint64_t seed = 5;
    int32_t radius = 2;
    bool holdStill = true;
    bool hideHud = true; // otherwise the HUD stays as the caller left it
};
bool sceneAtNoon(Session& s, NoonScene scene) {
    AppState& app = s.app();
    s.clock.now += 1'000'000'000; // past the logo
    if (scene.holdStill) app.timer.lastNs = s.clock.now;
    app.menuState = MenuState::InGame;
    if (scene.hideHud) app.overlays.hudHidden = true;
    app.fogBrightness = app.prevFogBrightness = 1;
    app.options.fpsLimit = 1; // the clock stands still: 64 far columns a frame
    app.world.generator.reset();
    if (!provideGeneratedSquare(app.world, Dimension::Overworld, scene.seed, 0, 0, scene.radius, 4)) return false;
    app.world.time = 6000;
    app.world.renderHook = renderHookFor(app);
    return true;
}

// The marked columns meshed, then the frame of the picture.
bool meshedShot(Session& s) {
    AppState& app = s.app();
    for (int i = 0; i < 20 && !app.chunkRender.dirtyChunks.empty(); ++i) {
        if (!s.step()) return false;
    }
    const bool ok = s.step();
    app.world.renderHook = {};
    return ok && app.chunkRender.dirtyChunks.empty();
}

// In game in a generated world at noon on a hill's top, once every column is
// meshed. Until the client tick smooths the light at the player, the fog
// takes it as full.
bool enterWorldAtNoon(Session& s) {
    constexpr uint64_t kWorldSeed = 5;
    constexpr int32_t kRadius = 6;
    AppState& app = s.app();
    if (!sceneAtNoon(s, {.seed = kWorldSeed, .radius = kRadius, .holdStill = false, .hideHud = false})) return false;
    for (const auto& [key, chunk] : app.world.chunks) {
        if (std::abs(chunkKeyX(key)) <= kRadius && std::abs(chunkKeyZ(key)) <= kRadius) {
            app.chunkRender.dirtyChunks.insert(key);
        }
    }
    int top = kWorldHeight - 1;
    while (top > 0 && blockIdAt(app.world, {-40, top - 1, 30}) == 0) --top;
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {-40.5, top + 22.0, 30.5};
    player.yaw = player.prevYaw = 215;
    player.pitch = player.prevPitch = 28;
    return meshedShot(s);
}

// The world alone at noon from the hill's top, the HUD hidden as F1 does.
bool worldAtNoon(Session& s) {
    s.app().overlays.hudHidden = true;
    return enterWorldAtNoon(s);
}

// Rain around the player on the hill's top under the clouds, looking up a
// little, the HUD hidden.
bool rainAndClouds(Session& s) {
    AppState& app = s.app();
    app.overlays.hudHidden = true;
    app.world.rainStrength = app.world.previousRainStrength = 1;
    if (!enterWorldAtNoon(s)) return false;
    PlayerEntity& player = *app.player;
    int top = kWorldHeight - 1;
    while (top > 0 && blockIdAt(app.world, {-40, top - 1, 30}) == 0) --top;
    player.base.pos = player.base.prevPos = {-40.5, double(top), 30.5};
    player.pitch = player.prevPitch = -18;
    app.renderTicks = 1200;
    return s.step();
}

// Every block kind in rows on a platform at noon, with pools of water,
// lava and ice, seen from above its front edge.
bool blockZoo(Session& s) {
    AppState& app = s.app();
    if (!sceneAtNoon(s, {.seed = 5, .radius = 3, .holdStill = false, .hideHud = true})) return false;
    if (!buildBlockZoo(app.world)) return false;
    for (const auto& [key, chunk] : app.world.chunks) app.chunkRender.dirtyChunks.insert(key);
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {16.5, BlockZoo::kFloor + 7.0, -5.5};
    player.yaw = player.prevYaw = 0;
    player.pitch = player.prevPitch = 42;
    return meshedShot(s);
}

// Dropped items, falling sand, primed TNT, a chest minecart and a boat on a
// stone platform at noon, a block of gold held in the hand.
bool entities(Session& s) {
    AppState& app = s.app();
    if (!sceneAtNoon(s, {.seed = 5, .radius = 2, .holdStill = true, .hideHud = false})) return false;
    constexpr int kFloor = 96; // under the clouds
    for (int x = 0; x <= 16; ++x)
        for (int z = 0; z <= 16; ++z)
            if (!setBlockAndMetadata(app.world, {x, kFloor, z}, block::kStone, 0)) return false;
    for (const auto& [key, chunk] : app.world.chunks) app.chunkRender.dirtyChunks.insert(key);
    EntityStore& e = app.world.entities;
    const auto base = [](Vec3 at, double width, double height) {
        EntityBase b = newEntityBase(at, width, height);
        b.prevPos = at;
        return b;
    };
    const struct {
        ItemStack stack;
        Vec3 at;
    } drops[] = {{ItemStack::of(block::kStone, 1), {6.5, kFloor + 1.0, 6.0}},
                 {ItemStack::of(block::kTorch, 1), {7.5, kFloor + 1.0, 5.5}},
                 {ItemStack::of(block::kWool, 12, 14), {9.5, kFloor + 1.0, 5.8}},
                 {ItemStack::of(item::kSnowball, 1), {10.5, kFloor + 1.0, 6.2}}};
    for (const auto& d : drops) {
        ItemEntity item = newItemEntity(d.at, d.stack, {}, 0.7f, 0);
        item.base.prevPos = d.at;
        e.items.push_back(item);
    }
    FallingBlock sand;
    sand.base = base({5.5, kFloor + 2.5, 9.5}, 0.98, 0.98);
    sand.blockId = block::kSand;
    e.fallingBlocks.push_back(sand);
    PrimedTnt tnt;
    tnt.base = base({8.5, kFloor + 1.0, 9.5}, 0.98, 0.98);
    tnt.fuse = 5;
    e.primedTnt.push_back(tnt);
    MinecartEntity cart;
    cart.base = base({11.5, kFloor + 1.0, 10.0}, kMinecartWidth, kMinecartHeight);
    cart.kind = MinecartKind::Chest;
    cart.yaw = cart.prevYaw = 30;
    e.minecarts.push_back(cart);
    BoatEntity boat;
    boat.base = base({4.5, kFloor + 1.0, 7.5}, kBoatWidth, kBoatHeight);
    boat.yaw = boat.prevYaw = 70;
    e.boats.push_back(boat);
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {8.5, kFloor + 1.5, 1.5};
    player.yaw = player.prevYaw = 0;
    player.pitch = player.prevPitch = 30;
    app.shownItem = ItemStack::of(block::kGoldBlock, 1);
    app.equipProgress = app.prevEquipProgress = 1;
    return meshedShot(s);
}

// A wall with a painting of 4 x 3 tiles, a sign hung on it, arrows stuck in
// it and a sign standing before it, at noon.
bool signAndPainting(Session& s) {
    AppState& app = s.app();
    if (!sceneAtNoon(s, {.seed = 5, .radius = 2, .holdStill = true, .hideHud = true})) return false;
    constexpr int kFloor = 96;
    for (int x = 0; x <= 16; ++x)
        for (int z = 0; z <= 16; ++z) {
            if (!setBlockAndMetadata(app.world, {x, kFloor, z}, block::kStone, 0)) return false;
            for (int y = kFloor + 1; y <= kFloor + 5; ++y)
                if (!setBlockAndMetadata(app.world, {x, y, z}, z == 12 ? block::kPlanks : block::kAir, 0)) return false;
        }
    const auto writeSign = [&](BlockPos at, uint8_t id, uint8_t metadata,
                               std::initializer_list<std::string_view> lines) {
        if (!setBlockAndMetadata(app.world, at, id, metadata)) return false;
        SignTile& sign = signAt(app.world, at);
        size_t k = 0;
        for (std::string_view line : lines) {
            std::copy(line.begin(), line.end(), sign.lines[k].begin());
            sign.lineLengths[k++] = uint8_t(line.size());
        }
        return true;
    };
    if (!writeSign({10, kFloor + 2, 11}, block::kWallSign, 2, {"", "Gallery", "open daily"})) return false;
    if (!writeSign({9, kFloor + 1, 8}, block::kSignPost, 8, {"Welcome", "to the", "hall of art", "-->"})) return false;
    PaintingEntity painting;
    paintingSetFacing(painting, {6, kFloor + 2, 12}, 0, 23);
    EntityStore& e = app.world.entities;
    e.paintings.push_back(painting);
    for (const auto& [x, y, yaw] : {std::tuple{11.2, kFloor + 3.3, 10.0f}, {11.6, kFloor + 3.0, -15.0f}}) {
        ArrowEntity arrow;
        arrow.base = newEntityBase({x, y, 11.8}, 0.5, 0.5);
        arrow.base.prevPos = arrow.base.pos;
        arrow.yaw = arrow.prevYaw = yaw;
        arrow.pitch = arrow.prevPitch = -10;
        arrow.inGround = true;
        e.arrows.push_back(arrow);
    }
    for (const auto& [key, chunk] : app.world.chunks) app.chunkRender.dirtyChunks.insert(key);
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {8.5, kFloor + 1.0, 5.5};
    player.yaw = player.prevYaw = 0;
    player.pitch = player.prevPitch = 5;
    return meshedShot(s);
}

// One mob of each kind in a row on a stone platform at noon: the sheep in
// orange fleece, the pig saddled, the wolf tamed, the creeper swelling.
bool mobs(Session& s) {
    AppState& app = s.app();
    if (!sceneAtNoon(s, {.seed = 5, .radius = 2, .holdStill = true, .hideHud = true})) return false;
    constexpr int kFloor = 96; // under the clouds
    for (int x = -12; x <= 28; ++x)
        for (int z = 0; z <= 24; ++z)
            if (!setBlockAndMetadata(app.world, {x, kFloor, z}, block::kStone, 0)) return false;
    for (const auto& [key, chunk] : app.world.chunks) app.chunkRender.dirtyChunks.insert(key);
    const struct {
        MobKind kind;
        Vec3 at;
    } row[] = {{MobKind::Pig, {-1.5, 0, 8}},      {MobKind::Cow, {0.5, 0, 9}},     {MobKind::Chicken, {2.5, 0, 7}},
               {MobKind::Sheep, {4.5, 0, 8}},     {MobKind::Slime, {6.5, 0, 7}},   {MobKind::Squid, {8.5, 0, 8}},
               {MobKind::Wolf, {10.5, 0, 7}},     {MobKind::Spider, {12.5, 0, 8}}, {MobKind::Creeper, {14.5, 0, 7}},
               {MobKind::Skeleton, {16.5, 0, 8}}, {MobKind::Zombie, {18.5, 0, 7}}, {MobKind::PigZombie, {-3.5, 0, 7}},
               {MobKind::Ghast, {6.5, 3, 18}},    {MobKind::Giant, {-8.5, 0, 20}}};
    GameRandom random(2);
    for (const auto& m : row) {
        const Vec3 at{m.at.x, kFloor + 1.0 + m.at.y, m.at.z};
        MobHandle mob = mobKindInfo(m.kind).create(at, random);
        mob->base.prevPos = at;
        mob->bodyYaw = mob->prevBodyYaw = mob->yaw = mob->prevYaw = 160;
        mob->limbSwing = 3;
        mob->limbSwingAmount = mob->prevLimbSwingAmount = 0.4f;
        if (m.kind == MobKind::Pig) static_cast<PigMob&>(*mob).saddled = true;
        if (m.kind == MobKind::Sheep) static_cast<SheepMob&>(*mob).fleeceColor = 1;
        if (m.kind == MobKind::Slime) static_cast<SlimeMob&>(*mob).size = 2;
        if (m.kind == MobKind::Wolf) static_cast<WolfMob&>(*mob).tamed = true;
        if (m.kind == MobKind::Creeper) {
            auto& creeper = static_cast<CreeperMob&>(*mob);
            creeper.fuse = creeper.prevFuse = 20;
        }
        app.world.entities.mobs.push_back(MobEntry{std::move(mob)});
    }
    PlayerEntity& player = *app.player;
    player.base.pos = player.base.prevPos = {7.5, kFloor + 2.5, -1.5};
    player.yaw = player.prevYaw = 0;
    player.pitch = player.prevPitch = 15;
    return meshedShot(s);
}

// The title screen after the logo's second, the pointer on "Singleplayer".
bool titleScreen(Session& s) {
    s.clock.now += 1'000'000'000;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 2 * 113 + 60; // the button's left part at GUI scale 2
    motion.motion.y = 2 * 108 + 10;
    return SDL_PushEvent(&motion) == 1 && s.step();
}

// Play: the world at noon under the HUD over a hotbar of blocks, sprites and
// tools, a wounded player in armour, and the toast of the first achievement
// halfway through its three seconds.
bool playWithToast(Session& s) {
    if (!enterWorldAtNoon(s)) return false;
    AppState& app = s.app();
    PlayerEntity& player = *app.player;
    const ItemStack hotbar[kHotbarSlots] = {
        ItemStack::of(item::kDiamondSword, 1, 780),
        ItemStack::of(block::kStone, 64),
        ItemStack::of(block::kWoodStairs, 12),
        ItemStack::of(block::kTorch, 30),
        ItemStack::of(block::kLeaves, 7),
        ItemStack::of(item::kIronPickaxe, 1, 60),
        ItemStack::of(item::kBread, 5),
        ItemStack::of(block::kSapling, 2, 1),
        ItemStack::of(item::kCompass, 1),
    };
    for (int i = 0; i < kHotbarSlots; ++i) player.inventory[size_t(i)] = hotbar[i];
    player.inventory[size_t(kInventorySlots + 1)] = ItemStack::of(item::kIronChestplate, 1);
    player.inventory[size_t(kInventorySlots + 3)] = ItemStack::of(item::kIronBoots, 1);
    player.selectedSlot = 1;
    player.health = player.prevHealth = 13;
    grantAchievement(app.stats, app.achievementToast, achievement::kOpenInventory, double(s.clock.now / 1'000'000));
    s.clock.now += 1'500'000'000;
    return s.step();
}

bool pointerAt(Session& s, int guiX, int guiY) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 2 * guiX;
    motion.motion.y = 2 * guiY;
    return SDL_PushEvent(&motion) == 1 && s.step();
}

// The options page from the title, volumes set, the pointer on the sound slider.
bool optionsScreen(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step()) return false;
    s.app().options.music = 0.7f;
    s.app().options.sound = 0.45f;
    openOptionsScreen(s.app(), FromGame::No);
    return pointerAt(s, 213 + 60, 40 + 8);
}

// A pack of our own: its two lines and an icon of two colours.
std::vector<uint8_t> ownPack(std::string_view line1, std::string_view line2, art::Rgba outer, art::Rgba inner) {
    art::Canvas icon(64, 64, outer);
    icon.fill(16, 16, 32, 32, inner);
    const std::string text = std::string(line1) + "\r\n" + std::string(line2) + "\r\n";
    return test::buildZip({{.name = "pack.txt", .data = test::bytesOf(text)},
                           {.name = "pack.png", .data = art::encodePng(icon), .method = 8}});
}

// Two packs besides the built-in one, the second in use.
bool texturePackScreen(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step()) return false;
    const std::filesystem::path folder = s.app().basePath / "texturepacks";
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("Autumn.zip",
          ownPack("Warm leaves and rust", "by the Quarrow makers", art::rgb(0xB85A1E), art::rgb(0xE8B04A)));
    write("Moss.zip", ownPack("Green stone, soft light", "", art::rgb(0x2F5A2A), art::rgb(0x7FB061)));
    if (!scanTexturePacks(s.app()) || !chooseTexturePack(s.app(), 2)) return false;
    return pointerAt(s, 213 + 4 + 20, 240 - 48 + 8);
}

// Counters of a short game; the Blocks table sorted by the mined column.
bool statisticsScreen(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step()) return false;
    AppState& app = s.app();
    app.menuState = MenuState::InGame;
    app.overlays.paused = true;
    StatMap& m = app.stats;
    incrementStat(m, StatKey::mined(block::kStone), 212);
    incrementStat(m, StatKey::mined(block::kDirt), 57);
    incrementStat(m, StatKey::mined(block::kLog), 18);
    incrementStat(m, StatKey::mined(block::kCoalOre), 9);
    incrementStat(m, StatKey::used({block::kTorch, false}), 24);
    incrementStat(m, StatKey::crafted({block::kTorch, false}), 32);
    incrementStat(m, StatKey::crafted({block::kWorkbench, false}), 1);
    incrementStat(m, StatKey::used({block::kWorkbench, false}), 1);
    incrementStat(m, StatKey::crafted({item::kIronPickaxe, true}), 1);
    openStatisticsScreen(app);
    app.statsScreen.tab = StatsTab::Blocks;
    app.statsScreen.sortOrders[size_t(StatsTab::Blocks)] = StatSortOrder{2, SortDirection::Descending};
    sortStatRows(app.statsScreen, StatsTab::Blocks, m);
    return pointerAt(s, 105 + 97 + 50 * 2 + 8, 45);
}

// The map with the first achievements taken, the pointer on one.
bool achievementsScreen(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step()) return false;
    AppState& app = s.app();
    app.menuState = MenuState::InGame;
    app.overlays.paused = true;
    for (uint8_t a : {achievement::kOpenInventory, achievement::kMineWood, achievement::kBuildWorkBench})
        incrementStat(app.stats, StatKey::achievement(a), 1);
    openAchievementsScreen(app);
    return pointerAt(s, 85 + 16 + 82 + 24 * 2 + 10, 19 + 17 + 70 + 24 * 1 + 10);
}

// Play in the world at noon with the debug overlay (F3) over the HUD, its
// graph holding 400 frames at about 60 a second with every fifth one slow.
bool playWithDebugOverlay(Session& s) {
    if (!enterWorldAtNoon(s)) return false;
    AppState& app = s.app();
    app.options.fpsLimit = 0; // the frames below move the clock themselves
    PlayerEntity& player = *app.player;
    player.inventory[0] = ItemStack::of(item::kIronPickaxe, 1);
    player.inventory[1] = ItemStack::of(block::kCobblestone, 48);
    app.overlays.debugOverlay = true;
    for (int i = 0; i < 400; ++i) {
        s.clock.now += i % 5 == 4 ? 24'000'000 : 16'000'000;
        if (!s.step()) return false;
    }
    return true;
}

// Pushed events: a left click at GUI unit (x, y) of the 854 x 480 window
// (scale 2), then typed text; each then one pass of the loop.
bool clickAt(Session& s, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 2 * x;
    e.motion.y = 2 * y;
    if (SDL_PushEvent(&e) != 1) return false;
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 2 * x;
    e.button.y = 2 * y;
    if (SDL_PushEvent(&e) != 1) return false;
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    return SDL_PushEvent(&e) == 1 && s.step();
}
bool typeText(Session& s, std::string_view text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    text.copy(e.text.text, std::min(text.size(), sizeof e.text.text - 1));
    return SDL_PushEvent(&e) == 1 && s.step();
}
bool pressKey(Session& s, SDL_Keycode key, int times) {
    for (int i = 0; i < times; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        if (SDL_PushEvent(&e) != 1) return false;
    }
    return s.step();
}

// Three worlds in "saves", played a day apart, with region files of some size.
bool writeWorlds(AppState& app) {
    const struct {
        const char* folder;
        const char* name;
        int64_t lastPlayed; // 2026-03-07 21:05 UTC and the two days before
        size_t regionBytes;
    } worlds[] = {{"New World", "New World", 1'772'917'500'000, 1536 * 1024},
                  {"Meadow", "Meadow by the lake", 1'772'831'100'000, 5 * 1024 * 1024},
                  {"Caves", "Caves", 1'772'744'700'000, 300 * 1024}};
    for (const auto& w : worlds) {
        auto dir = openWorldDir(app.basePath / "saves", w.folder);
        if (!dir) return false;
        LevelInfo info;
        info.levelName = w.name;
        info.lastPlayed = w.lastPlayed;
        const bool saved = saveLevelDat(*dir, info).has_value();
        std::ofstream(dir->path / "region" / "r.0.0.shr", std::ios::binary) << std::string(w.regionBytes, '\1');
        closeRegionFiles(*dir);
        if (!saved) return false;
    }
    return true;
}

// The world list with three worlds, the second selected, the pointer on "Play Selected World".
bool worldList(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step() || !writeWorlds(s.app()) || !clickAt(s, 118, 113)) return false;
    const int secondRow = int(36 + 36 - s.app().worldList.scroll) + 10;
    if (!clickAt(s, 213, secondRow) || !s.app().worldList.selectionValid) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 2 * (59 + 40);
    e.motion.y = 2 * (188 + 10);
    return SDL_PushEvent(&e) == 1 && s.step();
}

// The create form with a name and the seed "abc" typed.
bool createForm(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step() || !clickAt(s, 118, 113) || !clickAt(s, 222, 193)) return false;
    return pressKey(s, SDLK_BACKSPACE, 9) && typeText(s, "Meadow") && clickAt(s, 118, 121) && typeText(s, "abc") &&
           s.app().menuState == MenuState::CreateWorld;
}

// "Create New World" on the form, then a few frames of loading, each reading
// of the clock taking 3 ms so a frame makes three chunks.
bool loadingScreen(Session& s) {
    if (!createForm(s)) return false;
    s.clock.stepPerReading = 3'000'000;
    bool ok = clickAt(s, 118, 173);
    for (int i = 0; ok && i < 7; ++i) ok = s.step();
    s.clock.stepPerReading = 0;
    return ok && s.app().menuState == MenuState::Loading;
}

// The new world once loading is done and the spawn area is meshed. Until the
// client tick smooths the light at the player, the fog takes it as full.
bool newWorld(Session& s) {
    if (!createForm(s) || !clickAt(s, 118, 173)) return false;
    AppState& app = s.app();
    bool ok = true;
    for (int i = 0; ok && i < 1000 && app.menuState == MenuState::Loading; ++i) ok = s.step();
    app.fogBrightness = app.prevFogBrightness = 1;
    for (int i = 0; ok && i < 200 && !app.chunkRender.dirtyChunks.empty(); ++i) ok = s.step();
    return ok && app.menuState == MenuState::InGame && s.step();
}

// In game with a few chat lines over the world, the newest still fading in.
bool chatLines(Session& s) {
    if (!enterWorldAtNoon(s)) return false;
    AppState& app = s.app();
    for (std::string_view line : {"Welcome to the hill", "The sun is high", "<Player> time to dig"})
        addChatLine(app.chat, app.font.widths, line);
    app.chat.lines[2].age = 185; // the oldest has begun to fade
    return s.step();
}

// The pause screen over the world, the pointer on "Back to game".
bool pauseScreen(Session& s) {
    if (!enterWorldAtNoon(s) || !pressKey(s, SDLK_ESCAPE, 1) || !s.app().overlays.paused) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 2 * 213;
    e.motion.y = 2 * (60 + 8 + 10);
    return SDL_PushEvent(&e) == 1 && s.step();
}
// A screen over the world: the inventory with armour, a filled grid and a
// stack under the pointer, or a furnace halfway through its work.
bool pointAt(Session& s, float gx, float gy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(2 * gx);
    e.motion.y = int(2 * gy);
    return SDL_PushEvent(&e) == 1 && s.step();
}

bool inventoryScreen(Session& s) {
    if (!enterWorldAtNoon(s)) return false;
    AppState& app = s.app();
    PlayerEntity& p = *app.player;
    p.inventory[0] = ItemStack::of(item::kIronPickaxe, 1, 60);
    p.inventory[1] = ItemStack::of(block::kCobblestone, 37);
    p.inventory[2] = ItemStack::of(item::kBread, 5);
    p.inventory[12] = ItemStack::of(block::kTorch, 16);
    p.inventory[kInventorySlots] = ItemStack::of(item::kIronHelmet, 1);
    p.inventory[kInventorySlots + 1] = ItemStack::of(item::kIronChestplate, 1);
    app.actions.containers.inventoryGrid[0] = ItemStack::of(block::kPlanks, 2);
    app.actions.containers.inventoryGrid[2] = ItemStack::of(block::kPlanks, 2);
    if (!pressKey(s, SDLK_e, 1) || !app.actions.inventoryOpen) return false;
    return pointAt(s, 125 + 8 + 18 + 8, 37 + 142 + 8); // over the cobblestone
}

bool furnaceScreen(Session& s) {
    if (!enterWorldAtNoon(s)) return false;
    AppState& app = s.app();
    const BlockPos at{0, 0, 0};
    if (!setBlockAndMetadata(app.world, at, block::kFurnace, 2)) return false;
    FurnaceTile& furnace = furnaceAt(app.world, at);
    furnace.slots = {ItemStack::of(block::kIronOre, 7), ItemStack::of(item::kCoal, 3),
                     ItemStack::of(item::kIronIngot, 2)};
    furnace.burnTime = 1000;
    furnace.fuelTotal = 1600;
    furnace.cookTime = 120;
    app.actions.containers.openFurnace = at;
    return pointAt(s, 10, 10);
}

// The address screen from the title's "Multiplayer", an address typed.
bool addressScreen(Session& s) {
    s.clock.now += 1'000'000'000;
    if (!s.step() || !clickAt(s, 213, 142)) return false;
    return typeText(s, "127.0.0.1:25565") && s.app().menuState == MenuState::Multiplayer;
}

#ifdef QUARROW_SERVER_BINARY
// A world joined on a fresh server of this build (seed 1), once the 17 x 17
// columns it sends are in and meshed, at noon. Until the client tick smooths
// the light at the player, the fog takes it as full.
// The server's port from its log; 0 when it did not start.
uint16_t listeningPort(test::ChildProcess& server) {
    if (!server.waitForLog(" listening on port ")) return 0;
    const std::string log = server.log();
    return uint16_t(std::stoi(log.substr(log.find(" listening on port ") + 19)));
}

// Joined through the address screen, with every column the server sends in.
bool joinServer(Session& s, uint16_t port) {
    if (port == 0 || !addressScreen(s) || !pressKey(s, SDLK_BACKSPACE, 15) ||
        !typeText(s, "127.0.0.1:" + std::to_string(port)) || !pressKey(s, SDLK_RETURN, 1)) {
        return false;
    }
    AppState& app = s.app();
    bool ok = app.server != nullptr;
    for (int i = 0; ok && i < 20000 && app.server && app.server->remote.loadedChunkCount < 17 * 17; ++i) {
        s.clock.now += 50'000'000; // a tick a frame
        ok = s.step();
    }
    return ok && app.server != nullptr;
}

bool joinedWorld(Session& s) {
    test::TempFolder folder;
    test::ChildProcess server(QUARROW_SERVER_BINARY, folder.path(), {"--port", "0", "--seed", "1"});
    bool ok = joinServer(s, listeningPort(server));
    AppState& app = s.app();
    app.fogBrightness = app.prevFogBrightness = 1;
    app.world.time = 6000;
    // Above the spawn, looking down over the streamed land.
    PlayerEntity& p = *app.player;
    p.base.pos.y += 30;
    p.base.prevPos = p.base.pos;
    p.pitch = p.prevPitch = 30;
    for (int i = 0; ok && i < 2000 && !app.chunkRender.dirtyChunks.empty(); ++i) ok = s.step();
    ok = ok && s.step();
    server.signal(SIGINT);
    server.wait();
    return ok;
}

// Two players meeting on a server: another one, of the codec's test
// client, steps up three blocks before this player, who turns to it.
bool playersMeeting(Session& s) {
    test::TempFolder folder;
    test::ChildProcess server(QUARROW_SERVER_BINARY, folder.path(), {"--port", "0", "--seed", "3"});
    const uint16_t port = listeningPort(server);
    bool ok = joinServer(s, port);
    AppState& app = s.app();
    auto visitor = testclient::TestClient::connect(port, testclient::Transport::Raw);
    auto first = ok && visitor ? visitor->logIn("Visitor")
                               : Result<std::vector<PacketRecord>>(std::unexpected(Error::ReadFailed));
    ok = ok && first.has_value();
    std::optional<Vec3> start;
    if (ok)
        for (const PacketRecord& p : *first)
            if (const auto* look = std::get_if<PlayerPositionLookPacket>(&p))
                start = Vec3{look->x, look->stance, look->z}; // from the server y comes third
    ok = ok && start.has_value();
    Vec3 to = ok ? Vec3{start->x + 3, start->y + 3, start->z} : Vec3{};
    // On the ground there, which may lie higher or lower than the spawn.
    while (ok && to.y > 1 &&
           blockIdAt(app.world, {int32_t(std::floor(to.x)), int32_t(to.y) - 1, int32_t(std::floor(to.z))}) ==
               block::kAir)
        to.y -= 1;
    to.y = std::floor(to.y);
    // Facing back toward this player, who stands at the spawn.
    ok = ok && visitor->send(PlayerPositionLookPacket{to.x, to.y, to.y + 1.62, to.z, 90, 0, true}).has_value();
    const auto arrived = [&] {
        for (const RemotePlayer& r : app.server->remote.remotePlayers)
            if (r.player.name.view() == "Visitor") return std::abs(r.player.base.pos.x - to.x) < 0.05;
        return false;
    };
    for (int i = 0; ok && i < 2000 && app.server && !arrived(); ++i) {
        s.clock.now += 50'000'000;
        (void)visitor->takeUnreadPackets();
        ok = s.step();
    }
    ok = ok && app.server != nullptr;
    app.fogBrightness = app.prevFogBrightness = 1;
    app.world.time = 6000;
    PlayerEntity& p = *app.player;
    p.yaw = p.prevYaw = -90; // toward +x
    p.pitch = p.prevPitch = 10;
    for (int i = 0; ok && i < 2000 && !app.chunkRender.dirtyChunks.empty(); ++i) ok = s.step();
    for (int i = 0; ok && i < 4; ++i) {
        s.clock.now += 50'000'000;
        ok = s.step();
    }
    server.signal(SIGINT);
    server.wait();
    return ok;
}
#endif

struct Shot {
    const char* file;
    bool (*prepare)(Session&);
    bool halfSize = false; // a busy picture kept small: each pixel the mean of four
};
constexpr Shot kShots[] = {
    {.file = "screen-logo.png", .prepare = logoScreen},
    {.file = "screen-world.png", .prepare = worldAtNoon, .halfSize = true},
    {.file = "screen-title.png", .prepare = titleScreen},
    {.file = "screen-play.png", .prepare = playWithToast},
    {.file = "screen-debug.png", .prepare = playWithDebugOverlay},
    {.file = "screen-worlds.png", .prepare = worldList},
    {.file = "screen-create.png", .prepare = createForm},
    {.file = "screen-loading.png", .prepare = loadingScreen},
    {.file = "screen-new-world.png", .prepare = newWorld, .halfSize = true},
    {.file = "screen-blocks.png", .prepare = blockZoo},
    {.file = "screen-entities.png", .prepare = entities},
    {.file = "screen-mobs.png", .prepare = mobs},
    {.file = "screen-sign-painting.png", .prepare = signAndPainting},
    {.file = "screen-rain.png", .prepare = rainAndClouds, .halfSize = true},
    {.file = "screen-options.png", .prepare = optionsScreen},
    {.file = "screen-texture-packs.png", .prepare = texturePackScreen},
    {.file = "screen-statistics.png", .prepare = statisticsScreen},
    {.file = "screen-achievements.png", .prepare = achievementsScreen},
    {.file = "screen-chat.png", .prepare = chatLines},
    {.file = "screen-pause.png", .prepare = pauseScreen},
    {.file = "screen-inventory.png", .prepare = inventoryScreen},
    {.file = "screen-furnace.png", .prepare = furnaceScreen},
    {.file = "screen-multiplayer.png", .prepare = addressScreen},
#ifdef QUARROW_SERVER_BINARY
    {.file = "screen-joined.png", .prepare = joinedWorld, .halfSize = true},
    {.file = "screen-players-meeting.png", .prepare = playersMeeting},
#endif
};

art::Canvas halved(const art::Canvas& full) {
    art::Canvas out(full.width() / 2, full.height() / 2);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[3] = {};
            for (int k = 0; k < 4; ++k) {
                const art::Rgba p = full.at(2 * x + (k & 1), 2 * y + (k >> 1));
                sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
            }
            out.set(x, y, {uint8_t(sum[0] / 4), uint8_t(sum[1] / 4), uint8_t(sum[2] / 4), 255});
        }
    return out;
}

// The frame the last step swapped: the software renderer keeps the back
// buffer after the swap.
art::Canvas readWindow(SDL_Window* window) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const std::vector<uint8_t> rgb = readBackBufferRgb({width, height});
    art::Canvas out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
            out.set(x, y, {p[0], p[1], p[2], 255});
        }
    return out;
}

bool takeShot(const Shot& shot, const std::filesystem::path& dir, const std::filesystem::path& data) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data / "quarrow");
    std::ofstream(data / "quarrow" / "options.txt") << "fpsLimit:0\n";
    Session session;
    setPlatformOverrides({.clock = &session.clock, .glLookup = {}});
    AppResult r = session.loop.start();
    bool ok = r == AppResult::Continue && shot.prepare(session);
    if (ok) {
        publishGlProcs(&session.app().glProcs);
        const art::Canvas picture = readWindow(session.app().window);
        const auto png = art::encodePng(shot.halfSize ? halved(picture) : picture);
        std::ofstream out(dir / shot.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ok = bool(out);
    }
    session.loop.finish(ok ? AppResult::Success : AppResult::Failure);
    setPlatformOverrides({});
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quarrow-screenshots DIR\n");
        return 2;
    }
    if (!displayAvailable()) {
        std::fprintf(stderr, "quarrow-screenshots: no display; run it under xvfb-run\n");
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quarrow-screenshots-" + std::to_string(getpid()));
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    int failed = 0;
    for (const Shot& shot : kShots) {
        if (takeShot(shot, dir, data)) {
            std::printf("wrote %s\n", (dir / shot.file).c_str());
        } else {
            std::fprintf(stderr, "quarrow-screenshots: %s failed\n", shot.file);
            ++failed;
        }
    }
    std::filesystem::remove_all(data);
    return failed == 0 ? 0 : 1;
}
