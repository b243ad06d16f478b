// The program-wide set of named failures, and the rule for failing.
//
// Two kinds of failure are kept apart:
// - Bad input from a file or a peer is expected: the function returns an
//   Error (std::expected<T, Error>, Result<T>) and callers pass it up
//   unchanged or turn it into a log line or an on-screen message. A call
//   that cannot fail returns a plain value, never a Result.
// - A broken contract between our own callers (a bound that must be
//   positive, an output shorter than the grid it receives) is a bug:
//   QUARROW_CHECK logs the condition and stops the program, in release
//   builds too. It never guards input.
// Out of memory: std::bad_alloc from the standard containers is not caught,
// so running out of memory ends the program. Error::OutOfMemory is only for
// the places that hold a bounded allocation sized by input and report it:
// the packet decoder (it catches std::bad_alloc), zlib streams and system
// calls that return ENOMEM.
#pragma once

#include <expected>
#include <string_view>

namespace quarrow {

enum class Error {
    OutOfMemory,
    // Streams, files and storage.
    EndOfStream,
    StreamTooLong,
    ReadFailed,
    WriteFailed,
    NoSpaceLeft,
    FileNotFound,
    AccessDenied,
    NotRegularFile,
    NotAFolder,
    FileExists,  // a new file was asked for and the name is taken
    BadPathName, // a name that may not stand for a file or folder of ours
    SaveInUse,
    ChunkTooLarge,
    MissingField,
    ParseFailed,
    DamagedData,
    OutsideWorld, // a chunk beyond the world's limit was asked for
    // Text.
    StringTooLong,
    NameTooLong,
    InvalidUtf8,
    InvalidUtf8Text,
    InvalidUtf16,
    // Protocol.
    NegativeLength,
    UnknownPacketId,
    WrongDirection,
    UnknownMetadataType,
    MalformedPacket,
    UnmaskedFrame,
    PayloadTooLong,
    RequestTooLong,
    MalformedKey,
    MissingKey,
    ConnectionRefused,
    ConnectionTimedOut,
    NetworkUnreachable,
    AddressInUse,
    QueueFull,
    // Programs and platform.
    UnknownArgument,
    InvalidCharacter,
    Overflow,
    SdlError,
    GlInitFailed,
    ShaderCompileFailed,
    ProgramLinkFailed,
    SurfaceNotAccessible,
    UnexpectedColorTableSize,
    // Texture-pack archives.
    NotAnArchive,
    CorruptArchive,
    UnsupportedCompression,
    Unexpected,
};

// The error's name as logs and screens show it ("SaveInUse").
std::string_view errorName(Error error);

template <typename T = void> using Result = std::expected<T, Error>;

// The success value of a Result<void>.
inline constexpr Result<void> kOk{};

// Logs "check failed" with the message and the condition, then aborts.
[[noreturn, gnu::cold]] void checkFailed(const char* condition, const char* message, const char* file, int line);

} // namespace quarrow

// Stops the program when a caller contract is broken; always on.
#define QUARROW_CHECK(condition, message)                                                                              \
    do {                                                                                                               \
        if (!(condition)) [[unlikely]] {                                                                               \
            ::quarrow::checkFailed(#condition, message, __FILE__, __LINE__);                                           \
        }                                                                                                              \
    } while (0)

// Returns a failed Result's error from the enclosing function, whatever the
// value types of the two Results.
#define TRY(expr)                                                                                                      \
    do {                                                                                                               \
        if (auto tryResult = (expr); !tryResult) return std::unexpected(tryResult.error());                            \
    } while (0)
