// What the world list, the create and rename form and the delete question
// do: the list's scan and clicks, the form's clicks and its confirmation
// (a new world in a free folder, or a new name in the level file), and the
// removal of a world folder. Failures of a delete are shown on the list and
// the game goes on; the other errors end the handling of the event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace quarrow {

struct AppState;

// Rescans "saves", clears the selection, scroll and message, shows the list.
Result<void> openWorldList(AppState& app);
// A left press on each of the three screens, at the pointer.
Result<void> worldSelectClick(AppState& app);
Result<void> createWorldClick(AppState& app);
Result<void> deleteWorldClick(AppState& app);
// The form's first button and Enter: creates and opens the world, or
// renames the selected one and shows the list again.
Result<void> confirmCreateWorld(AppState& app);
// Escape on the form: back to a freshly scanned list.
Result<void> cancelCreateWorld(AppState& app);

// The seed of the seed field's text: blank, "0" or "-0" keep the default;
// another decimal 64-bit number is itself; any other text its 32-bit hash
// (h * 31 + byte, the bytes unsigned), widened with its sign.
int64_t seedFromText(std::string_view text, int64_t defaultSeed);
// The cleaned name, with '-' appended while anything of that name stands in
// "saves"; NoSpaceLeft when even the last of the bounded tries is taken.
Result<std::string> freeWorldFolderName(int savesFd, std::string_view displayName);
// Letters, digits, blank, '-', '.' and '_', and neither "." nor "..".
bool deletableFolderName(std::string_view name);
// The folder and everything in it, files before the folders that hold them;
// a link is removed as a link, never followed. A folder already gone is no
// error. `removedAny` tells whether a failure came after something was removed.
Result<void> removeWorldFolder(int savesFd, std::string_view name, bool& removedAny);

} // namespace quarrow
