// The serial back end: the caller's modem on a serial device through termios.
#include "platform/link/link_uart.h"
#include "platform/link/link_uart_internal.h"

#include "platform/environment.h"
#include "platform/link/link_signals.h"
#include "platform/runtime_error.h"
#include "platform/settings.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// The PC's standard COM ports. Linux numbers them ttyS0..ttyS3 in this order and its serial
// driver owns their interrupts, so the IRQ of the table is only the kernel's business.
//   port  base   default IRQ
//   1     0x3F8  4
//   2     0x2F8  3
//   3     0x3E8  4
//   4     0x2E8  3
constexpr int kStandardPorts = 4;

class DeviceModemLines final : public ModemLines {
public:
  explicit DeviceModemLines(int fd) : fd_(fd) {}
  std::optional<int> Get() override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
      return std::nullopt;
    }
    return bits;
  }
  void Raise(int bits) override { ioctl(fd_, TIOCMBIS, &bits); }
  void Lower(int bits) override { ioctl(fd_, TIOCMBIC, &bits); }

private:
  int fd_;
};

// The first word of a small file ("0x3F8\n"); empty when it cannot be read. Plain system calls
// rather than the C++ streams, whose locales would cost every node's memory.
std::string FirstWordOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  char buffer[64];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) {
    return {};
  }
  std::string text(buffer, static_cast<std::size_t>(n));
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t end = text.find_first_of(" \t\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The tty whose I/O port address is `address`, from the kernel's "port" attribute ("0x3F8").
std::optional<std::string> FindPortByAddress(int address, const std::string& sysfs_tty) {
  DIR* dir = opendir(sysfs_tty.c_str());
  if (dir == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (!found) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    const std::string text = FirstWordOf(sysfs_tty + "/" + name + "/port");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (end != text.c_str() && *end == '\0' && value == address && value != 0) {
      found = "/dev/" + name;
    }
  }
  closedir(dir);
  return found;
}

std::string ComName(int port) {
  return "COM" + std::to_string(port);
}

[[noreturn]] void DeviceError(const std::string& what) {
  throw RuntimeError(error_code::kDeviceIoError, 0, what);
}

void Signal(int event_fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(event_fd, &one, sizeof one);
}

} // namespace

// XON/XOFF are the door's to handle (IXON, IXOFF off). CLOCAL off lets a dropped carrier hang up
// the line; HUPCL off, so that closing never drops DTR.
termios SerialRawMode(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL | HUPCL);
  t.c_cflag |= CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

std::shared_ptr<ModemLines> MakeDeviceModemLines(int fd) {
  return std::make_shared<DeviceModemLines>(fd);
}

std::string SerialDevicePath(int port, const Environment& environment,
                             const std::string& sysfs_tty) {
  if (port == 0) {
    DeviceError("COM0: no serial port for a local session");
  }
  std::string named = SettingText(environment, "RACELOT_COM", std::to_string(port));
  if (!named.empty()) {
    return named;
  }
  if (port >= 1 && port <= kStandardPorts) {
    return "/dev/ttyS" + std::to_string(port - 1);
  }
  if (auto found = FindPortByAddress(port, sysfs_tty)) {
    return *found;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(port));
  DeviceError("no serial port at I/O address " + std::string(hex) + " (set RACELOT_COM" +
              std::to_string(port) + " to its device)");
}

UartLink::UartLink(const Environment& environment, UartDevices devices)
    : environment_(environment), devices_(std::move(devices)) {}

UartLink::~UartLink() {
  Close();
}

