// The login state machine: handshake, then login with protocol version 14,
// then play with the new player's first packets.
#include <memory>
#include <new>

#include "core/gen/terrain_generator.h"
#include "net/protocol_limits.h"
#include "server/connection.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

constexpr std::string_view kProtocolError = "Protocol error";
constexpr std::string_view kOutdatedServer = "Outdated server!";
constexpr std::string_view kOutdatedClient = "Outdated client!";
constexpr std::string_view kBadName = "Invalid name: 1 to 16 bytes, no control characters";

// Decodes one UTF-8 character; false for a malformed one.
bool nextCodePoint(std::string_view text, size_t& i, uint32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte (0x80 to 0xBF) or a lead from 0xF8 up matches no pattern, gets 0 and is
    // refused below, as is a character cut off by the end of the text.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask strips the length bits from the lead. For two bytes 0x7F >> 2 is 0x1F, so 0xC3
    // leaves 3, and a following 0xA9 makes 3 << 6 | 0x29, which is 0xE9.
    cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        cp = cp << 6 | (next & 0x3F);
    }
    // The smallest value each length may carry, indexed by length, so that a character has one
    // spelling. The overlong pair 0xC0 0x8A decodes to 0x0A, below 0x80, and is refused, as are
    // surrogates and values past 0x10FFFF.
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
    return true;
}

Result<std::shared_ptr<PlayerEntity>> createPlayer(Connection& c, World& world) {
    std::shared_ptr<PlayerEntity> player;
    try {
        player = std::make_shared<PlayerEntity>();
        player->name.assign(c.name);
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error::OutOfMemory);
    }
    player->base.pos = {world.spawnX + 0.5, static_cast<double>(world.spawnY), world.spawnZ + 0.5};
    player->base.prevPos = player->base.pos;
    registerPlayer(world, player);
    return player;
}

Result<void> sendFirstPackets(Connection& c, ServerWorld& w) {
    World& world = w.world;
    const PlayerEntity& p = *c.player;
    // A world without a generator reports seed 0.
    const auto seed = world.generator ? static_cast<int64_t>(world.generator->seed) : 0;
    if (auto r =
            sendPacket(c, LoginPacket{static_cast<int32_t>(p.base.entityId), "", seed, dimensionCode(c.dimension)});
        !r)
        return r;
    if (auto r = sendPacket(c, SpawnPositionPacket{world.spawnX, world.spawnY, world.spawnZ}); !r) return r;
    // From the server the second field is the stance (eye height) and the third the feet.
    const Vec3 at = p.base.pos;
    PlayerPositionLookPacket look{at.x, at.y + kPlayerEyeHeight, at.y, at.z, p.yaw, p.pitch, false};
    if (auto r = sendPacket(c, look); !r) return r;
    if (auto r = sendPacket(c, TimeUpdatePacket{world.time}); !r) return r;
    return sendWindowItems(c, world);
}

Result<void> enterPlay(Connection& c, ServerWorld& w) {
    auto player = createPlayer(c, w.world);
    if (!player) return std::unexpected(player.error()); // the connection stays in login
    c.player = std::move(*player);
    // Starts level with the spawn position, so the first tick sees no height change from joining
    // and counts no fall.
    c.lastPlayerY = c.player->base.pos.y;
    c.loginState = LoginState::Play;
    c.logName = c.name;
    // A failed send ends the connection; its drop takes the player out again.
    return sendFirstPackets(c, w);
}

} // namespace

bool acceptableName(std::string_view name) {
    // The limit counts bytes, not characters: a two-byte letter uses up two of them.
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (size_t i = 0; i < name.size();) {
        uint32_t cp = 0;
        if (!nextCodePoint(name, i, cp)) return false;
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false; // C0, DEL and C1 controls
    }
    return true;
}

Result<void> kickConnection(Connection& c, std::string_view reason) {
    // The reason goes out before the state closes; if this send fails, the state, the kicked flag
    // and the close frame stay as they were.
    if (auto r = sendPacket(c, DisconnectPacket{std::string(reason)}); !r) return r;
    c.loginState = LoginState::Closed;
    c.kicked = true;
    // A close frame set earlier keeps its own reason.
    if (!c.closeFrame) c.closeFrame = CloseFrame{kClosePolicy, std::string(reason)};
    return kOk;
}

Result<void> handleLoginPacket(ServerState&, Connection& c, ServerWorld& world, const PacketRecord& record) {
    if (c.loginState == LoginState::Handshake) {
        if (!std::holds_alternative<HandshakePacket>(record)) return kickConnection(c, kProtocolError);
        // From here the next packet is judged as a login, so a second handshake is answered with a
        // protocol error kick.
        c.loginState = LoginState::Login;
        return sendPacket(c, HandshakePacket{"-"}); // the name it carries is not used
    }
    const auto* login = std::get_if<LoginPacket>(&record);
    if (login == nullptr) return kickConnection(c, kProtocolError);
    // The versions must be equal. With 14 here, a client sending 15 is told the server is
    // outdated, and one sending 13 that the client is.
    if (login->protocolOrEntityId != kProtocolVersion) {
        return kickConnection(c, login->protocolOrEntityId > kProtocolVersion ? kOutdatedServer : kOutdatedClient);
    }
    if (!acceptableName(login->userName)) return kickConnection(c, kBadName);
    c.name = login->userName;
    return enterPlay(c, world);
}

} // namespace quarrow
