// Replays fuzz inputs without libFuzzer: every file named on the command line, and every file
// below every folder named, goes once through the target. The unit-test build runs each target's
// corpus this way, so that an input that once broke a property keeps being checked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int Replay(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("cannot read %s\n", path.c_str());
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of exactly the file's size, so that the sanitizer sees a read past its end.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // Every path is made absolute first: a target may change the current directory.
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path root = std::filesystem::absolute(argv[i]);
    if (std::filesystem::is_directory(root)) {
      std::vector<std::filesystem::path> below;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
          below.push_back(entry.path());
        }
      }
      std::sort(below.begin(), below.end());
      files.insert(files.end(), below.begin(), below.end());
    } else {
      files.push_back(root);
    }
  }
  int failures = 0;
  for (const auto& file : files) {
    failures += Replay(file);
  }
  std::printf("replayed %zu inputs\n", files.size());
  return failures == 0 && !files.empty() ? 0 : 1;
}
