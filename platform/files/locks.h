// Shared-file locks: one read-modify-write of a file at a time across the nodes.
#pragma once

#include "platform/files/files.h"

#include <memory>
#include <string>

namespace platform::file_layer {

// An fcntl lock over the whole file: open-file-description locks where the kernel has them, so
// that only closing this descriptor releases it. False when `wait` is off and someone holds a
// conflicting lock; other failures leave errno set and return false too.
bool LockDescriptor(int fd, short type, bool wait);

// The exclusive lock of the file at the (resolved) path, taken on its companion file.
std::unique_ptr<FileLock> LockCompanionOf(const std::string& path);

} // namespace platform::file_layer
