// Named limits of the dedicated server. A server's peers are anyone on the
// network, so everything a peer can make us hold or wait for is bounded here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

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
// All frames of one WebSocket message together.
inline constexpr size_t kMaxWebSocketMessageBytes = 4u << 20;
// RFC 6455 section 5.5: control frames carry at most 125 bytes.
inline constexpr size_t kMaxControlPayloadBytes = 125;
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
// After the last packet of a closing connection has gone out and the sending
// side is shut, what still arrives is read and discarded this long, so the
// kernel does not answer unread data with a reset that would destroy the
// kick message on its way.
inline constexpr std::chrono::milliseconds kCloseLinger{2'000};
// A failed accept (out of descriptors, say) is retried after this pause.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

inline constexpr size_t kMaxNameBytes = 16;
// Text after the two code bytes of a close frame: 125 - 2.
inline constexpr size_t kMaxCloseReasonBytes = kMaxControlPayloadBytes - 2;

} // namespace quarrow
