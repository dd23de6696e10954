// Asking the terminal who it is. Terminals that take xterm's description
// differ in what they really do with it (tmux repeats with REP though its
// entry does not say so; some repeat only ASCII): the terminal's own name, from XTVERSION (CSI > 0
// q, answered by DCS > | name ST), says which. A primary device attributes request (CSI c) follows
// it; every terminal answers that one, so its reply ends the wait.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/render.h"

namespace vemra::pc {

// The two queries, in the order they are sent.
inline constexpr const char kIdentifyQuery[] = "\x1b[>0q\x1b[c";

// Before them when pictures may be shown: whether the kitty graphics
// protocol works (a query that displays nothing, answered by APC G ... ST),
// the cell size in pixels (CSI 16 t) and the text area's (CSI 14 t); DA1's
// attribute 4 says sixel.
inline constexpr const char kPixelQuery[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[14t";

// How long to wait for the replies at most, for terminals that answer
// nothing at all.
inline constexpr int kIdentifyTimeoutMs = 100;

// Takes the replies out of what the terminal sends, fed in pieces as they
// are read; every other byte (keys typed meanwhile) is kept, in order, for
// the key decoder.
class IdentifyReplies {
 public:
  void feed(const char* bytes, size_t length);
  // No more bytes are coming for the replies (or not soon enough): an
  // unfinished one is given back as typed bytes. Replies may still follow.
  void finish();

  // The DA1 reply has come: no more replies are coming.
  bool done() const { return done_; }
  // Bytes are held that may begin a reply (an Escape, say).
  bool holding() const { return !held_.empty(); }
  // XTVERSION's text ("XTerm(388)", "tmux 3.3a"); empty when none came.
  const std::string& version() const { return version_; }
  // What the replies to kPixelQuery and DA1 said: kitty's images answered
  // OK; DA1 named sixel; the cell and the text area in pixels (0: not said).
  bool kitty_graphics() const { return kitty_graphics_; }
  bool sixel() const { return sixel_; }
  int cell_width() const { return cell_width_; }
  int cell_height() const { return cell_height_; }
  int area_width() const { return area_width_; }
  int area_height() const { return area_height_; }
  // The bytes that were not replies, taken out.
  std::string take_typed();

 private:
  enum class Match { no, partial, version, attributes, graphics, size };
  Match match(size_t* length) const;

  std::string held_;  // a reply begun but not finished, or bytes after it
  std::string typed_;
  std::string version_;
  bool done_ = false;
  bool kitty_graphics_ = false, sixel_ = false;
  int cell_width_ = 0, cell_height_ = 0, area_width_ = 0, area_height_ = 0;
};

// What the terminal that gave the XTVERSION text can do beyond its terminfo
// entry: tmux repeats ASCII; xterm, foot, kitty and WezTerm repeat any
// glyph (and xterm erases in the current background).
TerminalProfile with_identity(TerminalProfile profile, const std::string& version);

// How long after the wait a reply may still come (a slow link): until then
// the terminal's input goes through the filter, so a late reply is taken
// out instead of typed into the program.
inline constexpr int kIdentifyLateMs = 1500;

// Reads the replies to kIdentifyQuery (already sent) from in_fd, for at
// most timeout_ms; returns XTVERSION's text and appends every other byte
// read to *typed. When the replies have not all come and late is given,
// the filter is handed over in *late, to take the rest out of later input;
// otherwise an unfinished reply is given back as typed bytes. *answered,
// when given, receives what the replies that came said.
std::string read_identity(int in_fd, int timeout_ms, std::string* typed,
                          IdentifyReplies* late = nullptr, IdentifyReplies* answered = nullptr);

}  // namespace vemra::pc
