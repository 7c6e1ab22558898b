// Whole-file replacement: new content written and flushed beside the file, then renamed over it.
#pragma once

#include "platform/files/files.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::file_layer {

// The new content of the file at the (resolved) path, written and flushed but not yet in place.
std::unique_ptr<Replacement> PrepareReplacement(std::string path, std::string_view bytes);

} // namespace platform::file_layer
