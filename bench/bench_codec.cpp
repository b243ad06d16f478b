// Packet encode and decode throughput over what a server sends a player in
// play: chunk regions, movement, entity spawns and metadata, chat. Figures
// are bytes per second and packets per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "net/packet_codec.h"

using namespace quarrow;

namespace {

// Builds a list of packet records for one traffic mix, encodes it into a single back-to-back byte
// stream, and measures how fast that stream is written and read back. Both benchmarks get their
// records from the same seeded builders, so for a given mix they work on the same packets.
// Building the records and the first encoding happen before the timed loops. The enumerator values
// double as benchmark arguments and are cast back from state.range(0).
enum class Mix : int { Mixed = 0, Chunks, Movement, Entities, Chat };

std::vector<PacketRecord> chunkPackets(GameRandom& random, int count) {
    std::vector<PacketRecord> out;
    for (int i = 0; i < count; ++i) {
        // Block coordinates here, chunk coordinates in the PreChunkPacket below: i = 3 gives 48
        // and -48 here, 3 and -3 there.
        MapChunkPacket chunk{i * 16, 0, -i * 16, 16, 128, 16, {}};
        // Compressed chunk data is close to random bytes; about 10 KB a column.
        chunk.data.resize(8000 + static_cast<size_t>(random.nextInt(4000)));
        for (uint8_t& b : chunk.data) b = static_cast<uint8_t>(random.nextInt(256));
        out.push_back(std::move(chunk));
        out.push_back(PreChunkPacket{i, -i, true});
    }
    return out;
}

std::vector<PacketRecord> movementPackets(GameRandom& random, int count) {
    std::vector<PacketRecord> out;
    for (int i = 0; i < count; ++i) {
        int8_t d = static_cast<int8_t>(random.nextInt(64) - 32);
        // The kinds take equal turns: 2000 packets hold 400 of each, 800 hold 160.
        switch (i % 5) {
        case 0: out.push_back(EntityMoveLookPacket{i, d, 0, d, d, 0}); break;
        case 1: out.push_back(EntityMovePacket{i, d, d, 0}); break;
        case 2: out.push_back(EntityTeleportPacket{i, i * 32, 2048, -i * 32, d, 0}); break;
        case 3: out.push_back(EntityVelocityPacket{i, 100, -400, d}); break;
        case 4: out.push_back(PlayerPositionLookPacket{i + 0.5, 65.62, 64.0, -i - 0.5, 90.0f, 12.5f, false}); break;
        }
    }
    return out;
}

std::vector<PacketRecord> entityPackets(int count) {
    std::vector<PacketRecord> out;
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        // The int8_t braces fix the type of each metadata value; a bare literal would be an int.
        case 0: out.push_back(SpawnMobPacket{i, 90, i * 32, 2048, 0, 0, 0, {{0, int8_t{0}}, {16, int8_t{1}}}}); break;
        case 1:
            out.push_back(EntityMetadataPacket{i, {{0, int8_t{2}}, {16, int8_t{-1}}, {17, std::string("Steve")}}});
            break;
        case 2: out.push_back(SpawnPlayerPacket{i, "Player" + std::to_string(i), 0, 2048, 0, 0, 0, 276}); break;
        case 3: out.push_back(SpawnItemPacket{i, 264, 1, 0, 32, 2048, 32, 0, 10, 0}); break;
        }
    }
    return out;
}

std::vector<PacketRecord> chatPackets(int count) {
    std::vector<PacketRecord> out;
    for (int i = 0; i < count; ++i) {
        // Two of three messages are plain ASCII; multiples of three take the UTF-8 text. That
        // literal is split after \xA7 because a hex escape swallows every hex digit that follows,
        // and the "e" of "eWelcome" is one.
        std::string text = i % 3 ? "<Player" + std::to_string(i) + "> anyone seen the way back to spawn? it is night"
                                 : "\xC2\xA7"
                                   "eWelcome, caf\xC3\xA9 regulars \xE2\x80\x94 the server restarts in 5 minutes";
        out.push_back(ChatPacket{text});
    }
    return out;
}

std::vector<PacketRecord> corpus(Mix mix) {
    GameRandom random(1234);
    switch (mix) {
    case Mix::Chunks: return chunkPackets(random, 16);
    case Mix::Movement: return movementPackets(random, 2000);
    case Mix::Entities: return entityPackets(1000);
    case Mix::Chat: return chatPackets(1000);
    // Adds up to 8 + 800 + 60 + 20 = 888 records, grouped by kind rather than interleaved.
    case Mix::Mixed: {
        // One second of play near a busy spawn: a few new columns, many moves.
        std::vector<PacketRecord> all = chunkPackets(random, 4);
        for (auto& p : movementPackets(random, 800)) all.push_back(std::move(p));
        for (auto& p : entityPackets(60)) all.push_back(std::move(p));
        for (auto& p : chatPackets(20)) all.push_back(std::move(p));
        return all;
    }
    }
    // Reached only for a value outside the enumerators.
    return {};
}

std::vector<uint8_t> encodeAll(const std::vector<PacketRecord>& records) {
    std::vector<uint8_t> out;
    ByteWriter writer(out);
    for (const PacketRecord& r : records) {
        // Failures surface here, ahead of the timing, since the loop in BM_Encode does not look at
        // its results.
        QUARROW_CHECK(encodePacket(writer, r).has_value(), "every packet of the corpus encodes");
    }
    return out;
}

void BM_Encode(benchmark::State& state) {
    std::vector<PacketRecord> records = corpus(static_cast<Mix>(state.range(0)));
    // This untimed pass supplies the byte count and grows the buffer before the loop starts.
    std::vector<uint8_t> out = encodeAll(records);
    const size_t bytes = out.size();
    for (auto _ : state) {
        out.clear(); // keeps its capacity, as a connection's output list does
        ByteWriter writer(out);
        for (const PacketRecord& r : records) benchmark::DoNotOptimize(encodePacket(writer, r));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
}

void BM_Decode(benchmark::State& state) {
    std::vector<PacketRecord> records = corpus(static_cast<Mix>(state.range(0)));
    const std::vector<uint8_t> bytes = encodeAll(records);
    for (auto _ : state) {
        // A view into bytes, reset to the whole stream on each iteration.
        std::span<const uint8_t> rest(bytes);
        while (!rest.empty()) {
            auto packet = decodeReceivedPacket(rest, PacketReceiver::Client);
            QUARROW_CHECK(packet.has_value(), "every packet of the corpus decodes");
            // Nothing separates the packets, so the decoder's own byteCount finds the next one. It
            // must be above zero, or the loop would never end.
            rest = rest.subspan(packet->byteCount);
            benchmark::DoNotOptimize(packet);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
}

void mixes(benchmark::internal::Benchmark* b) {
    b->ArgName("mix");
    // Registers one run per mix.
    for (Mix m : {Mix::Mixed, Mix::Chunks, Mix::Movement, Mix::Entities, Mix::Chat}) b->Arg(static_cast<int>(m));
}

} // namespace

// mix: 0 mixed, 1 chunks, 2 movement, 3 entities, 4 chat.
BENCHMARK(BM_Encode)->Apply(mixes);
BENCHMARK(BM_Decode)->Apply(mixes);
