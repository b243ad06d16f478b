// The client's one application record: what the client knows between two
// callbacks. The start callback makes it, start-up fills it, every callback
// works on it, shutdown releases what it holds and the quit callback frees
// it. Only the main thread touches it. Each part of the client adds the
// members it needs where their subject lives.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "client/app/frame_time_graph.h"
#include "client/app/frame_timing.h"
#include "client/app/gamepad.h"
#include "client/app/map_items.h"
#include "client/app/options.h"
#include "client/app/platform.h"
#include "client/app/server_session.h"
#include "client/app/sound_engine.h"
#include "client/gui/font.h"
#include "client/gui/screen_text.h"
#include "client/gui/statistics_screen.h"
#include "client/gui/text_field.h"
#include "client/gui/texture_pack_screen.h"
#include "client/gui/world_list_screen.h"
#include "client/render/animated_textures.h"
#include "client/render/chunk_meshes.h"
#include "client/render/gl_procs.h"
#include "client/render/shader_program.h"
#include "client/render/sky.h"
#include "client/render/texture_set.h"
#include "core/gen/terrain_pool.h"
#include "core/player/chat.h"
#include "core/player/player.h"
#include "core/player/player_actions.h"
#include "core/player/stats.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/stream/chunk_storage.h"
#include "core/world/file_io.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

class EntityFill;
struct EntityFillDeleter {
    void operator()(EntityFill* fill) const noexcept;
};

// Per-frame scratch memory: a bump allocator over one block kept for the
// whole run, reset as a whole at the start of each frame. What outgrows the
// block comes from the heap until the next reset.
class FrameArena {
public:
    static constexpr size_t kBlockBytes = 4u << 20; // a frame's GUI and entity geometry fits

    FrameArena()
        : block_(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes)), arena_(block_.get(), kBlockBytes) {}
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;

    std::pmr::memory_resource* memory() { return &arena_; }
    void reset() { arena_.release(); }

private:
    std::unique_ptr<std::byte[]> block_;
    std::pmr::monotonic_buffer_resource arena_;
};

// The 128 x 128 texture a held map is drawn with, and its pixels.
struct MapTexture {
    static constexpr int kSize = 128;
    uint32_t texture = 0;
    std::array<uint8_t, kSize * kSize * 4> pixels{}; // RGBA
};

// The screen of the menu, when no overlay is drawn over it.
enum class MenuState : uint8_t {
    Title,
    SelectWorld,
    CreateWorld,
    Multiplayer,
    TexturePacks,
    DeleteWorld,
    Loading,
    InGame,
};

// Screens and modes over the menu state. The container screens, the sign
// editor and the free camera are the player's action state (ClientActionState).
struct OverlayFlags {
    bool optionsOpen = false; // also under the controls and video-settings screens
    bool controlsOpen = false;
    bool videoSettingsOpen = false;
    bool optionsFromGame = false;  // the options were opened from the pause screen
    bool keyCaptureActive = false; // the controls screen waits for the key of keyCaptureIndex
    bool statisticsOpen = false;
    bool achievementsOpen = false;
    bool achievementsDragging = false;
    bool gameOver = false;
    bool paused = false;
    bool saving = false;       // the pause screen's save still has chunks queued
    bool debugOverlay = false; // F3
    bool hudHidden = false;    // F1
    bool thirdPerson = false;  // F5
    bool screenshotRequested = false;
};

// The loading screen's progress over the chunks around its centre (world_loading.h).
struct LoadingProgress {
    uint64_t done = 0;
    uint64_t total = 0;
    int32_t index = 0;                // the next chunk, 0..48
    int32_t centreX = 0, centreZ = 0; // block coordinates
    std::string_view text;            // "Loading level" or "Generating level"
};

struct AppState {
    Clock* clock = &systemClock();

    // Platform.
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    GlProcs glProcs;

    // Folders: the base folder and the two inside it, open for the whole run.
    std::filesystem::path basePath;
    FileHandle baseDir;
    FileHandle savesDir;
    FileHandle texturePacksDir;

    FrameArena frameArena;
    Options options;

    // Graphics.
    ShaderProgram shader;
    FixedPrograms fixedPrograms; // fixed copies of it for the busiest passes
    MapTexture mapTexture;
    TextureSet textures; // replaced whole when the texture pack or the anaglyph option changes
    ColorMaps colorMaps;
    Font font;
    SkyMeshes skyMeshes;
    StreamMesh entityStream; // the buffers the entity pass writes its batches into
    // The entity pass's own threads, made at the first scene.
    std::unique_ptr<EntityFill, EntityFillDeleter> entityFill;

