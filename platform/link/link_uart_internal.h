// The serial back end's pure steps, for the back end and its tests: which device a COM port
// number names, and the line settings the door puts on it.
#pragma once

#include "platform/link/link_uart.h"

#include <string>
#include <termios.h>

namespace platform {

// The device path of a COM port number. Throws RuntimeError when the port has no device.
std::string SerialDevicePath(int port, const Environment& environment,
                             const std::string& sysfs_tty);

// The line settings while the door has the port: raw mode for the door's own character handling,
// with the speed, word length, parity and stop bits of `bbs` kept.
termios SerialRawMode(termios bbs);

} // namespace platform
