// Playing single player in the running program, driven by pushed events: a
// new world of a fixed seed, walking, jumping, digging a block and placing
// it back, the pause screen and its save and quit, the world reopened,
// Ctrl+C in game, and death with the respawn. The 854 x 480 window shows
// GUI scale 2: 427 x 240 units, b = floor(W / 2) = 213 and q = floor(H / 4)
// = 60. Every frame the test runs is one tick: the clock moves 50 ms.
#include <csignal>
#include <filesystem>
#include <string>

#include "client/app/world_session.h"
#include "client_gl/client_harness.h"
#include "core/blocks/block_update.h"
#include "core/blocks/container_click.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/chunk_entities.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/world_dir.h"

namespace quarrow::test {
namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr float kCentre = 213, kQuarter = 60;
constexpr uint64_t kTickNs = 50'000'000;
constexpr int kMaxLoadingSteps = 2000;
constexpr int kMaxTicks = 200; // any wait for an event in play ends here

Rgb unitPixel(float gx, float gy) {
    const auto p = readPixel(int(2 * gx) + 1, 480 - 1 - (int(2 * gy) + 1));
    return {p[0], p[1], p[2]};
}

SDL_Event keyUp(SDL_Keycode key) {
    SDL_Event e = keyDown(key);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}
SDL_Event rightPress(int x, int y) {
    SDL_Event e = leftPress(x, y);
    e.button.button = SDL_BUTTON_RIGHT;
    return e;
}

class PlayTest : public ::testing::Test {
protected:
    static void tick(ClientHarness& c) {
        c.clock().advance(kTickNs);
        ASSERT_EQ(c.step(), AppResult::Continue);
    }
    static void push(ClientHarness& c, SDL_Event e) {
        c.push(e);
        tick(c);
    }
    // A left click at GUI unit (x, y).
    static void click(ClientHarness& c, float x, float y) {
        const int px = int(2 * x), py = int(2 * y);
        c.push(motionTo(px, py));
        c.push(leftPress(px, py));
        c.push(leftRelease(px, py));
        tick(c);
    }
    static void waitInGame(ClientHarness& c) {
        for (int i = 0; i < kMaxLoadingSteps && c.app().menuState == MenuState::Loading; ++i)
            ASSERT_EQ(c.step(), AppResult::Continue);
        ASSERT_EQ(c.app().menuState, MenuState::InGame);
        for (int i = 0; i < kMaxTicks && !c.app().player->base.onGround; ++i) tick(c);
        ASSERT_TRUE(c.app().player->base.onGround);
    }
    // Title, "Singleplayer", "Create New World", the name and seed, "Create".
    static void newWorld(ClientHarness& c, std::string_view name, std::string_view seed) {
        ASSERT_EQ(c.start(), AppResult::Continue);
        // The clock stands still within a frame, so the chunk loading would
        // take the whole view at once: the tiny one keeps the test short.
        c.app().options.viewDistance = 3;
        c.passLogo();
        ASSERT_EQ(c.step(), AppResult::Continue);
        click(c, kCentre - 100 + 5, 108 + 5);
        click(c, kCentre + 4 + 5, 240 - 52 + 5);
        ASSERT_EQ(c.app().menuState, MenuState::CreateWorld);
        for (uint64_t i = c.app().createWorld.name.length; i > 0; --i) c.push(keyDown(SDLK_BACKSPACE));
        c.push(typedText(name));
        tick(c);
        click(c, kCentre - 100 + 5, 116 + 5);
        c.push(typedText(seed));
        tick(c);
        click(c, kCentre - 100 + 5, 60 + 108 + 5);
        waitInGame(c);
    }
    // A room of stone around the player, seven blocks across inside and four
    // high, so that nothing of the terrain flows or falls into the test.
    static BlockPos buildRoom(AppState& app) {
        PlayerEntity& p = *app.player;
        const BlockPos feet{int32_t(std::floor(p.base.pos.x)), int32_t(std::floor(p.base.pos.y + 0.01)),
                            int32_t(std::floor(p.base.pos.z))};
        for (int dx = -4; dx <= 4; ++dx)
            for (int dz = -4; dz <= 4; ++dz)
                for (int dy = -1; dy <= 4; ++dy) {
                    const bool inside = std::abs(dx) < 4 && std::abs(dz) < 4 && dy >= 0 && dy < 4;
                    const BlockPos at{feet.x + dx, feet.y + dy, feet.z + dz};
                    EXPECT_TRUE(setBlockAndMetadata(app.world, at, inside ? block::kAir : block::kStone, 0));
                }
        standAt(app, feet, 0, 0);
        return feet;
    }
    static void standAt(AppState& app, BlockPos feet, float yaw, float pitch) {
        PlayerEntity& p = *app.player;
        p.base.pos = p.base.prevPos = {feet.x + 0.5, double(feet.y), feet.z + 0.5};
        p.base.motion = {};
        p.yaw = p.prevYaw = yaw;
        p.pitch = p.prevPitch = pitch;
    }
    static int countOf(const PlayerEntity& p, uint8_t blockId) {
        int n = 0;
        for (const ItemStack& s : p.inventory) n += s.present && !s.isItem && s.id == blockId ? s.count : 0;
        return n;
    }
    // The block as the world folder holds it, read without the client.
    static uint8_t storedBlock(const std::filesystem::path& folder, BlockPos at) {
        World world;
        resetWorld(world);
        installEntityStoreHook(world);
        auto dir = openWorldDir(folder);
        EXPECT_TRUE(dir.has_value());
        if (!dir) return 255;
        world.worldDir = &*dir;
        world.fileBacked = true;
        auto loaded = loadChunk(world, at.x >> 4, at.z >> 4);
        const uint8_t id = loaded && *loaded ? blockIdAt(world, at) : 255;
        resetWorldForPlay(world);
        closeRegionFiles(*dir);
        return id;
    }
};

// Looking down at 58.3 degrees from the middle of a block, the ray meets
// the block ahead at the feet and, once that is gone, the floor under it.
constexpr float kLookDown = 58.3f;

TEST_F(PlayTest, WalkJumpDigPlacePauseSaveReopenAndQuitOnCtrlC) {
    ClientHarness c;
    newWorld(c, "Play", "abc");
    AppState& app = c.app();
    const BlockPos feet = buildRoom(app);
    PlayerEntity& p = *app.player;
    for (int i = 0; i < kMaxTicks && !p.base.onGround; ++i) tick(c);

    // Holding W walks forward (+z at yaw 0); letting go stops.
    const Vec3 start = p.base.pos;
    c.push(keyDown(SDLK_w));
    for (int i = 0; i < 5; ++i) tick(c);
    push(c, keyUp(SDLK_w));
    EXPECT_GT(p.base.pos.z, start.z + 0.2);
    EXPECT_NEAR(p.base.pos.x, start.x, 1e-6);

    // Space jumps.
    for (int i = 0; i < kMaxTicks && !p.base.onGround; ++i) tick(c);
    const double ground = p.base.pos.y;
    c.push(keyDown(SDLK_SPACE));
    double highest = ground;
    for (int i = 0; i < 6; ++i) {
        tick(c);
        highest = std::max(highest, p.base.pos.y);
    }
    push(c, keyUp(SDLK_SPACE));
    EXPECT_GT(highest, ground + 1.0);
    for (int i = 0; i < kMaxTicks && !p.base.onGround; ++i) tick(c);

    // Holding the left button on the block ahead breaks it; its drop is picked up.
    const BlockPos ahead{feet.x, feet.y, feet.z + 1};
    ASSERT_TRUE(setBlockAndMetadata(app.world, ahead, block::kDirt, 0));
    standAt(app, feet, 0, kLookDown);
    c.push(leftPress(427, 240));
    for (int i = 0; i < kMaxTicks && blockIdAt(app.world, ahead) != block::kAir; ++i) tick(c);
    push(c, leftRelease(427, 240));
    ASSERT_EQ(blockIdAt(app.world, ahead), block::kAir);
    // Where the drop comes to rest depends on the world's random numbers;
    // once it lies still the player steps onto it.
    for (int i = 0; i < kMaxTicks && countOf(p, block::kDirt) == 0; ++i) {
        tick(c);
        if (!app.world.entities.items.empty() && app.world.entities.items[0].base.onGround) {
            const Vec3 at = app.world.entities.items[0].base.pos;
            standAt(app, {floorToInt(at.x), feet.y, floorToInt(at.z)}, 0, kLookDown);
        }
    }
    ASSERT_EQ(countOf(p, block::kDirt), 1);

    // A right click puts it back where it was.
    standAt(app, feet, 0, kLookDown);
    p.selectedSlot = 0;
    ASSERT_TRUE(p.inventory[0].present);
    push(c, rightPress(427, 240));
    EXPECT_EQ(blockIdAt(app.world, ahead), block::kDirt);
    EXPECT_EQ(countOf(p, block::kDirt), 0);

    // Escape: the pause screen, its five buttons at their pixels, every one
    // showing the same face (the pointer is on none of them).
    c.push(motionTo(0, 0));
    push(c, keyDown(SDLK_ESCAPE));
    ASSERT_TRUE(app.overlays.paused);
    struct Corner {
        float x, y;
    };
    const Corner buttons[] = {{kCentre - 100, kQuarter + 8},
                              {kCentre - 100, kQuarter + 32},
                              {kCentre + 2, kQuarter + 32},
                              {kCentre - 100, kQuarter + 80},
                              {kCentre - 100, kQuarter + 104}};
    const Rgb face = unitPixel(buttons[0].x + 3, buttons[0].y + 3);
    for (const Corner& b : buttons) {
        EXPECT_EQ(unitPixel(b.x + 3, b.y + 3), face) << b.x << "," << b.y;
        EXPECT_NE(unitPixel(b.x - 3, b.y + 3), face) << "left of " << b.x << "," << b.y;
    }

    // "Save and quit to title": the level file and the region files.
    click(c, kCentre, kQuarter + 104 + 10);
    ASSERT_EQ(app.menuState, MenuState::Title);
    const std::filesystem::path folder = c.baseFolder() / "saves" / "Play";
    EXPECT_TRUE(std::filesystem::exists(folder / "level.dat"));
    ASSERT_TRUE(std::filesystem::exists(folder / "region"));
    EXPECT_FALSE(std::filesystem::is_empty(folder / "region"));
    EXPECT_EQ(storedBlock(folder, ahead), block::kDirt);

    // Reopened from the list, the world holds the placed block.
    click(c, kCentre - 100 + 5, 108 + 5);
    ASSERT_EQ(app.menuState, MenuState::SelectWorld);
    ASSERT_EQ(app.worldList.entries.size(), 1u);
    click(c, kCentre, 36 - app.worldList.scroll + 10);
    click(c, kCentre - 154 + 5, 240 - 52 + 5);
    waitInGame(c);
    EXPECT_EQ(blockIdAt(app.world, ahead), block::kDirt);

    // The last change before Ctrl+C is on disk when the program has ended.
    ASSERT_TRUE(setBlockAndMetadata(app.world, ahead, block::kGlass, 0));
    tick(c);
    ASSERT_EQ(std::raise(SIGINT), 0);
    const AppResult last = c.runToEnd();
    ASSERT_EQ(last, AppResult::Success);
    EXPECT_EQ(c.finish(last), 0);
    EXPECT_EQ(storedBlock(folder, ahead), block::kGlass);
}

// A sign placed on the floor opens the editor; "Hi" typed into it and
// "Done" clicked, the world saved and opened again holds the sign's text.
TEST_F(PlayTest, ASignTypedHiReadsHiAfterReopeningTheWorld) {
    ClientHarness c;
    newWorld(c, "Signs", "abc");
    AppState& app = c.app();
    const BlockPos feet = buildRoom(app);
    PlayerEntity& p = *app.player;
    for (int i = 0; i < kMaxTicks && !p.base.onGround; ++i) tick(c);
    standAt(app, feet, 0, kLookDown);
    p.selectedSlot = 0;
    p.inventory[0] = ItemStack::of(item::kSign, 1);
    push(c, rightPress(427, 240));
    const BlockPos ahead{feet.x, feet.y, feet.z + 1};
    ASSERT_EQ(blockIdAt(app.world, ahead), block::kSignPost);
    ASSERT_TRUE(app.actions.signEditor.has_value());

    c.push(typedText("Hi"));
    tick(c);
    click(c, kCentre - 100 + 5, kQuarter + 120 + 5); // "Done"
    ASSERT_FALSE(app.actions.signEditor.has_value());

    c.push(motionTo(0, 0));
    push(c, keyDown(SDLK_ESCAPE));
    ASSERT_TRUE(app.overlays.paused);
    click(c, kCentre, kQuarter + 104 + 10);
    ASSERT_EQ(app.menuState, MenuState::Title);
    click(c, kCentre - 100 + 5, 108 + 5);
    click(c, kCentre, 36 - app.worldList.scroll + 10);
    click(c, kCentre - 154 + 5, 240 - 52 + 5);
    waitInGame(c);
    const SignTile* sign = findSignAt(app.world, ahead);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(std::string(sign->lines[0].begin(), sign->lines[0].begin() + sign->lineLengths[0]), "Hi");
    for (size_t k = 1; k < size_t(kSignLines); ++k) EXPECT_EQ(sign->lineLengths[k], 0) << k;
}

TEST_F(PlayTest, DamageShowsTheGameOverScreenAndRespawnComesBackAtTheSpawn) {
    ClientHarness c;
    newWorld(c, "Death", "abc");
    AppState& app = c.app();
    const BlockPos feet = buildRoom(app);
    PlayerEntity& p = *app.player;
    app.world.spawnX = feet.x;
    app.world.spawnY = feet.y;
    app.world.spawnZ = feet.z;
    standAt(app, {feet.x + 2, feet.y, feet.z + 2}, 0, 0);
    c.push(motionTo(0, 0));
    p.health = 0;
    tick(c);
    ASSERT_TRUE(app.overlays.gameOver);
    // The red gradient over the scene, and the two buttons at their pixels.
    const Rgb face = unitPixel(kCentre - 100 + 3, kQuarter + 72 + 3);
    EXPECT_EQ(unitPixel(kCentre - 100 + 3, kQuarter + 96 + 3), face);
    EXPECT_NE(unitPixel(kCentre - 100 - 3, kQuarter + 72 + 3), face);
    const Rgb top = unitPixel(4, 4);
    EXPECT_GT(int(top[0]), int(top[2]));

    click(c, kCentre, kQuarter + 72 + 10); // "Respawn"
    EXPECT_FALSE(app.overlays.gameOver);
    EXPECT_EQ(p.health, 20);
    EXPECT_DOUBLE_EQ(p.base.pos.x, feet.x + 0.5);
    EXPECT_DOUBLE_EQ(p.base.pos.z, feet.z + 0.5);
    EXPECT_NEAR(p.base.pos.y, feet.y, 1.0);
}

// The container screens at scale 2: a panel of height h has its corner at
// (125, floor((240 - h) / 2)); a slot is pressed at the middle of its icon.
struct SlotPoint {
    float x, y;
};
SlotPoint slotPoint(const SlotLayout& l, SlotSource source, uint64_t index) {
    for (const SlotPlacement& p : l.placements()) {
        if (p.source == source && p.index == index)
            return {125 + p.x + 8, std::floor((240 - l.panelHeight) / 2) + p.y + 8};
    }
    ADD_FAILURE() << "no slot " << int(source) << " " << index;
    return {0, 0};
}

SDL_Event shiftKey(bool down) {
    SDL_Event e = keyDown(SDLK_LSHIFT);
    e.key.keysym.mod = down ? KMOD_LSHIFT : KMOD_NONE;
    if (!down) {
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
    }
    return e;
}

class ContainerPlayTest : public PlayTest {
protected:
    static void press(ClientHarness& c, SlotPoint at, bool right = false) {
        const int px = int(2 * at.x), py = int(2 * at.y);
        c.push(motionTo(px, py));
        SDL_Event down = leftPress(px, py), up = leftRelease(px, py);
        if (right) down.button.button = up.button.button = SDL_BUTTON_RIGHT;
        c.push(down);
        c.push(up);
        tick(c);
    }
    static void shiftPress(ClientHarness& c, SlotPoint at) {
        c.push(shiftKey(true));
        press(c, at);
        push(c, shiftKey(false));
    }
    static int slotOf(const PlayerEntity& p, bool isItem, uint16_t id) {
        for (int i = 0; i < kInventorySlots; ++i) {
            const ItemStack& s = p.inventory[size_t(i)];
            if (s.present && s.isItem == isItem && s.id == id) return i;
        }
        return -1;
    }
    static std::optional<ItemStack> storedChestSlot(const std::filesystem::path& folder, BlockPos at, size_t slot) {
        World world;
        resetWorld(world);
        installEntityStoreHook(world);
        auto dir = openWorldDir(folder);
        if (!dir) return std::nullopt;
        world.worldDir = &*dir;
        world.fileBacked = true;
        std::optional<ItemStack> found;
        if (auto loaded = loadChunk(world, at.x >> 4, at.z >> 4); loaded && *loaded) {
            if (ChestTile* chest = findTile(world.chestTiles, at)) found = chest->slots[slot];
        }
        resetWorldForPlay(world);
        closeRegionFiles(*dir);
        return found;
    }
};

// A log becomes planks in the inventory's grid, the planks a crafting table
// that is placed and opened; a furnace smelts iron; a stack put into a
// large chest's second half is in the chunk on disk after the quit.
TEST_F(ContainerPlayTest, CraftSmeltAndStore) {
    ClientHarness c;
    newWorld(c, "Crates", "abc");
    AppState& app = c.app();
    const BlockPos feet = buildRoom(app);
    PlayerEntity& p = *app.player;
    for (int i = 0; i < kMaxTicks && !p.base.onGround; ++i) tick(c);
    for (ItemStack& s : p.inventory) s = kEmptyStack;
    p.inventory[0] = ItemStack::of(block::kLog, 1);
    p.inventory[1] = ItemStack::of(item::kCoal, 1);
    p.inventory[2] = ItemStack::of(block::kIronOre, 1);
    p.inventory[3] = ItemStack::of(block::kDirt, 5);

    push(c, keyDown(SDLK_e));
    ASSERT_TRUE(app.actions.inventoryOpen);
    // The figure (feet at (176, 112)) turns its head toward the pointer.
    push(c, motionTo(2 * 136, 2 * 62));
    const Rgb headLookingLeft = unitPixel(178, 58);
    push(c, motionTo(2 * 216, 2 * 62));
    EXPECT_NE(unitPixel(178, 58), headLookingLeft);
    const SlotLayout inv = inventoryLayout();
    const SlotPoint result = slotPoint(inv, SlotSource::CraftingResult, 0);
    press(c, slotPoint(inv, SlotSource::Inventory, 0));
    ASSERT_EQ(app.actions.containers.cursor, ItemStack::of(block::kLog, 1));
    const Rgb emptyResult = unitPixel(result.x, result.y);
    press(c, slotPoint(inv, SlotSource::CraftingGrid, 0));
    EXPECT_FALSE(app.actions.containers.cursor.present);
    EXPECT_NE(unitPixel(result.x, result.y), emptyResult); // the planks on offer
    shiftPress(c, result);
    EXPECT_EQ(countOf(p, block::kPlanks), 4);
    EXPECT_FALSE(app.actions.containers.inventoryGrid[0].present);
    push(c, motionTo(2 * slotPoint(inv, SlotSource::Inventory, 0).x, 2 * slotPoint(inv, SlotSource::Inventory, 0).y));
    EXPECT_EQ(unitPixel(result.x, result.y), emptyResult);

    // Four planks, one in each cell, make a crafting table.
    const int planks = slotOf(p, false, block::kPlanks);
    ASSERT_GE(planks, 0);
    press(c, slotPoint(inv, SlotSource::Inventory, uint64_t(planks)));
    for (uint64_t cell = 0; cell < 4; ++cell) press(c, slotPoint(inv, SlotSource::CraftingGrid, cell), true);
    shiftPress(c, result);
    const int table = slotOf(p, false, block::kWorkbench);
    ASSERT_GE(table, 0);
    ASSERT_LT(table, 9);
    push(c, keyDown(SDLK_e));
    ASSERT_FALSE(app.actions.inventoryOpen);

    // Placed ahead, then opened with a second right click.
    const BlockPos ahead{feet.x, feet.y, feet.z + 1};
    standAt(app, feet, 0, kLookDown);
    p.selectedSlot = uint8_t(table);
    push(c, rightPress(427, 240));
    ASSERT_EQ(blockIdAt(app.world, ahead), block::kWorkbench);
    push(c, rightPress(427, 240));
    ASSERT_TRUE(app.actions.containers.craftingTableOpen);
    push(c, keyDown(SDLK_e));
    ASSERT_FALSE(app.actions.containers.craftingTableOpen);

    // Iron ore over coal gives an ingot, taken out with a shift-click.
    ASSERT_TRUE(setBlockAndMetadata(app.world, ahead, block::kFurnace, 2));
    push(c, rightPress(427, 240));
    ASSERT_TRUE(app.actions.containers.openFurnace.has_value());
    const SlotLayout furnace = furnaceLayout();
    press(c, slotPoint(furnace, SlotSource::Inventory, 2));
    press(c, slotPoint(furnace, SlotSource::FurnaceInput, 0));
    press(c, slotPoint(furnace, SlotSource::Inventory, 1));
    press(c, slotPoint(furnace, SlotSource::FurnaceFuel, 1));
    const FurnaceTile* tile = furnaceAtSelection(app.world, ahead);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->slots[0], ItemStack::of(block::kIronOre, 1));
    for (int i = 0; i < 4 * kMaxTicks && !tile->slots[2].present; ++i) {
        tick(c);
        tile = furnaceAtSelection(app.world, ahead);
        ASSERT_NE(tile, nullptr);
    }
    ASSERT_EQ(tile->slots[2], ItemStack::of(item::kIronIngot, 1));
    shiftPress(c, slotPoint(furnace, SlotSource::FurnaceOutput, 2));
    EXPECT_GE(slotOf(p, true, item::kIronIngot), 0);
    push(c, keyDown(SDLK_e));

