// Whole-file replacement: new content written and flushed beside the file, then renamed over it.
#pragma once

#include "platform/files/files.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::file_layer {

enum class Flush { kYes, kNo };

// The new content of the file at the (resolved) path, written (and flushed, unless told not to)
// but not yet in place. It keeps the permissions of the file it replaces, never more than `most`
// when that is given; a new file gets `most`, or else what the umask leaves.
std::unique_ptr<Replacement> PrepareReplacement(const std::string& path, std::string_view bytes,
                                                std::optional<mode_t> most = {},
                                                Flush flush = Flush::kYes);

} // namespace platform::file_layer
