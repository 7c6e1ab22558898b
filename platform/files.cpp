// Placeholder until the DOS file layer lands.
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace platform {

std::string TextInput::ReadLine() {
  if (AtEnd()) {
    throw RuntimeError(error_code::kInputPastEnd, 0, "input past end");
  }
  return lines_[next_++];
}

std::unique_ptr<FileSystem> MakeDosFileSystem(const Environment&) { return nullptr; }

} // namespace platform
