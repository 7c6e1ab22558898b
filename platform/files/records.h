// Files changed in place: fixed-size records read and written at their offsets, lines appended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::file_layer {

// Size in bytes; -1 when the file (or its folder) does not exist or is another user's link,
// which a write would replace. Anything but a regular file is refused.
std::int64_t FileSize(const std::string& path);
// Up to `length` bytes from `offset`, fewer at the end of the file.
std::string ReadRange(const std::string& path, std::int64_t offset, std::size_t length);
// Writes the bytes at the offset in place, creating the file when it is missing.
void WriteRange(const std::string& path, std::int64_t offset, std::string_view bytes);
// Appends the bytes, creating the file when it is missing.
void AppendBytes(const std::string& path, std::string_view bytes);

} // namespace platform::file_layer
