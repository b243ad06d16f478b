// Typed text and pastes: one router decides from the current screen which
// field takes the bytes and which bytes that field accepts. Beside it the
// sign editor's logic: the sign being edited, its "Done" button and the end
// of the edit. Only printable ASCII (32 to 126) ever reaches a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/gui/text_field.h"
#include "core/error.h"
#include "core/gui_scale.h"
#include "core/records/tile_records.h"

namespace quarrow {

struct AppState;

// The byte rules. Signs and chat refuse the backquote; a short field (a
// world name) refuses what a folder name cannot hold; a long one only the
// backquote.
bool signOrChatAccepts(uint8_t b);
bool nameRuleAccepts(uint8_t b);
bool freeRuleAccepts(uint8_t b);

// The accepted bytes appended while the field has room by its mode.
void appendToTextField(TextField& field, std::string_view bytes);
// The folder name the typed world name gets, at most 64 bytes of it.
void updateFolderPreview(CreateWorldForm& form);

// Appends to the sign line being edited, the create-world form's focused
// fields, the server address or the open chat line, first match; otherwise
// the text is dropped. The create-world form's preview follows every call.
void routeTextInput(AppState& app, std::string_view bytes);
// How many bytes the field routeTextInput would fill can still take; a
// paste is cut to it before it is copied.
size_t textInputRoom(AppState& app);

// The sign at the editor's position; none when the editor is closed or no
// sign is there.
SignTile* findEditedSign(AppState& app);
// The pointer, in window pixels, is on the editor's "Done" button.
bool signDoneButtonHit(float mouseX, float mouseY, const GuiScale& scale);
// Closes the editor; the sign's lines are already edited in place.
Result<void> signEditDone(AppState& app);

} // namespace quarrow
