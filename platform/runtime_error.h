// A run-time error: the program's fault codes (53 file not found, 62 input past end, ...) with the
// place that raised it. Thrown anywhere, caught once at the top and handed to the error exit.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

namespace error_code {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
} // namespace error_code

class RuntimeError : public std::runtime_error {
public:
  // `line` stands for the failing statement's position; 0 where there is none.
  RuntimeError(int code, int line, const std::string& what)
      : std::runtime_error(what), code_(code), line_(line) {}
  int code() const { return code_; }
  int line() const { return line_; }

private:
  int code_;
  int line_;
};

// The run-time error code for an errno value of a failed file operation.
int ErrorCodeFromErrno(int errno_value);

// A failure's text in plain words for the sysop: a failed system call's "open PATH: reason"
// reads "cannot open PATH: reason"; any other text stays as it is.
std::string InPlainWords(std::string_view what);

} // namespace platform
