// Key presses, releases, typed text and pastes, in any order, through the
// event handler on any screen: no field ever holds more than its limit or a
// byte it refuses, and the screen state stays within its ranges.
//
// Input: a screen byte (the menu state), a byte of open screens, a byte of
// field modes, then events: 0 key down (key byte, modifier byte), 1 key up
// (key byte), 2 typed text (length byte, bytes), 3 a paste (two length
// bytes, the clipboard's bytes) taken with Ctrl+V.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "client/app/app_state.h"
#include "client/app/client_files.h"
#include "client/app/input_events.h"
#include "client/app/text_input.h"
#include "core/blocks/tile_entity.h"

namespace {

using namespace quarrow;

class QuietInput final : public InputPlatform {
public:
    bool setRelativeMouseMode(SDL_Window*, bool) override { return true; }
    void startTextInput(SDL_Window*) override {}
    void stopTextInput(SDL_Window*) override {}
    std::string clipboardText(size_t maxBytes) override {
        if (maxBytes == 0 || maxBytes > kTextFieldBytes) std::abort(); // no field has more room
        return clipboard.substr(0, maxBytes);
    }
    bool setClipboardText(std::string_view text) override {
        clipboard = std::string(text);
        return true;
    }
    std::string clipboard;
};

// The keys the handler names, the default bindings and a few others. F11
// is left out: without a window each press would only log the refusal.
constexpr uint32_t kKeys[] = {0,      kKeyEscape, kKeyBackspace, kKeyTab,    kKeyEnter,  kKeyKeypadEnter,
                              kKeyUp, kKeyDown,   kKeyF1,        kKeyF2,     kKeyF3,     kKeyF5,
                              kKeyV,  '1',        '5',           '9',        'w',        'a',
                              's',    'd',        ' ',           1073742049, 'q',        'e',
                              't',    'f',        'x',           '/',        0x40000050, 0x4000004F};

// A base folder of its own, so that saved options go somewhere quietly.
int baseFolder() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quarrow-fuzz-input-" + std::to_string(::getpid()));
    static FileHandle folder = [] {
        auto made = createFolderPath(path);
        if (!made) std::abort();
        std::atexit([] { std::filesystem::remove_all(path); });
        return std::move(*made);
    }();
    return folder.get();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view bytes(size_t n) {
        n = std::min(n, size_ - std::min(at_, size_));
        const std::string_view out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void openScreens(AppState& app, uint8_t menu, uint8_t screens, uint8_t modes) {
    app.menuState = static_cast<MenuState>(menu % 8);
    OverlayFlags& o = app.overlays;
    o.optionsOpen = o.controlsOpen = (screens & 1) != 0;
    o.keyCaptureActive = (screens & 2) != 0;
    app.keyCaptureIndex = uint8_t(modes % kKeyBindingCount);
    o.videoSettingsOpen = (screens & 4) != 0;
    o.paused = (screens & 8) != 0;
    if (screens & 16) {
        signAt(app.world, {0, 64, 0});
        app.actions.signEditor = SignEditor{{0, 64, 0}, 0, 0};
    }
    app.chatInput.open = (screens & 32) != 0;
    app.actions.inventoryOpen = (screens & 64) != 0;
    o.gameOver = (screens & 128) != 0;
    app.createWorld.name.focused = (modes & 16) != 0;
    app.createWorld.seed.focused = (modes & 32) != 0;
    app.createWorld.name.longMode = app.serverAddress.longMode = (modes & 64) != 0;
    app.createWorld.renaming = (modes & 128) != 0;
}

AppEvent key(EventTag tag, uint8_t which, uint8_t modifiers) {
    KeyboardEvent k;
    const uint32_t code = kKeys[which % std::size(kKeys)];
    if (code != 0) k.key = code;
    k.down = tag == EventTag::KeyDown;
    k.repeat = (modifiers & 1) != 0;
    k.modifiers.leftCtrl = (modifiers & 2) != 0;
    k.modifiers.rightCtrl = (modifiers & 4) != 0;
    return {.tag = tag, .timestampNs = 0, .data = k};
}

bool fieldSound(const TextField& f, size_t limit, bool (*accepts)(uint8_t)) {
    if (f.length > limit) return false;
    return std::all_of(f.text.begin(), f.text.begin() + ptrdiff_t(f.length),
                       [&](char c) { return accepts(static_cast<uint8_t>(c)); });
}
bool noBackquote(uint8_t b) { return signOrChatAccepts(b); }

void checkState(AppState& app) {
    for (const TextField* f : {&app.serverAddress, &app.createWorld.name, &app.createWorld.seed})
        if (!fieldSound(*f, f->limit(), f->longMode ? freeRuleAccepts : nameRuleAccepts)) std::abort();
    if (app.createWorld.previewLength > kFolderPreviewBytes) std::abort();
    const ChatInput& chat = app.chatInput;
    if (chat.lengths[0] > kChatLineBytes) std::abort();
    if (!std::all_of(chat.text().begin(), chat.text().end(), [](char c) { return noBackquote(uint8_t(c)); }))
        std::abort();
    if (chat.sentCount > kSentChatLines || chat.recallCursor > chat.sentCount) std::abort();
    if (const SignTile* sign = findSignAt(app.world, {0, 64, 0})) {
        for (size_t line = 0; line < kSignLines; ++line) {
            if (sign->lineLengths[line] > kSignLineBytes) std::abort();
            for (size_t i = 0; i < sign->lineLengths[line]; ++i)
                if (!noBackquote(sign->lines[line][i])) std::abort();
        }
    }
    if (app.actions.signEditor && (app.actions.signEditor->line < 0 || app.actions.signEditor->line > 3)) std::abort();
    if (app.keyCaptureIndex >= kKeyBindingCount || app.player->selectedSlot > 8) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietInput input;
    auto owned = std::make_unique<AppState>();
    AppState& app = *owned;
    app.input = &input;
    app.baseDir = FileHandle(::dup(baseFolder()));
    Reader in(data, size);
    const uint8_t menu = in.byte(), screens = in.byte(), modes = in.byte();
    openScreens(app, menu, screens, modes);
    while (!in.done()) {
        AppEvent event;
        switch (in.byte() % 4) {
        case 0: {
            const uint8_t which = in.byte();
            event = key(EventTag::KeyDown, which, in.byte());
            break;
        }
        case 1: event = key(EventTag::KeyUp, in.byte(), 0); break;
        case 2:
            event = {.tag = EventTag::TextInput, .timestampNs = 0, .data = TextInputEvent{{}, in.bytes(in.byte())}};
            break;
        default: {
            const size_t length = size_t(in.byte()) << 8 | in.byte();
            input.clipboard = std::string(in.bytes(length));
            KeyboardEvent paste;
            paste.key = kKeyV;
            paste.down = true;
            paste.modifiers.leftCtrl = true;
            event = {.tag = EventTag::KeyDown, .timestampNs = 0, .data = paste};
            break;
        }
        }
        const auto r = handleAppEvent(app, event);
        checkState(app);
        if (!r || *r == EventResult::Quit) break; // an error ends the program; so does quitting
    }
    return 0;
}
