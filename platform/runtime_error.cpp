#include "platform/runtime_error.h"

#include <cerrno>

namespace platform {

int ErrorCodeFromErrno(int errno_value) {
  switch (errno_value) {
  case ENOENT:
    return error_code::kFileNotFound;
  case ENOTDIR:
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
    return error_code::kBadFileName;
  case EISDIR:
  case EBUSY:
  case ETXTBSY:
  case EEXIST:
    return error_code::kPathFileAccessError;
  case EBADF:
    return error_code::kBadFileNumber;
  default:
    return error_code::kDeviceIoError;
  }
}

} // namespace platform
