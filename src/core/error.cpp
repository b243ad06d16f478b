#include "core/error.h"

#include <cstdlib>
#include <string>

#include "core/log.h"

namespace quarrow {

std::string_view errorName(Error error) {
    switch (error) {
    case Error::OutOfMemory: return "OutOfMemory";
    case Error::EndOfStream: return "EndOfStream";
    case Error::StreamTooLong: return "StreamTooLong";
    case Error::ReadFailed: return "ReadFailed";
    case Error::WriteFailed: return "WriteFailed";
    case Error::NoSpaceLeft: return "NoSpaceLeft";
    case Error::FileNotFound: return "FileNotFound";
    case Error::AccessDenied: return "AccessDenied";
    case Error::NotRegularFile: return "NotRegularFile";
    case Error::NotAFolder: return "NotAFolder";
    case Error::FileExists: return "FileExists";
    case Error::BadPathName: return "BadPathName";
    case Error::SaveInUse: return "SaveInUse";
    case Error::ChunkTooLarge: return "ChunkTooLarge";
    case Error::MissingField: return "MissingField";
    case Error::ParseFailed: return "ParseFailed";
    case Error::DamagedData: return "DamagedData";
    case Error::OutsideWorld: return "OutsideWorld";
    case Error::StringTooLong: return "StringTooLong";
    case Error::NameTooLong: return "NameTooLong";
    case Error::InvalidUtf8: return "InvalidUtf8";
    case Error::InvalidUtf8Text: return "InvalidUtf8Text";
    case Error::InvalidUtf16: return "InvalidUtf16";
    case Error::NegativeLength: return "NegativeLength";
    case Error::UnknownPacketId: return "UnknownPacketId";
    case Error::WrongDirection: return "WrongDirection";
    case Error::UnknownMetadataType: return "UnknownMetadataType";
    case Error::MalformedPacket: return "MalformedPacket";
    case Error::UnmaskedFrame: return "UnmaskedFrame";
    case Error::PayloadTooLong: return "PayloadTooLong";
    case Error::RequestTooLong: return "RequestTooLong";
    case Error::MalformedKey: return "MalformedKey";
    case Error::MissingKey: return "MissingKey";
    case Error::ConnectionRefused: return "ConnectionRefused";
    case Error::ConnectionTimedOut: return "ConnectionTimedOut";
    case Error::NetworkUnreachable: return "NetworkUnreachable";
    case Error::AddressInUse: return "AddressInUse";
    case Error::QueueFull: return "QueueFull";
    case Error::UnknownArgument: return "UnknownArgument";
    case Error::InvalidCharacter: return "InvalidCharacter";
    case Error::Overflow: return "Overflow";
    case Error::SdlError: return "SdlError";
    case Error::GlInitFailed: return "GlInitFailed";
    case Error::ShaderCompileFailed: return "ShaderCompileFailed";
    case Error::ProgramLinkFailed: return "ProgramLinkFailed";
    case Error::SurfaceNotAccessible: return "SurfaceNotAccessible";
    case Error::UnexpectedColorTableSize: return "UnexpectedColorTableSize";
    case Error::NotAnArchive: return "NotAnArchive";
    case Error::CorruptArchive: return "CorruptArchive";
    case Error::UnsupportedCompression: return "UnsupportedCompression";
    case Error::Unexpected: return "Unexpected";
    }
    return "Unexpected";
}

void checkFailed(const char* condition, const char* message, const char* file, int line) {
    logError(std::string("check failed: ") + message + " (" + condition + ", " + file + ":" + std::to_string(line) +
             ")");
    std::abort();
}

} // namespace quarrow
