// The slash commands run from the chat line: the line is parsed into one
// command with its arguments, then the command acts on the client's own
// world, player and statistics and answers with chat lines. Only the
// weather command, while connected, goes to the server instead.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "core/error.h"
#include "core/player/chat.h"
#include "core/player/command_args.h"

namespace quarrow {

struct AchievementToast;
struct PlayerActions;

inline constexpr size_t kHelpLineCount = 14;
extern const std::array<std::string_view, kHelpLineCount> kHelpLines;

inline constexpr std::string_view kUnknownCommandReply = "Unknown command. Type /help for a list.";
inline constexpr std::string_view kKillReply = "Ouch. That look like it hurt.";

// What the commands reach beyond the world and the player.
struct ChatCommandContext {
    PlayerActions& actions; // world, player, digging, free camera, cursor stack and statistics
    ChatHistory& history;
    const GlyphWidths& widths;
    AchievementToast& toast;
    double nowMs = 0; // the platform's millisecond count, for the toast
    ChatConnection connection = ChatConnection::None;
    // The weather command's line, as a chat message to the server while playing.
    std::function<Result<void>(std::string_view line)> sendChat = {};
    // Puts the seed's digits on the platform clipboard; SdlError when it refuses.
    std::function<Result<void>(std::string_view digits)> copyToClipboard = {};
};

// Runs the trimmed chat line when it begins with "/". A failure ends the
// command with what it already did left done and no reply shown.
Result<void> runChatCommand(ChatCommandContext& context, std::string_view text);

// The parsed command's effect and reply.
Result<void> executeChatCommand(ChatCommandContext& context, const ParsedCommand& command, std::string_view text);

} // namespace quarrow
