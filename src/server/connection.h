// A connection's life: accepted and registered by the accept thread, which
// watches it until the peer has sent a whole first request; then read by
// its reader thread and written by its writer thread; dropped by the tick
// and reaped by the main thread once both threads have ended (or at once
// when it never got them).
//
// Closing is graceful: the writer sends what is queued (and, on a WebSocket,
// a close frame), then shuts the sending side; the reader reads and discards
// what still arrives until the peer closes. A peer that never closes has
// the socket shut both ways the linger time after the writer is done, or at
// the send limit when the writer cannot get its bytes out; that ends both threads.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "net/packets.h"
#include "server/server_state.h"

namespace quarrow {

// Thread bodies.
void acceptMain(ServerState& state);
void readerMain(ServerState& state, Connection& c);
void writerMain(ServerState& state, Connection& c);

// Whether the first bytes of a connection hold the peer's whole first
// request (a packet, or a WebSocket request's header block), or show that
// they never will; either way the connection's threads take over.
bool firstRequestComplete(std::span<const uint8_t> bytes);

// Starts the reader and writer threads of a registered connection.
void startConnectionThreads(ServerState& state, Connection& c);

// The rest runs with the server lock held.

// Encodes a packet into the connection's pending output. A packet that
// cannot be encoded ends the connection: the client would otherwise read a
// stream with a hole in it.
Result<void> sendPacket(Connection& c, const PacketRecord& record);

// Appends a packet encoded once for many receivers.
void sendEncoded(Connection& c, std::span<const uint8_t> bytes);

// Moves the pending output to the writer thread. A client whose unsent
// output would pass the limit is ended instead. A sleeping writer is not
// woken here: its wake is collected after the tick (collectWriterWakes).
void flushConnectionWriter(Connection& c);

// Moves the wakes the flushes made due into `wakes`, for the caller to
// post to `state.writerWakes` once it has let go of the server lock.
void collectWriterWakes(ServerState& state, std::vector<std::shared_ptr<WriterSignal>>& wakes);

// Marks the connection as ending, keeping the first close frame chosen, and
// wakes its writer.
void endConnection(Connection& c, CloseFrame frame);

// Frees every dropped connection whose threads have ended; shuts both ways
// the socket of one that lingered past its time since its writer was done,
// or whose writer is still sending at the send limit.
void reapClosedConnections(ServerState& state, ServerClock::time_point now);

// An "info" line naming the player (or the peer before login) and why the
// thread ended.
void logConnectionEnd(const std::string& name, std::string_view thread, Error error);

} // namespace quarrow
