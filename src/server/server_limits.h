// Named limits of the dedicated server. A server's peers are anyone on the
// network, so everything a peer can make us hold or wait for is bounded here.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace quarrow {

inline constexpr uint16_t kDefaultPort = 25565;
inline constexpr int kListenBacklog = 128;

inline constexpr int kTicksPerSecond = 20;
inline constexpr int kMaxTicksPerPass = 10;     // a stall drops ticks instead of running a burst
inline constexpr uint64_t kAutosaveTicks = 900; // 45 seconds of play at most are at risk

inline constexpr size_t kReadBufferBytes = 64u << 10;
// Packets a client may send are a few hundred bytes at most; a partial packet
// that fills the whole read buffer is an attack, not a slow sender.
inline constexpr size_t kMaxPartialPacketBytes = kReadBufferBytes;
// All frames of one WebSocket message together. A control frame's limit
// is the standard's, with the frames in net/websocket.h.
inline constexpr size_t kMaxWebSocketMessageBytes = 4u << 20;
// The opening request's header block, line feeds included.
inline constexpr size_t kMaxHandshakeBytes = 8192;
inline constexpr size_t kWebSocketKeyBytes = 24;

// A tick takes every queued record, so a legitimate client never gets near
// this; a client that floods faster than the tick drains is dropped.
inline constexpr size_t kMaxReceivedPackets = 4096;
// A client that stops reading is dropped once this much waits for it: it
// must not pin server memory. Chunk streaming pauses far below it.
inline constexpr size_t kMaxUnsentOutputBytes = 16u << 20;

// From accept to the play state, whatever the client sends or does not send.
inline constexpr std::chrono::milliseconds kLoginTimeout{30'000};
// Connections not logged in yet, from accept to the play state; past either
// count a new socket is closed at accept. Each holds a descriptor and a
// record until it logs in or its deadline passes (and two threads once it
// has spoken), so the total stays far below the 1024 descriptors a process
// commonly gets, leaving room for the players and the world's files.
inline constexpr size_t kMaxPendingLogins = 512;
// From one address, so that one host alone cannot take them all. Many
// logins at once from one address are honest too: players behind one
// router, or the load tests' 100 clients from loopback logging in together
// while the world round them is made; so this stays far above 100.
inline constexpr size_t kMaxPendingLoginsPerAddress = kMaxPendingLogins / 2;
// A connection gets its reader and writer threads only once it has sent a
// whole first request (a packet, or a WebSocket request's header block), so
// a socket that says nothing costs no thread. The accept thread reads at
// most this much before: a peer that has sent it has spoken, and the
// reader's own limits take over.
inline constexpr size_t kMaxFirstRequestBytes = kMaxHandshakeBytes;
// After the last packet of a closing connection has gone out and the sending
// side is shut, what still arrives is read and discarded this long, so the
// kernel does not answer unread data with a reset that would destroy the
// kick message on its way.
inline constexpr std::chrono::milliseconds kCloseLinger{2'000};
// The linger starts only once the writer is done: until then it has this
// long from the drop to send what was queued and the close frame, far more
// than a loaded server needs for a peer that reads. A peer that reads
// nothing then has its socket shut both ways, so it holds the connection's
// threads and output no longer.
inline constexpr std::chrono::milliseconds kCloseSendLimit{10'000};
// A failed accept (out of descriptors, say) is retried after this pause.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

// Chunk streaming: 17 by 17 chunks around each player, a few a tick, and
// none while a client has not taken what was sent.
inline constexpr int32_t kStreamRadius = 8;
inline constexpr int kNewChunksPerTick = 8; // per connection: a new player has the whole square in 37 ticks
inline constexpr size_t kStreamPauseBytes = 4u << 20;
// Chunk work off the tick thread. A tick spends at most about this long
// making chunks for the streaming (loading, generating what the terrain
// pool has not, populating, lighting): a fifth of its 50 ms, enough for the
// land that two dozen players walk into, and the rest of the tick keeps its
// pace however many chunks are due. At least one step runs every tick;
// outside it, only the chunk a client holding none stands in is made.
inline constexpr std::chrono::microseconds kChunkWorkBudget{10'000};
// The terrain pool is asked for the chunks of a square this wide round each
// player as if it were streamed: those the streaming will make present and
// two rings more, so that a player walking on finds the next chunks made.
inline constexpr int32_t kTerrainAheadRadius = kStreamRadius + 2;
// Threads of each chunk pool: more only crowd the processor the tick runs on.
inline constexpr size_t kMaxChunkWorkers = 8;
// Compressed chunk packets kept for the clients still to be sent them, per
// dimension, oldest first out. A packet is about 20 KiB, so this holds the
// squares of a dozen players far apart (every player near them shares
// theirs); players spread wider have a chunk compressed again when it
// comes round, instead of the server's memory growing with the players.
inline constexpr size_t kMaxKeptChunkPacketBytes = 64u << 20;
// Packets being compressed at once: each holds a copy of its chunk's 80
// KiB of cells until it is done, so at most 40 MiB.
inline constexpr size_t kMaxChunkPacketRequests = 512;
// Chunks whose packets a client's streaming asks for past the last it sent
// or the first it waits for, so that they are made before the next ticks.
inline constexpr int kChunkPacketsAhead = 2 * kNewChunksPerTick;
// A client's chunks farther than this (in chunks, either axis) from its
// player are dropped from its set and from the client; the margin keeps a
// player who walks to and fro across a chunk border from reloading chunks.
inline constexpr int32_t kForgetRadius = kStreamRadius + 2;
// Loaded chunks this near a player stay: the farthest a client may still
// hold, and the two rings its chunks need to be populated.
inline constexpr int32_t kKeepChunkRadius = kForgetRadius + 2;
// Every so many ticks the chunks no player has been near for a while are
// saved and unloaded, a bounded number at a time so a sweep stays short.
inline constexpr uint64_t kUnloadSweepTicks = 20;
inline constexpr uint64_t kUnloadAfterTicks = 600; // 30 seconds without a player near
inline constexpr size_t kMaxUnloadsPerSweep = 64;

// Reach and hearing on the server.
inline constexpr double kBlockReachSquared = 36;               // 6 blocks from the feet to a block's centre
inline constexpr double kEventRangeSquared = 4096;             // world events and break effects: closer than 64 blocks
inline constexpr double kBlockActionRange = 64.00000381469727; // the double 64 + 2^-18, inclusive

// Movement a client reports. The longest honest step in one packet is a
// few blocks (a fall, a minecart); a longer one is a cheat or a fault, and
// it would make streaming generate chunks wherever the client asks.
inline constexpr double kMaxMoveDistance = 100;
// Far from where an angle's conversion to a byte leaves the int range,
// and far beyond what turning the mouse for hours adds up to.
inline constexpr float kMaxAbsYaw = 3.6e6f;
inline constexpr float kMaxAbsPitch = 90;

inline constexpr size_t kMaxNameBytes = 16;

// One chunk worker for each core but the tick's, at most kMaxChunkWorkers.
inline size_t defaultChunkWorkers() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, kMaxChunkWorkers + 1) - 1;
}

} // namespace quarrow
