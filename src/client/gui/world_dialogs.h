// The three screens the world list leads to: the create and rename form
// (name field, seed field, the folder the name would get), the question
// before a world is deleted, and the loading screen with its bar while the
// spawn area is prepared. Their click handlers test the rectangles given
// here, the same the draws use.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "client/gui/text_field.h"
#include "client/gui/widgets.h"

namespace quarrow {

inline constexpr std::string_view kLoadingLevelText = "Loading level";
inline constexpr std::string_view kGeneratingLevelText = "Generating level";
inline constexpr std::string_view kLostForeverText = "This world will be lost forever! (A long time!)";

// The form's two buttons: "Create New World" or "Rename", then "Cancel".
std::array<Button, 2> createWorldButtons(const GuiScale& scale, const CreateWorldForm& form);
// The inner 200 x 20 boxes of the two fields; the seed field's only while creating.
bool onNameField(GuiPoint p, const GuiScale& scale);
bool onSeedField(GuiPoint p, const GuiScale& scale, const CreateWorldForm& form);
void drawCreateWorldScreen(const ScreenContext& context, const CreateWorldForm& form);

// "Delete", then "Cancel".
std::array<Button, 2> deleteWorldButtons(const GuiScale& scale);
// The warning under the question for the world's display name.
std::string_view deleteWarningLine(std::span<char, 96> buffer, std::string_view displayName);
void drawDeleteWorldScreen(const ScreenContext& context, std::string_view warning);

// done * 100 / total, 0 when nothing is to be done.
uint64_t loadingPercent(uint64_t done, uint64_t total);
// The title, "Building terrain" and, with showBar, a bar filled `percent` units.
void drawLoadingScreen(const ScreenContext& context, std::string_view title, uint64_t percent, bool showBar);

} // namespace quarrow
