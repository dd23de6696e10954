#include "terminal/terminal_identify.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vemra::pc {
namespace {

// Replies longer than these are not replies but typed bytes.
constexpr size_t kMostVersionText = 256;
constexpr size_t kMostAttributes = 128;

uint64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

IdentifyReplies::Match IdentifyReplies::match(size_t* length) const {
  // held_ starts with ESC.
  std::string_view s = held_;
  if (s.size() < 2) return Match::partial;
  if (s[1] == 'P') {
    // DCS > | text ST (or BEL, which some terminals end strings with).
    static constexpr std::string_view kStart = "\x1bP>|";
    size_t n = std::min(s.size(), kStart.size());
    if (s.substr(0, n) != kStart.substr(0, n)) return Match::no;
    if (s.size() < kStart.size()) return Match::partial;
    for (size_t j = kStart.size(); j < s.size(); ++j) {
      unsigned char c = static_cast<unsigned char>(s[j]);
      if (c == 0x07) {
        *length = j + 1;
        return Match::version;
      }
      if (c == 0x1B) {
        if (j + 1 == s.size()) return Match::partial;
        if (s[j + 1] != '\\') return Match::no;
        *length = j + 2;
        return Match::version;
      }
      if (c < 0x20 || c == 0x7F || j - kStart.size() >= kMostVersionText) return Match::no;
    }
    return Match::partial;
  }
  if (s[1] == '_') {
    // APC G keys ; message ST: the kitty graphics protocol's reply.
    static constexpr std::string_view kStart = "\x1b_G";
    if (s.size() < kStart.size()) return Match::partial;
    if (s.substr(0, kStart.size()) != kStart) return Match::no;
    for (size_t j = kStart.size(); j < s.size(); ++j) {
      unsigned char c = static_cast<unsigned char>(s[j]);
      if (c == 0x1B) {
        if (j + 1 == s.size()) return Match::partial;
        if (s[j + 1] != '\\') return Match::no;
        *length = j + 2;
        return Match::graphics;
      }
      if (c < 0x20 || c == 0x7F || j >= kMostVersionText) return Match::no;
    }
    return Match::partial;
  }
  if (s[1] == '[') {
    if (s.size() < 3) return Match::partial;
    if (s[2] == '4' || s[2] == '6') {
      // CSI 4 ; height ; width t and CSI 6 ; height ; width t: sizes in
      // pixels. No key is a CSI that ends in t.
      for (size_t j = 3; j < s.size(); ++j) {
        char c = s[j];
        if (c == 't') {
          *length = j + 1;
          return Match::size;
        }
        if (!((c >= '0' && c <= '9') || c == ';') || j >= kMostAttributes) return Match::no;
      }
      return Match::partial;
    }
    // CSI ? Ps ; ... c
    if (s[2] != '?') return Match::no;
    for (size_t j = 3; j < s.size(); ++j) {
      char c = s[j];
      if (c == 'c') {
        *length = j + 1;
        return Match::attributes;
      }
      if (!((c >= '0' && c <= '9') || c == ';') || j >= kMostAttributes) return Match::no;
    }
    return Match::partial;
  }
  return Match::no;
}

void IdentifyReplies::feed(const char* bytes, size_t length) {
  if (done_) {
    typed_.append(bytes, length);
    return;
  }
  held_.append(bytes, length);
  while (!held_.empty()) {
    if (done_) {
      typed_ += held_;
      held_.clear();
      return;
    }
    size_t esc = held_.find('\x1b');
    if (esc == std::string::npos) {
      typed_ += held_;
      held_.clear();
      return;
    }
    typed_.append(held_, 0, esc);
    held_.erase(0, esc);
    size_t used = 0;
    switch (match(&used)) {
      case Match::partial: return;  // the rest comes with the next read
      case Match::no:
        typed_ += held_[0];  // an ESC of a key
        held_.erase(0, 1);
        break;
      case Match::version: {
        size_t end = held_[used - 1] == 0x07 ? used - 1 : used - 2;
        version_ = held_.substr(4, end - 4);
        held_.erase(0, used);
        break;
      }
      case Match::attributes: {
        // Attribute 4: sixel graphics.
        std::string_view params(held_.data() + 3, used - 4);
        for (size_t at = 0; at <= params.size();) {
          size_t end = params.find(';', at);
          if (end == std::string_view::npos) end = params.size();
          if (params.substr(at, end - at) == "4") sixel_ = true;
          at = end + 1;
        }
        done_ = true;
        held_.erase(0, used);
        break;
      }
      case Match::graphics: {
        std::string_view reply(held_.data() + 3, used - 5);
        size_t semi = reply.find(';');
        if (semi != std::string_view::npos && reply.substr(semi + 1) == "OK") kitty_graphics_ = true;
        held_.erase(0, used);
        break;
      }
      case Match::size: {
        int kind = 0, height = 0, width = 0;
        std::string text = held_.substr(2, used - 3);
        if (std::sscanf(text.c_str(), "%d;%d;%d", &kind, &height, &width) == 3 && height > 0 &&
            width > 0 && height < 100000 && width < 100000) {
          (kind == 6 ? cell_height_ : area_height_) = height;
          (kind == 6 ? cell_width_ : area_width_) = width;
        }
        held_.erase(0, used);
        break;
      }
    }
  }
}

void IdentifyReplies::finish() {
  typed_ += held_;
  held_.clear();
}

std::string IdentifyReplies::take_typed() {
  std::string out;
  out.swap(typed_);
  return out;
}

TerminalProfile with_identity(TerminalProfile profile, const std::string& version) {
  auto named = [&](std::string_view prefix) { return version.rfind(prefix, 0) == 0; };
  if (named("tmux ")) {
    // tmux has REP, but repeats only ASCII: a glyph of several bytes leaves
    // nothing to repeat. It shows erased cells in the current background
    // too, yet a capture of the pane gives them without it: blanks go out
    // as glyphs (repeated), so that what is read back is what is shown.
    profile.repeat = true;
  } else if (named("XTerm(")) {
    profile.back_colour_erase = true;
    profile.erase_cells = true;
    profile.repeat = true;
    profile.repeat_any = true;
  } else if (named("foot(") || named("kitty(") || named("WezTerm ")) {
    // Each repeats the last glyph it printed, whatever it is.
    profile.repeat = true;
    profile.repeat_any = true;
  }
  return profile;
}

std::string read_identity(int in_fd, int timeout_ms, std::string* typed, IdentifyReplies* late,
                          IdentifyReplies* answered) {
  IdentifyReplies replies;
  const uint64_t deadline = now_ms() + static_cast<uint64_t>(timeout_ms);
  while (!replies.done()) {
    uint64_t now = now_ms();
    if (now >= deadline) break;
    struct pollfd p = {in_fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(deadline - now));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !(p.revents & POLLIN)) break;
    char buf[256];
    ssize_t got = ::read(in_fd, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // the terminal has gone: the key reader finds out
    replies.feed(buf, static_cast<size_t>(got));
  }
  if (answered) *answered = replies;
  if (late && !replies.done()) {
    *typed += replies.take_typed();
    std::string version = replies.version();
    *late = std::move(replies);
    return version;
  }
  replies.finish();
  *typed += replies.take_typed();
  return replies.version();
}

}  // namespace vemra::pc
