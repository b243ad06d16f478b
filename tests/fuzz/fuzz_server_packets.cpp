// What a server sends, through the client's decoder into the handler, on a
// small world with a local player: whatever the bytes, the client stays up
// and what it holds stays within its caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "client/app/server_packets.h"
#include "core/player/player.h"
#include "net/packet_codec.h"

using namespace quarrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World world;
    auto player = newClientPlayer();
    addPlayer(world, player);
    world.renderHook.blockChanged = [](BlockPos) -> Result<void> { return kOk; };
    RemoteGameState remote;
    remote.loginState = LoginState::Playing;
    std::span<const uint8_t> bytes(data, size);
    while (!bytes.empty()) {
        auto packet = decodeReceivedPacket(bytes, PacketReceiver::Client);
        if (!packet) break;
        bytes = bytes.subspan(packet->byteCount);
        if (!handleServerPacket(remote, world, player.get(), packet->record)) std::abort();
        if (world.chunks.size() > kMaxServerChunks || world.mapCache.size() > kMaxServerMaps ||
            world.entities.particles.size() > kMaxParticles) {
            std::abort();
        }
    }
    return 0;
}
