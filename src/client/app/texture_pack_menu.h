// The texture-pack screen's actions: opening it (the list and its icons
// built afresh), choosing a pack (the textures reloaded and the choice
// saved), opening the packs folder in the system's file browser, and
// leaving it (everything of the list freed).
#pragma once

#include <filesystem>
#include <string>

#include "core/error.h"

namespace quarrow {

struct AppState;

// The title's "Mods and Texture Packs": the list, the icons (the pack's own
// "pack.png", else the built-in default or generic icon) and the screen.
// A failing listing, icon or mouse-capture update frees everything and is
// returned; the screen then stays closed.
Result<void> scanTexturePacks(AppState& app);
// Deletes the icons and empties the list.
void freeTexturePackList(AppState& app);
// "Done" and Escape: the list freed, back to the title.
Result<void> leaveTexturePackScreen(AppState& app);

// A left press while the screen is shown: the scroll bar, the two buttons,
// or a row, which chooses that pack.
Result<void> texturePackScreenClick(AppState& app);

// Makes the entry the pack in use: reloads the textures from its archive
// (the built-in images when it cannot be read) and saves the skin option.
// A name longer than the option holds is refused, logged, and nothing changes.
Result<void> chooseTexturePack(AppState& app, size_t entry);

// "file://" and the absolute path of the packs folder, one "/" before
// "texturepacks", every byte but the unreserved ones and "/" percent-encoded.
std::string packFolderUrl(const std::filesystem::path& basePath);

} // namespace quarrow
