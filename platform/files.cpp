// Placeholder until the DOS file layer lands: every operation is a device error.
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace platform {

std::string TextInput::ReadLine() {
  if (AtEnd()) {
    throw RuntimeError(error_code::kInputPastEnd, 0, "input past end");
  }
  return lines_[next_++];
}

namespace {
[[noreturn]] void NotYet() { throw RuntimeError(error_code::kDeviceIoError, 0, "no file layer"); }
class NoFiles final : public FileSystem {
  std::string Resolve(std::string_view p) override { return std::string(p); }
  bool Exists(std::string_view) override { return false; }
  std::vector<std::string> ReadLines(std::string_view) override { NotYet(); }
  std::unique_ptr<TextInput> OpenText(std::string_view) override { NotYet(); }
  void WriteLines(std::string_view, const std::vector<std::string>&) override { NotYet(); }
  std::string ReadBytes(std::string_view) override { NotYet(); }
  void WriteBytes(std::string_view, std::string_view) override { NotYet(); }
  void WriteAt(std::string_view, std::int64_t, std::string_view) override { NotYet(); }
  void Append(std::string_view, std::string_view) override { NotYet(); }
  std::int64_t Size(std::string_view) override { return -1; }
  std::unique_ptr<FileLock> Lock(std::string_view) override { NotYet(); }
};
} // namespace

std::unique_ptr<FileSystem> MakeDosFileSystem(const Environment&) {
  return std::make_unique<NoFiles>();
}

} // namespace platform
