// The one mapping from the operating system's errno values to the run-time error codes that the
// error exit shows and logs. Codes outside the error table would show as "Undefined error", so
// every errno lands on a code of the table.
#include "platform/runtime_error.h"

#include <cerrno>

namespace platform {

int ErrorCodeFromErrno(int errno_value) {
  switch (errno_value) {
  case ENOENT:
    return error_code::kFileNotFound;
  case ENOTDIR:
  case ELOOP:
    return error_code::kPathNotFound;
  case EACCES:
  case EPERM:
  case EROFS:
    return error_code::kPermissionDenied;
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return error_code::kDiskFull;
  case ENOMEM:
    return error_code::kOutOfMemory;
  case ENAMETOOLONG:
  case EINVAL:
    return error_code::kBadFileName;
  case EEXIST:
    return error_code::kFileAlreadyExists;
  case EISDIR:
  case EBUSY:
  case ETXTBSY:
  case EAGAIN:
  case EDEADLK:
  case ENOLCK:
    return error_code::kPathFileAccessError;
  case EBADF:
    return error_code::kBadFileNumber;
  case ENXIO:
  case ENODEV:
    return error_code::kDeviceUnavailable;
  default:
    return error_code::kDeviceIoError;
  }
}

std::string InPlainWords(std::string_view what) {
  // The operations the file layer names at the start of its failures.
  static constexpr std::string_view kSystemCalls[] = {"open ",   "read ", "write ", "create ",
                                                      "close ",  "stat ", "lock ",  "chmod ",
                                                      "rename ", "sync "};
  for (const std::string_view call : kSystemCalls) {
    if (what.starts_with(call)) {
      return "cannot " + std::string(what);
    }
  }
  return std::string(what);
}

} // namespace platform
