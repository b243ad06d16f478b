// Start-up: an empty application record becomes a running client, in a
// fixed order of steps. A failing step releases what the earlier ones
// acquired, in the reverse order, and returns its error.
#include "client/app/startup.h"

#include <string>

#include "client/app/achievement_toast.h"
#include "client/app/client_files.h"
#include "client/app/frame.h"
#include "client/gui/title_screen.h"
#include "client/render/png_image.h"
#include "client/render/screen_overlays.h"
#include "client/render/texture_packs.h"
#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/player/stats_file.h"

namespace quarrow {

namespace {

constexpr const char* kWindowTitle = "Quarrow";
constexpr int kWindowWidth = 854;
constexpr int kWindowHeight = 480;

// Undoes the platform steps as far as they got; the folders, the arena and
// the record's other members go with the record.
void releaseStartup(AppState& app) {
    releaseSoundEngine(app.sound);
    deleteSkyMeshes(app.skyMeshes);
    deleteStreamMesh(app.entityStream);
    if (app.shader.program != 0) deleteShaderProgram(app.shader);
    deleteFixedPrograms(app.fixedPrograms);
    deleteFont(app.font);
    freeColorMaps(app.colorMaps);
    deleteTextureSet(app.textures);
    publishGlProcs(nullptr);
    if (app.glContext != nullptr) destroyGlContext(app.glContext);
    app.glContext = nullptr;
    if (app.window != nullptr) destroyWindow(app.window);
    app.window = nullptr;
    quitPlatformSubsystems();
}

// A window without its icon still works: the failure is only a warning.
void setBuiltinWindowIcon(SDL_Window* window) {
    auto icon = decodePng(builtinImage(kWindowIconImage.name));
    Error error = Error::SdlError;
    if (icon) {
        if (setWindowIcon(window, icon->pixels, icon->width, icon->height)) return;
    } else {
        error = icon.error();
    }
    logWarning("could not set the window icon: " + std::string(errorName(error)));
}

Result<void> openWindow(AppState& app) {
    if (!initPlatform()) return std::unexpected(Error::SdlError);
    if (!setGlAttributes()) return std::unexpected(Error::SdlError);
    app.window = createWindow(kWindowTitle, kWindowWidth, kWindowHeight);
    if (app.window == nullptr) return std::unexpected(Error::SdlError);
    setBuiltinWindowIcon(app.window);
    app.glContext = createGlContext(app.window);
    if (app.glContext == nullptr) return std::unexpected(Error::SdlError);
    if (!setRelativeMouseMode(app.window, false)) return std::unexpected(Error::SdlError);
    // Typed text reaches the program only while a text field is open.
    app.input->stopTextInput(app.window);
    return kOk;
}

Result<void> openFolders(AppState& app) {
    auto path = baseFolderPath();
    if (!path) {
        logError("no folder for the game's files: neither XDG_DATA_HOME nor a home folder is known");
        return std::unexpected(path.error());
    }
    app.basePath = std::move(*path);
    auto base = createFolderPath(app.basePath);
    if (!base) return std::unexpected(base.error());
    app.baseDir = std::move(*base);
    auto saves = createFolderIn(app.baseDir.get(), "saves");
    if (!saves) return std::unexpected(saves.error());
    app.savesDir = std::move(*saves);
    auto packs = createFolderIn(app.baseDir.get(), "texturepacks");
    if (!packs) return std::unexpected(packs.error());
    app.texturePacksDir = std::move(*packs);
    return kOk;
}

// Two starts within one clock reading would animate alike; the two
// generators always differ by one in their seed.
void seedRandoms(AppState& app) {
    const auto t = static_cast<int64_t>(app.clock->nowNs());
    app.textureRandom.setSeed(t);
    app.needleRandom.setSeed(static_cast<int64_t>(static_cast<uint64_t>(t) + 1));
}

Result<void> loadGl(AppState& app) {
    const GlProcLookup& lookup = platformOverrides().glLookup;
    TRY(loadGlProcs(app.glProcs, lookup ? lookup : GlProcLookup(glProcAddress)));
    publishGlProcs(&app.glProcs);
    gl().DepthFunc(GL_LEQUAL); // never changed afterwards
    return kOk;
}

// The selected pack, when it can be read, for this load only; any trouble
// with it means the built-in images, silently.
Result<void> loadTextures(AppState& app) {
    const auto pack = readSelectedPack(app.texturePacksDir.get(), app.options.skin);
    auto textures = pack ? loadTextureSet(std::span<const uint8_t>(*pack), app.options.anaglyph3d)
                         : loadTextureSet(std::nullopt, app.options.anaglyph3d);
    if (!textures) return std::unexpected(textures.error());
    app.textures = *textures;
    return kOk;
}

// Drawn once and shown; the frames keep showing it for a second.
void showLogo(AppState& app) {
    drawLogoScreen(screenContext(app, windowGuiScale(app.window, app.options.guiScale)));
    swapWindow(app.window);
    app.logoEndMs = clockMs(app) + kLogoMs;
}

void createMapTexture(MapTexture& map) {
    const GlProcs& g = gl();
    g.GenTextures(1, &map.texture);
    g.BindTexture(GL_TEXTURE_2D, map.texture);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, MapTexture::kSize, MapTexture::kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    map.pixels.fill(0);
}

Result<void> startSteps(AppState& app) {
    TRY(openWindow(app));
    TRY(openFolders(app));
    seedRandoms(app);
    initAnimatedTextures(app.animatedTextures);
    app.timer = GameTimer{.lastNs = app.clock->nowNs()};
    app.options = loadOptions(app.baseDir.get());
    if (app.options.fullscreen) applyFullscreen(app.window, app.options);
    TRY(loadGl(app));
    // Earlier runs' statistics, so nothing is granted twice; any trouble with
    // the files means none.
    app.stats = readStatsFile(app.basePath).map;
    app.stats.changed = false;
    installAchievementGrants(app);
    app.world.random.setSeed(static_cast<int64_t>(app.clock->nowNs()));
    app.splashText = pickSplashText(app.world.random, localMonthDay());
    TRY(loadTextures(app));
    createMapTexture(app.mapTexture);
    auto colorMaps = loadColorMaps();
    if (!colorMaps) return std::unexpected(colorMaps.error());
    app.colorMaps = std::move(*colorMaps);
    auto font = loadFont(app.options.anaglyph3d);
    if (!font) return std::unexpected(font.error());
    app.font = *font;
    TRY(loadAnimatedTileBases(app.animatedTextures));
    auto shader = buildShaderProgram();
    if (!shader) return std::unexpected(shader.error());
    app.shader = *shader;
    // Only a speed-up: without the copies everything draws with the general program.
    if (auto fixed = buildFixedPrograms()) app.fixedPrograms = *fixed;
    showLogo(app);
    app.skyMeshes = buildSkyMeshes();
    // Audio trouble leaves the engine absent and the game silent.
    app.sound =
        startSound(app.basePath, app.options.sound, app.options.music, static_cast<int64_t>(app.clock->nowNs()));
    // Serves the sky's climate until a world is opened, which replaces it.
    app.world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, 0));
    return kOk;
}

} // namespace

Result<void> initClient(AppState& app) {
    if (Clock* clock = platformOverrides().clock) app.clock = clock;
    if (auto r = startSteps(app); !r) {
        releaseStartup(app);
        return r;
    }
    return kOk;
}

} // namespace quarrow
