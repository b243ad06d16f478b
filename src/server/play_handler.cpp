// Packets of a playing client. Chat and the client's own disconnect are
// handled so far; movement, digging, placing and windows join this dispatch.
#include "server/server_tick.h"

namespace quarrow {

Result<void> handlePlayPacket(ServerState&, Connection& c, ServerWorld&, const PacketRecord& record) {
    if (const auto* chat = std::get_if<ChatPacket>(&record)) return acceptChat(c, chat->message);
    if (std::holds_alternative<DisconnectPacket>(record)) {
        c.loginState = LoginState::Closed; // a quit, not a kick: no reason goes back
        return kOk;
    }
    return kOk;
}

} // namespace quarrow
