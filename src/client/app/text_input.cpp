/*
 * Sends typed or pasted bytes to the one place that is being edited and filters them by that
 * place's rule. routeTextInput picks the destination from the sign editor, the menu state and the
 * chat, in that order, and textInputRoom makes the same choice to report the space left, so a
 * change to one must be made in the other. The append helpers skip refused bytes and stop when the
 * field is full.
 */
#include "client/app/text_input.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/app/input_events.h"
#include "client/gui/sign_editor_screen.h"
#include "core/blocks/tile_entity.h"

namespace quarrow {

namespace {

// Each byte of a multi-byte UTF-8 character is 128 or more, so such a character vanishes whole
// rather than leaving a fragment.
bool printable(uint8_t b) { return b >= 32 && b <= 126; }

// The inner minimum keeps the unsigned subtraction from wrapping: a limit of 8 with a length of 10
// gives 0, not a huge number.
size_t fieldRoom(const TextField& f) { return f.limit() - std::min<size_t>(f.limit(), size_t(f.length)); }

void appendToSign(SignTile& sign, size_t line, std::string_view bytes) {
    uint8_t& length = sign.lineLengths[line];
    for (char c : bytes) {
        if (length >= kSignLineBytes) return;
        // A refused byte takes no room, so "a`b" is stored as "ab". The length is a reference into
        // the sign, which is therefore updated at once.
        if (signOrChatAccepts(static_cast<uint8_t>(c))) sign.lines[line][length++] = static_cast<uint8_t>(c);
    }
}

} // namespace

bool signOrChatAccepts(uint8_t b) { return printable(b) && b != '`'; }
bool nameRuleAccepts(uint8_t b) { return printable(b) && b != '"' && b != '/' && b != ':' && b != '\\'; }
bool freeRuleAccepts(uint8_t b) { return printable(b) && b != '`'; }

void appendToTextField(TextField& field, std::string_view bytes) {
    const size_t limit = field.limit();
    for (char c : bytes) {
        if (field.length >= limit) return;
        const auto b = static_cast<uint8_t>(c);
        if (field.longMode ? freeRuleAccepts(b) : nameRuleAccepts(b)) field.text[size_t(field.length++)] = c;
    }
}

void updateFolderPreview(CreateWorldForm& form) {
    const std::string folder = worldFolderName(form.name.view());
    // worldFolderName may return more than the preview holds; the stored length is cut first, and
    // the copy then stays inside the array.
    form.previewLength = std::min(folder.size(), kFolderPreviewBytes);
    std::copy_n(folder.data(), size_t(form.previewLength), form.preview.data());
}

void routeTextInput(AppState& app, std::string_view bytes) {
    // An open editor claims the text even when its sign is gone. The bytes are then dropped and do
    // not fall through to the chat.
    if (app.actions.signEditor) {
        if (SignTile* sign = findEditedSign(app); sign != nullptr && !bytes.empty())
            appendToSign(*sign, size_t(app.actions.signEditor->line), bytes);
        return;
    }
    switch (app.menuState) {
    case MenuState::CreateWorld: {
        CreateWorldForm& form = app.createWorld;
        if (form.name.focused) appendToTextField(form.name, bytes);
        if (form.seed.focused) appendToTextField(form.seed, bytes);
        updateFolderPreview(form);
        return;
    }
    case MenuState::Multiplayer: appendToTextField(app.serverAddress, bytes); return;
    case MenuState::Title:
    case MenuState::SelectWorld:
    case MenuState::TexturePacks:
    case MenuState::DeleteWorld:
    case MenuState::Loading:
    // These states have no field of their own here, so control leaves the switch for the chat test
    // below.
    case MenuState::InGame: break;
    }
    if (app.chatInput.open) appendChatText(app.chatInput, bytes);
}

size_t textInputRoom(AppState& app) {
    if (app.actions.signEditor) {
        const SignTile* sign = findEditedSign(app);
        if (sign == nullptr) return 0;
        return size_t(kSignLineBytes -
                      std::min<int>(kSignLineBytes, sign->lineLengths[size_t(app.actions.signEditor->line)]));
    }
    switch (app.menuState) {
    case MenuState::CreateWorld: {
        const CreateWorldForm& form = app.createWorld;
        // An unfocused field counts as 0, so with neither focused there is no room. The result is
        // an upper bound, since refused bytes are only dropped on appending.
        return std::max(form.name.focused ? fieldRoom(form.name) : 0, form.seed.focused ? fieldRoom(form.seed) : 0);
    }
    case MenuState::Multiplayer: return fieldRoom(app.serverAddress);
    case MenuState::Title:
    case MenuState::SelectWorld:
    case MenuState::TexturePacks:
    case MenuState::DeleteWorld:
    case MenuState::Loading:
    case MenuState::InGame: break;
    }
    return app.chatInput.open ? kChatLineBytes - size_t(app.chatInput.lengths[0]) : 0;
}

SignTile* findEditedSign(AppState& app) {
    if (!app.actions.signEditor) return nullptr;
    return findSignAt(app.world, app.actions.signEditor->pos);
}

bool signDoneButtonHit(float mouseX, float mouseY, const GuiScale& scale) {
    const Button done = signDoneButton(scale);
    // The button is laid out in GUI units, so the pointer is converted with the same scale before
    // the two are compared.
    return insideRect(mouseGuiPoint(mouseX, mouseY, scale), done.x, done.y, done.width, kButtonHeight);
}

Result<void> signEditDone(AppState& app) {
    // Only the editor's own state goes; the sign stays in the world with what was typed.
    app.actions.signEditor.reset();
    app.input->stopTextInput(app.window);
    return updateMouseCapture(app);
}

} // namespace quarrow
