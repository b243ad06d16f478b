/*
 * Turns a left press on one of the settings pages into a change of the options held in AppState.
 * Each click handler takes the window's GUI scale, lays out the page's controls, finds the one
 * under the mouse and reads its index as a row of the page, so the layout and the row enums must
 * keep the same order. A changed option is applied first and saved last, because applying it can
 * fail or put the old value back. Which page is open, and which slider or key is being worked on,
 * is kept in AppState between presses.
 */
#include "client/app/option_menus.h"

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/gui/option_screens.h"
#include "client/render/chunk_meshes.h"
#include "client/render/texture_packs.h"

namespace quarrow {

namespace {

GuiScale eventGuiScale(const AppState& app) { return windowGuiScale(app.window, app.options.guiScale); }
GuiPoint eventMouse(const AppState& app, const GuiScale& s) {
    return mouseGuiPoint(app.mousePosition[0], app.mousePosition[1], s);
}

void applyVolumes(AppState& app) {
    // Without a sound object there is nothing to set; the new volumes stay in the options.
    if (app.sound) setMusicVolume(*app.sound, app.options.sound, app.options.music);
}

// A flag or a setting of four values, as the video page changes it.
void changeVideoOption(Options& o, VideoRow row) {
    switch (row) {
    case VideoRow::Graphics: o.fancyGraphics = !o.fancyGraphics; return;
    case VideoRow::RenderDistance: o.viewDistance = nextOfFour(o.viewDistance); return;
    case VideoRow::SmoothLighting: o.ao = !o.ao; return;
    case VideoRow::Performance: o.fpsLimit = nextPerformance(o.fpsLimit); return;
    case VideoRow::Anaglyph: o.anaglyph3d = !o.anaglyph3d; return;
    case VideoRow::ViewBobbing: o.bobView = !o.bobView; return;
    case VideoRow::GuiScale: o.guiScale = nextOfFour(o.guiScale); return;
    case VideoRow::AdvancedOpengl: o.advancedOpengl = !o.advancedOpengl; return;
    case VideoRow::Fullscreen: o.fullscreen = !o.fullscreen; return;
    case VideoRow::Done: return;
    }
}

} // namespace

// Both fields are set on each opening, so the origin of an earlier visit can't linger.
void openOptionsScreen(AppState& app, FromGame fromGame) {
    app.overlays.optionsOpen = true;
    app.overlays.optionsFromGame = fromGame == FromGame::Yes;
}

Result<void> optionsScreenClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const auto controls = optionsPageControls(scale);
    const GuiPoint mouse = eventMouse(app, scale);
    const auto hit = optionControlAt(controls, mouse);
    if (!hit) return kOk;
    playClickSound(app.sound.get());
    const auto row = static_cast<OptionsRow>(*hit);
    Options& o = app.options;
    if (const auto slider = sliderOfRow(row)) {
        // Saved when the button is let go.
        app.sliderIndex = *slider;
        app.sliderDragging = true;
        // The press alone already sets the value from its distance to the control, before the
        // mouse has moved.
        sliderValue(o, *slider) = sliderValueFromX(controls[*hit].x, mouse.x);
        applyVolumes(app);
        return kOk;
    }
    switch (row) {
    case OptionsRow::InvertMouse: o.invertYMouse = !o.invertYMouse; break;
    case OptionsRow::Difficulty: o.difficulty = nextOfFour(o.difficulty); break;
    // The options page stays marked open beneath, so a sub-page only has to clear its own flag to
    // return to it.
    case OptionsRow::VideoSettings: app.overlays.videoSettingsOpen = true; return kOk;
    case OptionsRow::Controls: app.overlays.controlsOpen = true; return kOk;
    case OptionsRow::Done: return closeOptionsScreen(app);
    // These rows change nothing here and so leave without a save.
    case OptionsRow::Music:
    case OptionsRow::Sound:
    case OptionsRow::Sensitivity: return kOk;
    }
    saveOptions(app);
    return kOk;
}

Result<void> reloadTexturesAndFont(AppState& app) {
    // The pack's bytes are only lent to the loader as a span; this local keeps them alive until
    // the function returns. With no pack read, the loader gets none.
    const auto pack = readSelectedPack(app.texturePacksDir.get(), app.options.skin);
    auto textures = pack ? loadTextureSet(std::span<const uint8_t>(*pack), app.options.anaglyph3d)
                         : loadTextureSet(std::nullopt, app.options.anaglyph3d);
    if (!textures) return std::unexpected(textures.error());
    // The old set goes only once the new one exists, so a failed load leaves app.textures usable.
    // The font below follows the same order.
    deleteTextureSet(app.textures);
    app.textures = *textures;
    auto font = loadFont(app.options.anaglyph3d);
    if (!font) return std::unexpected(font.error());
    deleteFont(app.font);
    app.font = *font;
    return kOk;
}

Result<void> videoSettingsClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const auto hit = optionControlAt(videoPageControls(scale), eventMouse(app, scale));
    if (!hit) return kOk;
    playClickSound(app.sound.get());
    const auto row = static_cast<VideoRow>(*hit);
    if (row == VideoRow::Done) {
        app.overlays.videoSettingsOpen = false; // every change was saved as it was made
        return kOk;
    }
    // The option must change before the steps below, since the reload and the fullscreen switch
    // read the new value from app.options.
    changeVideoOption(app.options, row);
    if (row == VideoRow::Anaglyph) TRY(reloadTexturesAndFont(app));
    // The scene's budgeted re-mesh takes the work over the next frames.
    if (row == VideoRow::Graphics || row == VideoRow::SmoothLighting || row == VideoRow::Anaglyph)
        markAllChunksForRemesh(app.chunkRender);
    // This may flip the option back when the window refuses, so the save has to come after it:
    // off, switched to on, refused, is saved as off.
    if (row == VideoRow::Fullscreen) applyFullscreen(app.window, app.options);
    saveOptions(app);
    return kOk;
}

void controlsScreenClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const auto hit = optionControlAt(controlsPageControls(scale), eventMouse(app, scale));
    if (!hit) return;
    playClickSound(app.sound.get());
    // Indices below kKeyBindingCount are the keys; the one just past them is the button that
    // closes the page. It also ends a running capture, so that none outlives the page.
    if (*hit == kKeyBindingCount) {
        app.overlays.controlsOpen = false;
        app.overlays.keyCaptureActive = false;
        app.keyCaptureIndex = 0;
        return;
    }
    // A capture already running for another key moves to this one.
    app.overlays.keyCaptureActive = true;
    app.keyCaptureIndex = uint8_t(*hit);
}

} // namespace quarrow
