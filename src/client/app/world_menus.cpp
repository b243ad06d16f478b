/*
 * Handles left clicks on the world list, the create/rename form and the delete question, and
 * carries out what they choose. A click is turned into a GUI point, matched to a scroll bar,
 * field, button index or row, and passed to a helper that changes menuState or starts a session.
 * The screens share app.worldList and app.createWorld, so rename and delete act on the row
 * selected earlier in the list. Ways back that may have changed the folders go through
 * openWorldList, which scans first and then replaces the list with its selection and message.
 */
#include "client/app/world_menus.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/input_events.h"
#include "client/app/text_input.h"
#include "client/app/world_session.h"
#include "client/gui/world_dialogs.h"
#include "core/log.h"
#include "core/stream/level_file.h"

namespace quarrow {

namespace {

constexpr int kMaxFolderSuffixes = 64; // World, World-, World--, ...: a saves folder never holds more
constexpr std::string_view kNewWorldName = "New World";

// Drawing positions and the pointer must be taken at one scale, so the click handlers get both
// from here.
GuiScale eventGuiScale(const AppState& app) { return windowGuiScale(app.window, app.options.guiScale); }
GuiPoint pointer(const AppState& app) {
    return mouseGuiPoint(app.mousePosition[0], app.mousePosition[1], eventGuiScale(app));
}

// The index is the button's place in the array, and callers give it its meaning, so the order of
// each button array is part of the contract.
template <size_t N> std::optional<size_t> buttonAt(const std::array<Button, N>& buttons, GuiPoint p) {
    for (size_t i = 0; i < N; ++i)
        if (buttonHovered(buttons[i], p)) return i;
    return std::nullopt;
}

std::string_view trimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Text beyond the field's limit is cut off. Bytes past n are left as they were, since length marks
// the end.
void copyIntoField(TextField& field, std::string_view text) {
    const size_t n = std::min(text.size(), field.limit());
    std::copy_n(text.data(), n, field.text.data());
    field.length = n;
}

// Both forms start empty with the name field focused.
CreateWorldForm freshForm(bool renaming) {
    CreateWorldForm form;
    form.name.focused = true;
    form.renaming = renaming;
    return form;
}

// Text input started here is stopped by confirmCreateWorld or cancelCreateWorld, the form's two
// ways out.
Result<void> showForm(AppState& app, CreateWorldForm form) {
    app.createWorld = form;
    app.menuState = MenuState::CreateWorld;
    app.input->startTextInput(app.window);
    return updateMouseCapture(app);
}

// The seed 0 is a placeholder: with UseSeed::No the session takes the level file's seed, or draws
// one when the folder has no level file.
Result<void> startSelectedWorld(AppState& app) {
    const WorldListEntry* e = app.worldList.selectedEntry();
    if (e == nullptr) return kOk;
    const std::string folder = e->folderName, name = e->displayName; // the session outlives the list
    return startWorldSession(app, folder, name, 0, UseSeed::No);
}

Result<void> listButton(AppState& app, WorldListButton button) {
    switch (button) {
    case WorldListButton::Play: return startSelectedWorld(app);
    case WorldListButton::Rename: {
        CreateWorldForm form = freshForm(true);
        if (const WorldListEntry* e = app.worldList.selectedEntry()) copyIntoField(form.name, e->displayName);
        return showForm(app, form);
    }
    // The selection stays in the list while the question is shown; deleteWorldClick checks it
    // before anything is removed.
    case WorldListButton::Delete: app.menuState = MenuState::DeleteWorld; return kOk;
    case WorldListButton::Create: {
        CreateWorldForm form = freshForm(false);
        copyIntoField(form.name, kNewWorldName);
        updateFolderPreview(form);
        return showForm(app, form);
    }
    case WorldListButton::Cancel: app.menuState = MenuState::Title; return updateMouseCapture(app);
    }
    return kOk;
}

// A second click on the selected row within 249 ms starts its world.
Result<void> rowClick(AppState& app, size_t row) {
    WorldListState& list = app.worldList;
    const uint64_t now = clockMs(app);
    if (list.selectionValid && list.selected == row) {
        const bool twice = now - list.lastClickMs <= kDoubleClickMs;
        // Stored before the start, so each further click on the row is measured from the one
        // before it, not from the first.
        list.lastClickMs = now;
        if (twice) return startSelectedWorld(app);
        return kOk;
    }
    list.selected = row;
    list.selectionValid = true;
    list.lastClickMs = now;
    return kOk;
}

// Changes the name inside the level file; the folder keeps its own name. The closing openWorldList
// rescans, so the list shows the new one.
Result<void> renameSelectedWorld(AppState& app) {
    const WorldListEntry* e = app.worldList.selectedEntry();
    if (e == nullptr) return kOk;
    auto dir = openWorldDir(app.basePath / "saves", e->folderName);
    if (!dir) return std::unexpected(dir.error());
    auto level = openLevel(*dir);
    // The outcome is kept here instead of returned at once, so that closeRegionFiles runs on
    // failure as well as on success.
    Result<void> saved = kOk;
    if (!level) {
        saved = std::unexpected(level.error());
    } else if (!level->has_value()) {
        saved = std::unexpected(Error::FileNotFound);
    } else {
        (*level)->levelName = std::string(app.createWorld.name.view()); // as typed
        saved = saveLevelDat(*dir, **level);
    }
    closeRegionFiles(*dir);
    if (!saved) return saved;
    return openWorldList(app);
}

// The folder name is only looked up here and nothing reserves it. A failure at that point returns
// before the world's random is drawn from.
Result<void> createNewWorld(AppState& app) {
    const CreateWorldForm& form = app.createWorld;
    auto folder = freeWorldFolderName(app.savesDir.get(), form.name.view());
    if (!folder) return std::unexpected(folder.error());
    // Drawn whether or not the seed field is used.
    const int64_t defaultSeed = app.world.random.nextLong();
    const int64_t seed = seedFromText(form.seed.view(), defaultSeed);
    const std::string name(form.name.view());
    return startWorldSession(app, *folder, name, seed, UseSeed::Yes);
}

// The message lives in the list that openWorldList replaces, so this has to run after a rescan.
// The text is logged first because it is then moved away.
void showDeleteFailure(AppState& app, std::string text) {
    logWarning(text);
    app.worldList.message = std::move(text);
}

// Enumerates a folder's entries by name, "." and ".." left out.
Result<std::vector<std::string>> folderEntries(int folderFd) {
    // closedir also closes the descriptor it was given, so the walk gets a duplicate and the
    // caller's folderFd stays usable for the removals.
    const int walkFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (walkFd < 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
    DIR* walk = fdopendir(walkFd);
    if (walk == nullptr) {
        const int err = errno;
        ::close(walkFd);
        return std::unexpected(errorFromErrno(err, Error::ReadFailed));
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(walk, closedir);
    // A duplicate shares its read position with the original, so the walk is set back to the
    // start.
    rewinddir(walk);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* d = readdir(walk);
        if (d == nullptr) {
            if (errno != 0) return std::unexpected(errorFromErrno(errno, Error::ReadFailed));
            return names;
        }
        const std::string_view name = d->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
}

// Goes depth first, because a folder can be removed only once it is empty. The names are collected
// before the first removal, so the walk is not disturbed by it. The first failure ends the whole
// removal and leaves the remaining entries in place.
Result<void> removeEntry(int parentFd, const char* name, bool& removedAny) {
    struct stat st {};
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return kOk; // gone already
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    if (S_ISDIR(st.st_mode)) {
        auto folder = openFolderIn(parentFd, name, MakeFolder::No); // a link in its place now is not followed
        // fstatat has just seen the folder, so not finding it now is reported as a failed write.
        if (!folder)
            return std::unexpected(folder.error() == Error::FileNotFound ? Error::WriteFailed : folder.error());
        auto names = folderEntries(folder->get());
        if (!names) return std::unexpected(names.error());
        for (const std::string& entry : *names) TRY(removeEntry(folder->get(), entry.c_str(), removedAny));
    }
    if (unlinkat(parentFd, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    removedAny = true;
    return kOk;
}

// Needs a selected entry, which deleteWorldClick ensures. The folder name is copied because the
// rescan replaces the entries.
void deleteSelectedWorld(AppState& app) {
    const std::string folder = app.worldList.selectedEntry()->folderName;
    if (!deletableFolderName(folder)) {
        app.menuState = MenuState::SelectWorld; // the list as it was
        showDeleteFailure(app, "Not deleted: the folder name \"" + folder + "\" is refused (BadPathName)");
        return;
    }
    bool removedAny = false;
    // The result is held until the list is rescanned, since the rescan would wipe a message shown
    // earlier. When both fail, the deletion's message replaces the one about the scan.
    const Result<void> removed = removeWorldFolder(app.savesDir.get(), folder, removedAny);
    if (auto r = openWorldList(app); !r) {
        showDeleteFailure(app, "Could not read the saves folder: " + std::string(errorName(r.error())));
        app.menuState = MenuState::SelectWorld;
    }
    if (removed) return;
    const std::string why(errorName(removed.error()));
    showDeleteFailure(app, removedAny ? "Deleting " + folder + " stopped part-way: " + why
                                      : "Could not delete " + folder + ": " + why);
}

} // namespace

// A failed scan returns before anything is changed, so the old list and screen remain.
Result<void> openWorldList(AppState& app) {
    auto entries = scanWorldFolders(app.savesDir.get(), app.basePath / "saves");
    if (!entries) return std::unexpected(entries.error());
    app.worldList = WorldListState{};
    app.worldList.entries = std::move(*entries);
    // A drag begun on the old list must not go on scrolling the new one.
    app.scrollBarGrabbed = false;
    app.menuState = MenuState::SelectWorld;
    return updateMouseCapture(app);
}

Result<void> worldSelectClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const GuiPoint p = pointer(app);
    WorldListState& list = app.worldList;
    const ListScroll geometry = worldListScroll(list.entries.size(), scale.heightCeil);
    // The bar's left edge is 124 right of the middle: at a width of 427 it is 213 + 124 = 337.
    if (onScrollBar(geometry, std::floor(scale.widthCeil / 2) + 124, p)) {
        app.scrollBarGrabbed = true;
        return kOk;
    }
    if (auto button = buttonAt(worldListButtons(scale, list.selectionValid), p)) {
        playClickSound(app.sound.get());
        // The cast relies on WorldListButton having its values in the order of the button array.
        return listButton(app, WorldListButton(*button));
    }
    if (auto row = worldListRowAt(p, scale, list.scroll, list.entries.size())) return rowClick(app, *row);
    return kOk;
}

// Focusing one field unfocuses the other, so typing has one target. A click that hits nothing
// leaves the focus alone.
Result<void> createWorldClick(AppState& app) {
    const GuiScale scale = eventGuiScale(app);
    const GuiPoint p = pointer(app);
    CreateWorldForm& form = app.createWorld;
    if (onNameField(p, scale)) {
        form.name.focused = true;
        form.seed.focused = false;
        return kOk;
    }
    if (onSeedField(p, scale, form)) {
        form.seed.focused = true;
        form.name.focused = false;
        return kOk;
    }
    const auto button = buttonAt(createWorldButtons(scale, form), p);
    if (!button) return kOk;
    playClickSound(app.sound.get());
    return *button == 0 ? confirmCreateWorld(app) : cancelCreateWorld(app);
}

Result<void> deleteWorldClick(AppState& app) {
    const auto button = buttonAt(deleteWorldButtons(eventGuiScale(app)), pointer(app));
    if (!button) return kOk;
    playClickSound(app.sound.get());
    if (*button == 1) {
        app.menuState = MenuState::SelectWorld;
        return kOk;
    }
    // Without a selection there is nothing to delete, and deleteSelectedWorld would dereference
    // null; the list is rescanned instead.
    if (app.worldList.selectedEntry() == nullptr) return openWorldList(app);
    deleteSelectedWorld(app);
    return kOk;
}

// An empty name returns before text input is stopped, so the form stays open and typing goes on.
Result<void> confirmCreateWorld(AppState& app) {
    if (app.createWorld.name.length == 0) return kOk;
    app.input->stopTextInput(app.window);
    return app.createWorld.renaming ? renameSelectedWorld(app) : createNewWorld(app);
}

Result<void> cancelCreateWorld(AppState& app) {
    app.input->stopTextInput(app.window);
    return openWorldList(app);
}

// Examples: " -5 " gives -5, "0" the default, and "ab" 97 * 31 + 98 = 3105.
int64_t seedFromText(std::string_view text, int64_t defaultSeed) {
    text = trimBlanks(text);
    if (text.empty()) return defaultSeed;
    constexpr uint64_t kMagnitudeMax = uint64_t{1} << 63; // the magnitude of the lowest int64
    if (const auto number = parseDecimal(text, kMagnitudeMax)) {
        // A magnitude of 2^63 fits an int64 only with a minus; without one the text is hashed like
        // a word.
        if (number->negative || number->magnitude < kMagnitudeMax) {
            // Negating in unsigned arithmetic avoids overflow for the lowest int64, whose
            // magnitude has no positive int64.
            const uint64_t bits = number->negative ? 0 - number->magnitude : number->magnitude;
            const auto value = static_cast<int64_t>(bits);
            return value != 0 ? value : defaultSeed;
        }
    }
    uint32_t h = 0;
    // The cast keeps bytes above 127 positive on platforms where char is signed, so the same text
    // gives the same seed everywhere.
    for (char c : text) h = h * 31 + static_cast<uint8_t>(c);
    return static_cast<int32_t>(h);
}

// With "Base" and "Base-" present the result is "Base--". The bare name and up to 64 dashes are
// tried. A lookup failing for a reason other than ENOENT counts as taken.
Result<std::string> freeWorldFolderName(int savesFd, std::string_view displayName) {
    std::string name = worldFolderName(displayName);
    for (int i = 0; i <= kMaxFolderSuffixes; ++i) {
        struct stat st {};
        // Any entry of the name, a file or a link included, takes it.
        if (fstatat(savesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return name;
        name += '-';
    }
    return std::unexpected(Error::NoSpaceLeft);
}

// Having no '/' among the allowed characters keeps the name a single entry directly inside the
// saves folder.
bool deletableFolderName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
               c == '.' || c == '_';
    });
}

// The name is checked before anything is touched, whatever the caller did. deleteSelectedWorld
// checks it too, to show its own message and skip the rescan.
Result<void> removeWorldFolder(int savesFd, std::string_view name, bool& removedAny) {
    if (!deletableFolderName(name)) return std::unexpected(Error::BadPathName);
    return removeEntry(savesFd, std::string(name).c_str(), removedAny);
}

} // namespace quarrow