int UartLink::Open(const LinkSettings& settings) {
  Close();
  const std::string path = SerialDevicePath(settings.port, environment_, devices_.sysfs_tty);
  // O_NONBLOCK: with CLOCAL off an open would otherwise wait for a carrier.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    DeviceError(ComName(settings.port) + ": cannot open " + path + ": " + std::strerror(errno));
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    DeviceError(ComName(settings.port) + ": " + path + " is not a serial device");
  }
  const termios raw = SerialRawMode(saved);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    const int error = errno;
    ::close(fd);
    DeviceError(ComName(settings.port) + ": cannot set up " + path + ": " + std::strerror(error));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  InstallHangupSignals();
  fd_ = fd;
  saved_termios_ = saved;
  lines_ = devices_.modem_lines ? devices_.modem_lines(fd) : MakeDeviceModemLines(fd);
  saved_lines_ = lines_->Get();
  lines_->Raise(TIOCM_DTR | TIOCM_RTS);
  ready_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  {
    std::lock_guard lock(ring_mutex_);
    ring_.Flush();
  }
  hung_up_ = false;
  receiver_ = std::thread([this] { ReceiveLoop(); });
  return 0;
}

void UartLink::Close() {
  if (fd_ < 0) {
    return;
  }
  Signal(stop_fd_);
  receiver_.join();
  // Closing must never hang up the caller, so HUPCL stays off whatever it was before.
  termios restored = saved_termios_;
  restored.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(fd_, TCSANOW, &restored);
  if (saved_lines_) {
    const int controls = TIOCM_DTR | TIOCM_RTS;
    lines_->Raise(*saved_lines_ & controls);
    lines_->Lower(~*saved_lines_ & controls);
  }
  lines_.reset();
  ::close(fd_);
  ::close(ready_fd_);
  ::close(stop_fd_);
  fd_ = ready_fd_ = stop_fd_ = -1;
  std::lock_guard lock(ring_mutex_);
  ring_.Flush();
}

void UartLink::ReceiveLoop() {
  // The door's main flow takes SIGHUP and SIGTERM, never this thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  unsigned char buffer[256];
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      continue;
    }
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) == 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      break;
    }
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    FlowActions actions;
    {
      std::lock_guard lock(ring_mutex_);
      std::string keys;
      if (charset_ == Charset::kUtf8) {
        for (ssize_t i = 0; i < n; ++i) {
          utf8_keys_.Take(buffer[i], keys);
        }
      } else {
        keys.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
      }
      for (const char c : keys) {
        const FlowActions each = ring_.Receive(static_cast<unsigned char>(c));
        actions.send_xoff |= each.send_xoff;
        actions.lower_rts |= each.lower_rts;
      }
      if (!ring_.Empty()) {
        MarkReady();
      }
    }
    released_.notify_all();
    Apply(actions);
  }
  // The line hung up: the carrier is gone, and no send may wait for an XON any more.
  hung_up_ = true;
  {
    std::lock_guard lock(ring_mutex_);
    ring_.ReleaseHold();
    MarkReady();
  }
  released_.notify_all();
  // Stay until Close so that the thread is joined in one place.
  pollfd stop{stop_fd_, POLLIN, 0};
  while (poll(&stop, 1, -1) <= 0) {
  }
}

void UartLink::MarkReady() {
  Signal(ready_fd_);
}

void UartLink::ClearReady() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(ready_fd_, &count, sizeof count);
}

void UartLink::Apply(const FlowActions& actions) {
  if (actions.send_xoff) {
    WriteByte(kXoff);
  }
  if (actions.lower_rts) {
    lines_->Lower(TIOCM_RTS);
  }
  if (actions.send_xon) {
    WriteByte(kXon);
  }
  if (actions.raise_rts) {
    lines_->Raise(TIOCM_RTS);
  }
}

bool UartLink::WriteByte(unsigned char byte) {
  std::lock_guard lock(write_mutex_);
  for (;;) {
    const ssize_t n = write(fd_, &byte, 1);
    if (n == 1) {
      return true;
    }
    if (n < 0 && errno == EINTR && !HangupSignalled()) {
      continue;
    }
    hung_up_ = true;
    return false;
  }
}

bool UartLink::LostNow() {
  if (hung_up_ || HangupSignalled()) {
    return true;
  }
  const std::optional<int> lines = lines_->Get();
  return lines && (*lines & TIOCM_CAR) == 0;
}