    // Two chests side by side; the dirt goes to the second half's slot 13.
    const BlockPos beside{feet.x + 1, feet.y, feet.z + 1};
    ASSERT_TRUE(setBlockAndMetadata(app.world, ahead, block::kChest, 0));
    ASSERT_TRUE(setBlockAndMetadata(app.world, beside, block::kChest, 0));
    push(c, rightPress(427, 240));
    ASSERT_TRUE(app.actions.containers.openChest.has_value());
    const SlotLayout chest = chestSlots(6, SlotSource::Chest);
    press(c, slotPoint(chest, SlotSource::Inventory, 3));
    press(c, slotPoint(chest, SlotSource::Chest, 27 + 13));
    EXPECT_FALSE(app.actions.containers.cursor.present);
    push(c, keyDown(SDLK_e));
    c.push(motionTo(0, 0));
    push(c, keyDown(SDLK_ESCAPE));
    click(c, kCentre, kQuarter + 104 + 10);
    ASSERT_EQ(app.menuState, MenuState::Title);
    const std::filesystem::path folder = c.baseFolder() / "saves" / "Crates";
    EXPECT_EQ(storedChestSlot(folder, beside, 13), ItemStack::of(block::kDirt, 5));
    EXPECT_EQ(storedChestSlot(folder, ahead, 13), kEmptyStack);
}

} // namespace
} // namespace quarrow::test