    // The frame driver (frame.h). logoEndMs: the logo shows until the
    // millisecond clock reaches it.
    FrameLimiter limiter;
    GameTimer timer;
    FpsCounter fps;
    uint64_t frameStartNs = 0;
    uint64_t chunkStepDeadlineNs = 0; // the client tick's chunk loading stops here
    bool chunkStepDone = false;       // set once the chunk loading ran in this frame
    uint64_t lastChunkStepNs = 0;     // how long the chunk loading's last step took, kept across frames
    uint64_t logoEndMs = 0;
    int32_t statsFlushCountdown = 0;

    // Drawing the world.
    ChunkRenderState chunkRender;
    uint64_t renderTicks = 0;                       // client ticks, for the renderer's animations
    int32_t rainSoundCounter = 0;                   // ticks since the rain was last heard
    float fogBrightness = 0, prevFogBrightness = 0; // smoothed light at the player, per tick
    // The first-person view's held item: the tick raises it toward the selected stack.
    float equipProgress = 0, prevEquipProgress = 0; // 0..1
    ItemStack shownItem;                            // the stack the first-person view draws
    uint8_t anaglyphEye = 0;                        // the eye of the anaglyph pass being drawn
    bool anaglyphPass = false;                      // an anaglyph pass is being drawn
    uint32_t chunksDrawn = 0;                       // chunk meshes drawn by the last scene
    uint32_t translucentChunksDrawn = 0;            // translucent meshes drawn by the last scene

    // Present when audio started; absent, the game runs silent.
    std::unique_ptr<SoundEngine> sound;

    // The animated tiles, their randoms and that of the needles' targets in the nether.
    GameRandom textureRandom;
    GameRandom needleRandom;
    AnimatedTextures animatedTextures;

    // The world and the local player. worldDir is present while a
    // single-player world is open; levelName is its name in the level file.
    World world;
    std::shared_ptr<PlayerEntity> player = newClientPlayer();
    std::optional<WorldDir> worldDir;
    std::string levelName;
    Dimension currentDimension = Dimension::Overworld;
    bool placeAtSpawn = false;  // after loading, put the player at the world spawn
    bool portalPending = false; // after loading, put the player into a nether portal
    ClientActionState actions;
    StatMap stats;
    // A single-player session (world_session.h): the pool makes the open
    // world's new terrain ahead of the loading step and the chunk loading.
    std::unique_ptr<TerrainPool> terrainPool;
    LoadingProgress loading;
    uint32_t autosaveCounter = 0; // client ticks since the last automatic save
    MapViewers mapViewers;        // the carried maps' viewer lists (map_items.h)
    // Present while connected to a server; its threads end before it goes.
    std::unique_ptr<ServerSession> server;
    std::string serverJoinFailure; // the address screen's last "Could not reach ..." line
    // The open world's autosave records being packed off the main thread.
    std::unique_ptr<AutosaveRun> autosave;

    // Screens.
    MenuState menuState = MenuState::Title;
    OverlayFlags overlays;
    uint8_t keyCaptureIndex = 0; // 0..9, the binding the controls screen waits for
    uint8_t sliderIndex = 0;     // the options slider that follows the mouse
    bool sliderDragging = false;
    bool scrollBarGrabbed = false;        // a list's scroll bar follows the mouse
    std::array<float, 2> mousePosition{}; // window pixels, as last reported
    bool shiftHeld = false;               // either Shift, as the last key event reported
    std::string_view splashText;          // the title's line, one of the built-in ones
    uint32_t pauseTicks = 0;              // since the pause screen opened
    uint32_t pauseSavePasses = 0;
    WorldListState worldList;
    CreateWorldForm createWorld;
    TextField serverAddress;
    TexturePackScreenState texturePackScreen; // filled only while the screen is open
    StatsScreenState statsScreen;
    AchievementsView achievementsView;

    // Input (input_events.h). The chat line is open while chatInput.open is set.
    InputPlatform* input = &systemInputPlatform();
    HeldMovementKeys movementKeys;
    bool attackHeld = false;
    uint64_t attackRepeatTick = 0; // the world's tick count when the held attack last repeated
    ChatHistory chat;
    ChatInput chatInput;
    AchievementToast achievementToast;

    // The gamepad (gamepad.h) and the debug overlay's frame times (frame_time_graph.h).
    GamepadPlatform* gamepadPlatform = &systemGamepadPlatform();
    GamepadState gamepad;
    FrameTimeGraph frameTimeGraph;
};

// What every player action works on, taken from the application record.
PlayerActions playerActions(AppState& app);

bool worldOpen(const AppState& app);

// Empties the client's world for a new session: a server connection
// closed, its threads joined; the open world folder closed, contents, entities and players released, the presentation
// hooks cleared; the world's random sequence goes on.
void resetClientWorld(AppState& app);

// The handle the loop keeps between callbacks; it owns the application record.
struct AppHandle {
    std::unique_ptr<AppState> state;
};

} // namespace quarrow
