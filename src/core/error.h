// The program-wide set of named failures. Every fallible function returns
// std::expected<T, Error>; callers pass the error up unchanged or turn it
// into a log line or an on-screen message.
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
    SaveInUse,
    ChunkTooLarge,
    MissingField,
    ParseFailed,
    DamagedData,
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
    // Programs and platform.
    UnknownArgument,
    SdlError,
    GlInitFailed,
    ShaderCompileFailed,
    ProgramLinkFailed,
    SurfaceNotAccessible,
    UnexpectedColorTableSize,
    Unexpected,
};

// The error's name as logs and screens show it ("SaveInUse").
std::string_view errorName(Error error);

template <typename T = void>
using Result = std::expected<T, Error>;

// The success value of a Result<void>.
inline constexpr Result<void> kOk{};

} // namespace quarrow
