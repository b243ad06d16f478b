// Chat between players, logged as it is relayed, the lines that announce
// who joins and who leaves, and the one command the server runs itself:
// the weather. A line reaches the others only as printable ASCII of at most
// 100 bytes behind a name of at most 16, so it always fits the chat packet.
#include "core/log.h"
#include "core/player/command_args.h"
#include "core/player/command_reply.h"
#include "server/connection.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

constexpr size_t kMaxChatTextBytes = 100;
constexpr std::string_view kChatTooLong = "Chat message too long";
constexpr std::string_view kIllegalCharacters = "Illegal characters in chat";
constexpr std::string_view kYellow = "\xC2\xA7"
                                     "e"; // the section sign and the colour code

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Printable ASCII but the backquote, which the client's font lacks.
bool printableChat(std::string_view text) {
    for (unsigned char ch : text) {
        if (ch < 32 || ch > 126 || ch == '`') return false;
    }
    return true;
}

void sendToPlaying(ServerState& state, const std::string& line, const Connection* skip = nullptr) {
    for (auto& other : state.connections) {
        // A receiver whose packet cannot be queued is ended by sendPacket; the others still get theirs.
        if (other->loginState == LoginState::Play && other.get() != skip) (void)sendPacket(*other, ChatPacket{line});
    }
}

} // namespace

std::string joinLeaveText(std::string_view name, bool joined) {
    std::string text(kYellow);
    text += name;
    text += joined ? " joined the game." : " left the game.";
    return text;
}

Result<void> runServerCommand(Connection& c, ServerWorld& w, std::string_view afterSlash) {
    const ParsedCommand parsed = parseChatCommand(afterSlash);
    const auto* weather = std::get_if<cmd::Weather>(&parsed);
    if (weather == nullptr) return kOk; // every other command, and every error, goes unanswered
    if (w.dimension != Dimension::Overworld) return sendPacket(c, ChatPacket{std::string(kNoSkyReply)});
    World& world = w.world;
    world.raining = weather->kind != WeatherKind::Clear;
    world.thundering = weather->kind == WeatherKind::Thunder;
    world.rainTimer = world.thunderTimer = weather->duration.value_or(0);
    return sendPacket(c, ChatPacket{std::string(weatherSetReply(weatherWord(weather->kind)).assembled())});
}

Result<void> acceptChat(Connection& c, ServerWorld& world, std::string_view text) {
    if (text.size() > kMaxChatTextBytes) return kickConnection(c, kChatTooLong);
    text = trimSpaces(text);
    if (text.empty()) return kOk;
    if (!printableChat(text)) return kickConnection(c, kIllegalCharacters);
    if (text.front() == '/') return runServerCommand(c, world, text.substr(1));
    c.pendingChat = "<" + c.name + "> " + std::string(text);
    return kOk;
}

void relayPendingChat(ServerState& state, Connection& c) {
    const std::string line = std::move(*c.pendingChat);
    c.pendingChat.reset();
    logInfo(line);
    sendToPlaying(state, line);
}

void broadcastJoinLeave(ServerState& state, std::string_view name, bool joined, const Connection* skip) {
    sendToPlaying(state, joinLeaveText(name, joined), skip);
}

} // namespace quarrow
