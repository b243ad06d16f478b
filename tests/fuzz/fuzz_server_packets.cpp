// What a server sends, through the client's decoder into the handler, on a
// small world with a local player: whatever the bytes, the client stays up
// and what it holds, entities included, stays within its caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "client/app/net_entities.h"
#include "client/app/server_packets.h"
#include "core/player/player.h"
#include "core/registry/block_ids.h"
#include "net/packet_codec.h"

using namespace quarrow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World world;
    auto player = newClientPlayer();
    addPlayer(world, player);
    world.renderHook.blockChanged = [](BlockPos) -> Result<void> { return kOk; };
    // A chest pair and a chest minecart for the server's windows to open on.
    Chunk& chunk = getOrCreateChunk(world, 0, 0);
    chunk.setBlockId(blockIndex(4, 64, 4), block::kChest);
    chunk.setBlockId(blockIndex(5, 64, 4), block::kChest);
    MinecartEntity cart;
    cart.base.entityId = 1;
    cart.kind = MinecartKind::Chest;
    world.entities.minecarts.push_back(cart);
    RemoteGameState remote;
    remote.loginState = LoginState::Playing;
    remote.containers.emplace();
    remote.lastUsedBlock = {4, 64, 4};
    remote.lastUsedMinecartId = uint32_t(size % 2); // by the input's length: the chest or the cart
    std::span<const uint8_t> bytes(data, size);
    while (!bytes.empty()) {
        auto packet = decodeReceivedPacket(bytes, PacketReceiver::Client);
        if (!packet) break;
        bytes = bytes.subspan(packet->byteCount);
        if (!handleServerPacket(remote, world, player.get(), packet->record)) std::abort();
        if (world.chunks.size() > kMaxServerChunks || world.mapCache.size() > kMaxServerMaps ||
            world.entities.particles.size() > kMaxParticles || world.chestTiles.size() > 2 ||
            world.furnaceTiles.size() > 1 || world.dispenserTiles.size() > 1) {
            std::abort();
        }
        const EntityStore& e = world.entities;
        if (e.mobs.size() > kMaxServerMobs || e.items.size() > kMaxServerItems ||
            e.paintings.size() > kMaxServerPaintings || e.lightningBolts.size() > kMaxServerBolts ||
            remote.remotePlayers.size() > kMaxRemotePlayers) {
            std::abort();
        }
        for (size_t n : {e.arrows.size(), e.fireballs.size(), e.throwables.size(), e.fallingBlocks.size(),
                         e.primedTnt.size(), e.boats.size(), e.minecarts.size(), e.fishingHooks.size()}) {
            if (n > kMaxServerObjects) std::abort();
        }
    }
    return 0;
}
