/*
 * Runs the texture pack screen: it lists the packs with their icons, answers clicks and swaps the
 * game's textures when a row is chosen. scanTexturePacks builds the list and enters the screen,
 * and leaveTexturePackScreen frees it and returns to the title. The icons are GL textures owned by
 * the screen's record, so each way out passes through freeTexturePackList, which needs the GL
 * context current.
 */
#include "client/app/texture_pack_menu.h"

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/gui/texture_pack_screen.h"
#include "client/render/gl_procs.h"
#include "client/render/texture_packs.h"
#include "core/log.h"

namespace quarrow {

namespace {

GuiScale eventGuiScale(const AppState& app) { return windowGuiScale(app.window, app.options.guiScale); }

// The icon of an entry: its own image, else the built-in one; an image the
// decoder refuses shows the generic icon.
Result<Texture> packIcon(const TexturePackEntry& entry, bool anaglyph) {
    // An entry whose own image fails to decode goes straight to the generic icon, even if it bears
    // the default pack's name. Only a failure of the generic icon is returned as an error.
    if (entry.icon) {
        if (auto own = createTextureFromPng(*entry.icon, TextureSampling::NearestClamp, anaglyph)) return *own;
    } else if (entry.name == kDefaultPackName) {
        if (auto builtin =
                createTextureFromPng(builtinImage(kDefaultPackIconImage.name), TextureSampling::NearestClamp, anaglyph))
            return *builtin;
    }
    return createTextureFromPng(builtinImage(kGenericPackIconImage.name), TextureSampling::NearestClamp, anaglyph);
}

Result<void> buildTexturePackList(AppState& app) {
    TexturePackScreenState& screen = app.texturePackScreen;
    auto entries = scanTexturePackEntries(app.texturePacksDir.get());
    if (!entries) return std::unexpected(entries.error());
    screen.entries = std::move(*entries);
    screen.icons.reserve(screen.entries.size());
    for (const TexturePackEntry& entry : screen.entries) {
        auto icon = packIcon(entry, app.options.anaglyph3d);
        if (!icon) return std::unexpected(icon.error());
        // Each icon is stored as soon as it exists, so when a later one fails the caller finds the
        // earlier ones in the record and can free them.
        screen.icons.push_back(*icon);
    }
    return kOk;
}

// The characters a URL may carry unescaped. The ranges are plain ASCII, so bytes of 128 and above
// are always escaped.
bool isUnreserved(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void openPackFolder(AppState& app) {
    const std::string url = packFolderUrl(app.basePath);
    if (!app.input->openUrl(url)) logWarning("could not open the texture pack folder " + url);
}

} // namespace

Result<void> scanTexturePacks(AppState& app) {
    // The old icons must go before the list is rebuilt, or their texture names would be lost. The
    // list is also freed on failure, since it may be half built.
    freeTexturePackList(app);
    if (auto built = buildTexturePackList(app); !built) {
        freeTexturePackList(app);
        return built;
    }
    app.texturePackScreen.scroll = 0;
    app.texturePackScreen.listDrag = false;
    // Changed before the mouse capture is updated; if that fails, the list and the state are both
    // put back, so the title screen is left as it was.
    app.menuState = MenuState::TexturePacks;
    if (auto capture = updateMouseCapture(app); !capture) {
        freeTexturePackList(app);
        app.menuState = MenuState::Title;
        return capture;
    }
    return kOk;
}

void freeTexturePackList(AppState& app) {
    TexturePackScreenState& screen = app.texturePackScreen;
    for (Texture& icon : screen.icons) {
        // Clearing the vector alone would not release the textures on the GL side. Afterwards the
        // list is empty, so a repeated call does nothing more.
        if (icon.id != 0) gl().DeleteTextures(1, &icon.id);
    }
    screen.icons.clear();
    screen.entries.clear();
    screen.listDrag = false;
}

Result<void> leaveTexturePackScreen(AppState& app) {
    freeTexturePackList(app);
    app.menuState = MenuState::Title;
    return updateMouseCapture(app);
}

Result<void> chooseTexturePack(AppState& app, size_t entry) {
    TexturePackScreenState& screen = app.texturePackScreen;
    QUARROW_CHECK(entry < screen.entries.size(), "a chosen pack is a row of the list");
    // A reference into the list, valid to the end because nothing below changes the entries.
    const std::string& name = screen.entries[entry].name;
    // Choosing the current pack again costs no reload and no write of the options.
    if (name == app.options.skin) return kOk;
    // Cut to what the option holds, the name would name no pack at the next start.
    if (name.size() > kMaxOptionTextBytes) {
        logWarning("the texture pack name is longer than " + std::to_string(kMaxOptionTextBytes) +
                   " bytes; choose a pack with a shorter file name: " + name);
        return kOk;
    }
    // A pack that cannot be read (gone since the list was made) shows the built-in images.
    const auto pack = readSelectedPack(app.texturePacksDir.get(), name);
    auto textures = pack ? loadTextureSet(std::span<const uint8_t>(*pack), app.options.anaglyph3d)
                         : loadTextureSet(std::nullopt, app.options.anaglyph3d);
    // The new set is complete before the old one is deleted, so a failed load leaves the game with
    // its present textures and the option unchanged.
    if (!textures) return std::unexpected(textures.error());
    deleteTextureSet(app.textures);
    app.textures = *textures;
    // Set only once the textures are in use, so the saved options never name a pack whose load
    // returned an error.
    app.options.skin = name;
    saveOptions(app);
    return kOk;
}

Result<void> texturePackScreenClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const GuiPoint mouse = mouseGuiPoint(app.mousePosition[0], app.mousePosition[1], scale);
    TexturePackScreenState& screen = app.texturePackScreen;
    // The tests run from the scroll bar through the two buttons to the rows, and the first hit
    // ends the click.
    if (onScrollBar(packListScroll(screen.entries.size(), scale.heightCeil), packScrollBarLeft(scale), mouse)) {
        screen.listDrag = true;
        return kOk;
    }
    if (buttonHovered(openPackFolderButton(scale), mouse)) {
        playClickSound(app.sound.get());
        openPackFolder(app);
        return kOk;
    }
    if (buttonHovered(packScreenDoneButton(scale), mouse)) {
        playClickSound(app.sound.get());
        // Leaving empties the list, so the click must not go on to the row test.
        return leaveTexturePackScreen(app);
    }
    // No click sound for the list.
    const auto row = packRowAt(mouse, screen.scroll, screen.entries.size(), scale);
    if (!row) return kOk;
    return chooseTexturePack(app, *row);
}

std::string packFolderUrl(const std::filesystem::path& basePath) {
    std::error_code ec;
    const std::filesystem::path absolute = basePath.is_absolute() ? basePath : std::filesystem::absolute(basePath, ec);
    std::string path = absolute.string();
    while (!path.empty() && path.back() == '/') path.pop_back();
    // Trailing slashes were stripped above, so exactly one separates the folders. A base of "/"
    // becomes empty and gets its slash back here.
    path += "/";
    path += kTexturePacksFolderName;
    std::string url = "file://";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : path) {
        // Unsigned, because a negative char shifted right would index before the start of kHex.
        const auto c = static_cast<uint8_t>(ch);
        if (isUnreserved(c) || c == '/') {
            url += ch;
        } else {
            url += '%';
            // High half first, then low: a space is 0x20 and becomes "%20", and the two UTF-8
            // bytes C3 A9 become "%C3%A9". Slashes are kept above because they separate the
            // folders.
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

} // namespace quarrow
