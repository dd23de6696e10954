// The terminal on the benchmarks' pty answers a program that asks who it is
// (XTVERSION, then primary device attributes) as the terminal TERM names
// does: xterm 388, or tmux 3.3a for tmux-256color.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vemra::bench {

class TerminalAnswers {
 public:
  explicit TerminalAnswers(const char* term) {
    if (std::strncmp(term, "tmux", 4) == 0) {
      version_ = "\x1bP>|tmux 3.3a\x1b\\";
      attributes_ = "\x1b[?1;2c";
    } else {
      version_ = "\x1bP>|XTerm(388)\x1b\\";
      attributes_ = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    }
  }

  // Answers the queries in what the terminal has just received; a query cut
  // between two reads is found too.
  void answer(int master, const char* bytes, long n) {
    if (n <= 0) return;
    seen_.append(bytes, static_cast<size_t>(n));
    for (;;) {
      size_t v = seen_.find("\x1b[>0q"), d = seen_.find("\x1b[c");
      size_t first = std::min(v, d);
      if (first == std::string::npos) break;
      const std::string& reply = first == v ? version_ : attributes_;
      if (write(master, reply.data(), reply.size()) < 0) break;
      seen_.erase(0, first + (first == v ? 5 : 3));
    }
    if (seen_.size() > 8) seen_.erase(0, seen_.size() - 8);
  }

 private:
  std::string version_, attributes_, seen_;
};

}  // namespace vemra::bench
