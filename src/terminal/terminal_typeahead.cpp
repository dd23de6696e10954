// Typeahead handed back: keys typed for the shell while this program had the
// terminal go back into the terminal's input queue.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "terminal/keyencode.h"
#include "terminal/terminal.h"
#include "terminal/terminal_signals.h"

namespace vemra::pc {

using tty::kMaxPendingBytes;

void TerminalBackend::hand_keys_to_shell() {
  // Keys typed since the escape began: decoded ones in the BIOS buffer, bytes
  // not yet decoded, and what the terminal holds unread. On the PC they wait
  // in the keyboard buffer for the interpreter; here they go back into the
  // terminal's input queue (TIOCSTI), in their order, before it starts.
  std::vector<uint16_t> keys;
  while (keys_buffered() > 0) keys.push_back(bios_read_key());
  std::string raw = pending_;
  pending_.clear();
  // What is there now, up to what the program itself would hold: a paste or
  // a flood still coming in is not waited out.
  bool flood = false;
  for (;;) {
    struct pollfd pfd = {in_fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0 || !(pfd.revents & POLLIN)) break;
    if (raw.size() >= kMaxPendingBytes) {
      flood = true;
      break;
    }
    char buf[512];
    ssize_t n = ::read(in_fd_, buf, std::min(sizeof buf, kMaxPendingBytes - raw.size()));
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  if (keys.empty() && raw.empty()) return;
  if (flood) {
    // The rest waits in the terminal ahead of anything queued now, so
    // nothing is queued: the interpreter reads the rest, and what the
    // program holds stays the program's, each in its order.
    for (uint16_t k : keys) push_key(static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8));
    pending_ = raw;
    return;
  }
  const struct termios& cooked = tty::g_saved_termios;
  std::string bytes;
  for (uint16_t k : keys) bytes += key_bytes_for_shell(k, cooked.c_cc[VERASE]);
  bytes += raw;
  // Queued without echo (the interpreter shows what it reads), and without
  // the keys that would signal this program instead of reaching the shell.
  struct termios quiet = cooked;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  bool quiet_set = tcsetattr(in_fd_, TCSANOW, &quiet) == 0;
  size_t done = 0;
  for (; done < bytes.size(); ++done) {
    unsigned char b = static_cast<unsigned char>(bytes[done]);
    if ((cooked.c_lflag & ISIG) && b != _POSIX_VDISABLE &&
        (b == cooked.c_cc[VINTR] || b == cooked.c_cc[VQUIT] || b == cooked.c_cc[VSUSP]))
      continue;
    if (::ioctl(in_fd_, TIOCSTI, &b) != 0) break;  // not allowed on this system
  }
  if (quiet_set) tcsetattr(in_fd_, TCSANOW, &cooked);
  if (done < bytes.size() && done == 0) {
    // Nothing could be handed over: the keys stay the program's, as before.
    for (uint16_t k : keys) push_key(static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8));
    pending_ = raw;
  }
}

}  // namespace vemra::pc
