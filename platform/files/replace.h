// Whole-file replacement: new content written and flushed beside the file, then renamed over it.
#pragma once

#include "platform/files/files.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::file_layer {

enum class Flush { kYes, kNo };

// The new content of the file at the (resolved) path, written (and flushed, unless told not to)
// but not yet in place.
std::unique_ptr<Replacement> PrepareReplacement(std::string path, std::string_view bytes,
                                                Flush flush = Flush::kYes);

} // namespace platform::file_layer
