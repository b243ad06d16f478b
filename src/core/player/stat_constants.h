// The stats file's checksum constants: one line per stat id, "id,constant"
// with the constant in lowercase hexadecimal, each line ending in CR LF.
// Files are accepted only by builds that share this table.
#pragma once

#include <string_view>

namespace quarrow {

extern const std::string_view statConstantTable;

} // namespace quarrow
