// The terminal's size: read at start and at every resize, and the notice
// shown, instead of the picture, while the terminal is smaller than 80 x 25.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/terminal.h"
#include "terminal/terminal_signals.h"

namespace vemra::pc {

using namespace tty;

std::vector<std::string> size_notice_lines(const std::string& program, int rows, int cols) {
  if (rows <= 0 || cols <= 0) return {};
  const std::string size = std::to_string(cols) + " columns and " + std::to_string(rows) + " rows";
  const std::string small = std::to_string(cols) + " x " + std::to_string(rows);
  std::vector<std::string> full = {
      program + " needs a terminal of at least 80 columns and 25 rows;",
      "this one has " + size + ".",
      "",
      "Please make the window larger (or the font smaller),",
      "and the program goes on where it was.",
      "",
      "Ctrl-C quits."};
  bool fits = static_cast<size_t>(rows) >= full.size();
  for (const std::string& line : full) fits = fits && line.size() <= static_cast<size_t>(cols);
  if (fits) return full;
  // Smaller: one line for each thing to say, the size needed first, each
  // said as fully as the width allows and cut at it when even the shortest
  // is too wide.
  const std::vector<std::vector<std::string>> compact = {
      {program + " needs at least 80 x 25;", "needs 80 x 25;", "needs 80x25", "80x25"},
      {"this one is " + small + ".", "this is " + small + ".", "now " + small,
       std::to_string(cols) + "x" + std::to_string(rows)},
      {"Please make it larger.", "Make it larger.", "larger"},
      {"Ctrl-C quits.", "^C quits"}};
  std::vector<std::string> lines;
  for (const auto& choices : compact) {
    if (lines.size() >= static_cast<size_t>(rows)) break;
    std::string line = choices.back().substr(0, static_cast<size_t>(cols));
    for (const std::string& c : choices)
      if (c.size() <= static_cast<size_t>(cols)) {
        line = c;
        break;
      }
    lines.push_back(line);
  }
  return lines;
}

void TerminalBackend::check_size(bool first) {
  g_resized = 0;  // the size read now covers every resize so far
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  int rows = ws.ws_row, cols = ws.ws_col;
  if ((rows < kRows || cols < kCols) && first) {
    // Ask the terminal to make itself 80 x 25 (xterm and others that allow
    // it), and give it a moment.
    write_out("\x1b[8;25;80t");
    for (int i = 0; i < 20; ++i) {
      input_ready(10);
      if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row >= kRows && ws.ws_col >= kCols) break;
    }
    g_resized = 0;
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows < kRows || cols < kCols) {
    wait_until_large_enough(rows, cols);
    return;
  }
  // Whatever the terminal kept through a resize, the picture is painted
  // whole at the new size.
  term_rows_ = rows;
  term_cols_ = cols;
  drop_pixels_if_too_small(rows);
  update_cell_size(ws);
  invalidate_picture();
}

void TerminalBackend::wait_until_large_enough(int rows, int cols) {
  for (;;) {
    // Each line in its own row, autowrap off: nothing wraps or scrolls the
    // first lines away, whatever the size.
    std::string notice = pixels_ ? pixels_->erase_sequence() : std::string();
    notice += "\x1b[0m\x1b[H\x1b[2J\x1b[?7l";
    std::vector<std::string> lines = size_notice_lines(program_, rows, cols);
    for (size_t i = 0; i < lines.size(); ++i)
      notice += "\x1b[" + std::to_string(i + 1) + ";1H" + lines[i];
    notice += "\x1b[?7h";
    write_out(notice);
    invalidate_picture();
    frame_held_ = false;  // nothing is painted over the notice
    for (;;) {
      bool ready = input_ready(-1);
      if (ready) {
        char buf[256];
        ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {  // the terminal is gone
          stop();
          std::exit(128 + SIGHUP);
        }
        if (n < 0) continue;
        if (std::memchr(buf, 0x03, static_cast<size_t>(n))) {
          stop();
          std::fprintf(stderr, "%s: stopped: the terminal stayed smaller than 80 x 25\n",
                       program_.c_str());
          std::exit(130);
        }
        continue;  // keys typed at the notice are not for the program
      }
      if (g_resized || g_resumed) break;
    }
    g_resized = 0;
    g_resumed = 0;
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) continue;
    rows = ws.ws_row;
    cols = ws.ws_col;
    if (rows >= kRows && cols >= kCols) break;
  }
  term_rows_ = rows;
  term_cols_ = cols;
  drop_pixels_if_too_small(rows);
  if (struct winsize ws{}; ioctl(out_fd_, TIOCGWINSZ, &ws) == 0) update_cell_size(ws);
  invalidate_picture();
  settle_clock();
}

}  // namespace vemra::pc