UartLink::SendOutcome UartLink::SendOne(unsigned char byte,
                                        std::chrono::steady_clock::time_point until) {
  using namespace std::chrono_literals;
  // The caller's modem holds CTS low while its buffer is full.
  for (;;) {
    if (LostNow()) {
      return SendOutcome::kLost;
    }
    const std::optional<int> lines = lines_->Get();
    if (!lines || (*lines & TIOCM_CTS) != 0) {
      break;
    }
    if (std::chrono::steady_clock::now() >= until) {
      return SendOutcome::kBlocked;
    }
    std::this_thread::sleep_for(5ms);
  }
  {
    std::unique_lock lock(ring_mutex_);
    while (ring_.Held()) {
      if (std::chrono::steady_clock::now() >= until) {
        return SendOutcome::kBlocked;
      }
      released_.wait_for(lock, 20ms);
      lock.unlock();
      const bool lost = LostNow();
      lock.lock();
      if (lost) {
        return SendOutcome::kLost;
      }
    }
  }
  return WriteByte(byte) ? SendOutcome::kSent : SendOutcome::kLost;
}

SendResult UartLink::SendSome(std::string_view bytes, int wait_ms) {
  SendResult result;
  if (!IsOpen()) {
    result.taken = bytes.size();
    return result;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // Sends the bytes of one character's spelling; how many went before the line blocked or the
  // carrier went (then noted in the result).
  const auto send_spelling = [&](std::string_view spelled) {
    std::size_t sent = 0;
    SendOutcome outcome = SendOutcome::kSent;
    while (sent < spelled.size()) {
      outcome = SendOne(static_cast<unsigned char>(spelled[sent]), until);
      if (outcome != SendOutcome::kSent) {
        break;
      }
      ++sent;
      result.moved = true;
    }
    if (outcome == SendOutcome::kLost || LostNow()) {
      result.lost = true;
    }
    return sent;
  };
  // The rest of a character whose spelling a blocked send began goes first.
  spelling_.erase(0, send_spelling(spelling_));
  if (!spelling_.empty() || result.lost) {
    result.queued = !spelling_.empty();
    return result;
  }
  for (char c : bytes) {
    std::string spelled;
    if (charset_ == Charset::kUtf8) {
      cp437::AppendTerminalUtf8(std::string_view(&c, 1), spelled);
    } else {
      spelled = c;
    }
    const std::size_t sent = send_spelling(spelled);
    if (sent > 0) {
      ++result.taken;
      spelling_ = spelled.substr(sent);
    }
    if (sent < spelled.size() || result.lost) {
      break;
    }
  }
  result.queued = !spelling_.empty();
  return result;
}

void UartLink::SetCharset(Charset charset) {
  std::lock_guard lock(ring_mutex_);
  charset_ = charset;
  utf8_keys_.Reset();
}

int UartLink::ReadChar() {
  if (!IsOpen()) {
    return 0;
  }
  unsigned char byte = 0;
  FlowActions actions;
  bool got = false;
  {
    std::lock_guard lock(ring_mutex_);
    got = ring_.Take(byte, actions);
    if (ring_.Empty() && !hung_up_) {
      ClearReady();
    }
  }
  Apply(actions);
  return got ? byte : 0;
}

bool UartLink::CharWaiting() {
  if (!IsOpen() || CarrierLost()) {
    return false;
  }
  std::lock_guard lock(ring_mutex_);
  return !ring_.Empty();
}

bool UartLink::CarrierLost() {
  return IsOpen() && LostNow();
}

void UartLink::FlushInput() {
  if (!IsOpen()) {
    return;
  }
  tcflush(fd_, TCIFLUSH);
  FlowActions actions;
  {
    std::lock_guard lock(ring_mutex_);
    actions = ring_.Flush();
    utf8_keys_.Reset();
    if (!hung_up_) {
      ClearReady();
    }
  }
  Apply(actions);
}

std::size_t UartLink::Waiting() {
  std::lock_guard lock(ring_mutex_);
  return ring_.Count();
}

} // namespace platform
