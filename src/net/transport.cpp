/*
 * Carries game bytes over a socket either as they are or in WebSocket frames. On the framed side
 * receive runs nextHeader and then readPayload, with partial_ holding the frame between them.
 * Because partial_ outlives a failed wait, a later call resumes the same frame at the byte where
 * it stopped. Sending keeps no state beyond the descriptor and side, which lets a writer thread
 * work beside the reader.
 */
#include "net/transport.h"

#include <algorithm>

namespace quarrow {

namespace {

// Payloads come in pieces of at most this, so a frame's announced length
// never sizes a buffer before its bytes are here.
constexpr size_t kPayloadPiece = 64u << 10;

// Takes the outcomes of fill other than Data: an orderly end becomes Ended, a timeout becomes
// ReadFailed.
Result<Incoming> endOrWait(Result<Fill> filled) {
    if (!filled) return std::unexpected(filled.error());
    if (*filled == Fill::TimedOut) return std::unexpected(Error::ReadFailed);
    return Incoming{Incoming::Kind::Ended, {}, {}};
}

} // namespace

Result<Incoming> RawStream::receive(std::vector<uint8_t>& data, size_t limit) {
    QUARROW_CHECK(limit > 0, "a receive with no room");
    // Waits only when nothing is left over, so bytes held back by an earlier limit are delivered
    // without touching the socket.
    if (in_.buffered().empty()) {
        auto filled = in_.fill();
        if (!filled || *filled != Fill::Data) return endOrWait(filled);
    }
    const auto bytes = in_.buffered().first(std::min(limit, in_.buffered().size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    in_.consume(bytes.size());
    return Incoming{};
}

Result<void> RawStream::send(std::span<const uint8_t> bytes) { return sendAll(fd_, bytes); }

std::vector<uint8_t> maskedFrame(uint8_t opcode, std::span<const uint8_t> payload, bool fin) {
    const MaskKey key = newMaskKey();
    std::vector<uint8_t> frame;
    frame.reserve(kMaxFrameHeaderBytes + payload.size());
    appendFrameHeader(frame, opcode, payload.size(), fin, key);
    // The header, key included, must stay readable, so masking starts after it.
    const size_t start = frame.size();
    frame.insert(frame.end(), payload.begin(), payload.end());
    applyMask(std::span(frame).subspan(start), key);
    return frame;
}

Result<std::optional<FrameHeader>> WebSocketStream::nextHeader() {
    if (partial_) return partial_->header;
    while (true) {
        const auto bytes = in_.buffered();
        // Refused as soon as the bit is known, before the rest of the header.
        if (side_ == WebSocketSide::Server && bytes.size() >= 2 && (bytes[1] & kFrameMasked) == 0) {
            return std::unexpected(Error::UnmaskedFrame);
        }
        // Nothing is consumed until the header is complete, so a timeout halfway leaves its bytes
        // for the next call. The reader's buffer must therefore hold a whole header, up to 14
        // bytes.
        if (auto header = parseFrameHeader(bytes)) {
            in_.consume(header->size());
            partial_ = Partial{*header, 0};
            return header;
        }
        auto filled = in_.fill();
        if (!filled) return std::unexpected(filled.error());
        if (*filled == Fill::TimedOut) return std::unexpected(Error::ReadFailed);
        if (*filled == Fill::PeerClosed) {
            if (!in_.buffered().empty()) return std::unexpected(Error::EndOfStream); // cut inside a header
            return std::optional<FrameHeader>();
        }
    }
}

Result<void> WebSocketStream::readPayload(std::vector<uint8_t>& out) {
    QUARROW_CHECK(partial_.has_value(), "a payload read before its header");
    Partial& p = *partial_;
    while (p.read < p.header.length) {
        // A 150000-byte payload is asked for in steps of at most 65536 bytes, and the list grows
        // only by one step ahead of what has come.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(p.header.length - p.read, kPayloadPiece));
        const size_t at = out.size();
        out.resize(at + want);
        auto got = in_.readSome(out.data() + at, want);
        // Drops the room that was not filled, all of it on failure; partial_ stays set so that the
        // payload can be resumed into the same list.
        out.resize(at + (got ? *got : 0));
        if (!got) return std::unexpected(got.error());
        // The key position follows the whole payload, not this piece: after 5 bytes read, the next
        // piece starts with key byte 1.
        if (p.header.mask) applyMask(std::span(out).subspan(at), *p.header.mask, p.read);
        p.read += *got;
    }
    partial_.reset();
    return kOk;
}

Result<Incoming> WebSocketStream::receive(std::vector<uint8_t>& data, size_t limit) {
    // Must be taken before nextHeader, which sets partial_ for a new frame too.
    const bool resumed = partial_.has_value();
    auto header = nextHeader();
    if (!header) return std::unexpected(header.error());
    if (!*header) return Incoming{Incoming::Kind::Ended, {}, {}};
    const FrameHeader f = **header;
    // A resumed frame was checked when its header came, and control_ may already hold part of its
    // payload, so neither step is repeated.
    if (!resumed) {
        control_.clear();
        if (f.control() ? !controlFrameFits(f) : f.length > limit) {
            partial_.reset();
            return std::unexpected(Error::PayloadTooLong);
        }
    }
    // Control payloads go to their own list, so a ping between data frames leaves no bytes among
    // the game's.
    if (auto r = readPayload(f.control() ? control_ : data); !r) return std::unexpected(r.error());
    if (!f.control()) return Incoming{Incoming::Kind::Data, f, {}};
    return Incoming{Incoming::Kind::Control, f, std::move(control_)};
}

Result<void> WebSocketStream::sendFrame(uint8_t opcode, std::span<const uint8_t> payload) {
    // A client's payload is copied because masking changes it; a server sends the caller's bytes
    // in place behind a separate header.
    if (side_ == WebSocketSide::Client) return sendAll(fd_, maskedFrame(opcode, payload));
    std::vector<uint8_t> header;
    appendFrameHeader(header, opcode, payload.size());
    return sendAll(fd_, header, payload);
}

Result<void> WebSocketStream::sendClose(std::optional<uint16_t> code, std::string_view reason) {
    std::vector<uint8_t> payload;
    // The reason travels only behind a code; without one it is dropped.
    if (code) payload = closePayload(*code, reason);
    return sendFrame(kOpClose, payload);
}

} // namespace quarrow
