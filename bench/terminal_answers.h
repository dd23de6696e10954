// The terminal on the benchmarks' pty answers a program that asks who it is
// (XTVERSION, then primary device attributes) as the terminal TERM names
// does: xterm 388, or tmux 3.3a for tmux-256color. Asked about pictures, it
// answers as xterm set up as a VT340 (sixel, cells of 8 x 16 pixels) or
// as kitty, as the benchmark says.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vemra::bench {

enum class Pictures { none, sixel, kitty };

class TerminalAnswers {
 public:
  explicit TerminalAnswers(const char* term, Pictures pictures = Pictures::none) {
    if (std::strncmp(term, "tmux", 4) == 0) {
      version_ = "\x1bP>|tmux 3.3a\x1b\\";
      attributes_ = "\x1b[?1;2c";
    } else {
      version_ = "\x1bP>|XTerm(388)\x1b\\";
      attributes_ = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    }
    if (pictures == Pictures::sixel) {
      attributes_ = "\x1b[?63;1;2;4;6;9;15;22c";
      cell_ = "\x1b[6;16;8t";
    } else if (pictures == Pictures::kitty) {
      version_ = "\x1bP>|kitty(0.26.5)\x1b\\";
      attributes_ = "\x1b[?62;c";
      graphics_ = "\x1b_Gi=31;OK\x1b\\";
      cell_ = "\x1b[6;16;8t";
    }
  }

  // Answers the queries in what the terminal has just received; a query cut
  // between two reads is found too.
  void answer(int master, const char* bytes, long n) {
    if (n <= 0) return;
    seen_.append(bytes, static_cast<size_t>(n));
    for (;;) {
      size_t v = seen_.find("\x1b[>0q"), d = seen_.find("\x1b[c");
      size_t g = graphics_.empty() ? std::string::npos : seen_.find("\x1b_Gi=31,");
      size_t c = cell_.empty() ? std::string::npos : seen_.find("\x1b[16t");
      size_t first = std::min({v, d, g, c});
      if (first == std::string::npos) break;
      const std::string& reply = first == v   ? version_
                                 : first == d ? attributes_
                                 : first == g ? graphics_
                                              : cell_;
      if (write(master, reply.data(), reply.size()) < 0) break;
      seen_.erase(0, first + (first == v ? 5 : first == d ? 3 : first == g ? 8 : 5));
    }
    if (seen_.size() > 12) seen_.erase(0, seen_.size() - 12);
  }

 private:
  std::string version_, attributes_, graphics_, cell_, seen_;
};

}  // namespace vemra::bench
