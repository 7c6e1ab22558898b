// Shared-file locks: one read-modify-write of a file at a time across the nodes.
#pragma once

#include "platform/files/files.h"
#include "platform/files/lock_wait.h"

#include <memory>
#include <string>

namespace platform::file_layer {

// An fcntl lock over the whole file: open-file-description locks where the kernel has them, so
// that only closing this descriptor releases it. False when `wait` is off and someone holds a
// conflicting lock; other failures leave errno set and return false too.
bool LockDescriptor(int fd, short type, bool wait);

// Whether this process may write the file or folder (by its effective user, as every open is
// checked).
bool MayWrite(const std::string& path);

// The exclusive lock of the file at the (resolved) path, taken on its companion file. `name` is
// the file as the caller named it, for the guard that decides how long a wait may last.
std::unique_ptr<FileLock> LockCompanionOf(const std::string& path, const std::string& name,
                                          LockWaitGuard& guard);

} // namespace platform::file_layer
