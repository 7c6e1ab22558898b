// DOS names on a Linux file system: "\" as "/", drive letters, names without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class Environment;
}

namespace platform::file_layer {

// The Linux path of a DOS path: existing components found case-blind, the rest as given.
// Relative paths are taken from `root` (empty for the current directory).
std::string ResolveDosPath(const Environment& environment, const std::string& root,
                           std::string_view dos_path);

} // namespace platform::file_layer
