// Files changed in place: fixed-size records read and written at their offsets, lines appended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::file_layer {

// Up to `length` bytes from `offset`, fewer at the end of the file.
std::string ReadRange(const std::string& path, std::int64_t offset, std::size_t length);
// Writes the bytes at the offset in place, creating the file when it is missing.
void WriteRange(const std::string& path, std::int64_t offset, std::string_view bytes);
// Appends the bytes, creating the file when it is missing.
void AppendBytes(const std::string& path, std::string_view bytes);

} // namespace platform::file_layer
