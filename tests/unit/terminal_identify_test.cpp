#include "terminal/terminal_identify.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <string>

#include "pc/pc.h"
#include "terminal/terminal.h"

namespace vemra::test {
namespace {

using pc::IdentifyReplies;

struct Parsed {
  bool done;
  std::string version, typed;
};

Parsed parse_in_pieces(const std::string& input, size_t piece) {
  IdentifyReplies r;
  for (size_t i = 0; i < input.size(); i += piece)
    r.feed(input.data() + i, std::min(piece, input.size() - i));
  Parsed p{r.done(), r.version(), ""};
  r.finish();
  p.typed = r.take_typed();
  return p;
}

// What terminals answer to CSI > 0 q and CSI c, with keys typed around it;
// every reply fed whole, byte by byte and in pieces of three.
TEST(TerminalIdentify, RepliesAreTakenOutAndKeysKeptInOrder) {
  struct Case {
    const char* name;
    std::string input;
    bool done;
    std::string version, typed;
  } cases[] = {
      {"xterm", "\x1bP>|XTerm(388)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, "XTerm(388)",
       ""},
      {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", true, "tmux 3.3a", ""},
      {"kitty", "\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c", true, "kitty(0.26.5)", ""},
      {"foot", "\x1bP>|foot(1.13.1)\x1b\\\x1b[?62;4;22c", true, "foot(1.13.1)", ""},
      {"WezTerm", "\x1bP>|WezTerm 20230712-072601-f4abf8fd\x1b\\\x1b[?65;4;6;18;22c", true,
       "WezTerm 20230712-072601-f4abf8fd", ""},
      {"ended by BEL", "\x1bP>|XTerm(388)\a\x1b[?1;2c", true, "XTerm(388)", ""},
      {"DA1 only", "\x1b[?6c", true, "", ""},
      {"keys before, between and after", "ab\x1b[A\x1bP>|tmux 3.3a\x1b\\q\x1b[?1;2cz\x1b", true,
       "tmux 3.3a", "ab\x1b[Aqz\x1b"},
      {"Esc and Alt-P typed, then the replies", "\x1b\x1bPx\x1bP>|foot(1.13.1)\x1b\\\x1b[?62c",
       true, "foot(1.13.1)", "\x1b\x1bPx"},
      // Garbage: nothing is a reply, nothing is lost.
      {"no reply at all", "hello\x1b[1;5D\x1bOP", false, "", "hello\x1b[1;5D\x1bOP"},
      {"a version string cut by a control byte", "\x1bP>|xt\nerm", false, "", "\x1bP>|xt\nerm"},
      {"attributes with a letter in them", "\x1b[?6;xc", false, "", "\x1b[?6;xc"},
      {"a reply that never ends", "\x1bP>|" + std::string(300, 'x'), false, "",
       "\x1bP>|" + std::string(300, 'x')},
      {"unfinished at the end", "k\x1bP>|tmux 3.", false, "", "k\x1bP>|tmux 3."},
  };
  for (const auto& k : cases)
    for (size_t piece : {k.input.size(), size_t{1}, size_t{3}}) {
      SCOPED_TRACE(testing::Message() << k.name << ", pieces of " << piece);
      Parsed p = parse_in_pieces(k.input, piece);
      EXPECT_EQ(p.done, k.done);
      EXPECT_EQ(p.version, k.version);
      EXPECT_EQ(p.typed, k.typed);
    }
}

// The answers to the picture queries: kitty's graphics reply, the cell and
// the text area in pixels, sixel among DA1's attributes; answers that are
// wrong or cut are no answers, and no key is lost to them.
TEST(TerminalIdentify, WhatThePictureQueriesAnswer) {
  struct Case {
    const char* name;
    std::string input;
    bool kitty, sixel;
    int cell_w, cell_h, area_w, area_h;
    std::string typed;
  } cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;c", true, false, 10, 20,
       800, 500, ""},
      {"xterm as a VT340", "\x1b[6;16;8t\x1b[?63;1;2;4;6;9;15;22c", false, true, 8, 16, 0, 0, ""},
      {"foot: both", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", true, true, 0, 0, 0, 0, ""},
      {"kitty's error", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", false, false, 0, 0, 0, 0, ""},
      {"attribute 42 is not 4", "\x1b[?62;42;14c", false, false, 0, 0, 0, 0, ""},
      {"a cell of zero pixels", "\x1b[6;0;0t\x1b[?62;4c", false, true, 0, 0, 0, 0, ""},
      {"keys around the answers", "a\x1b[1;5D\x1b[6;16;8tb\x1b[?1;4cz", false, true, 8, 16, 0, 0,
       "a\x1b[1;5Dbz"},
      {"a size cut by a letter", "\x1b[6;1x\x1b[?6c", false, false, 0, 0, 0, 0, "\x1b[6;1x"},
      {"an APC cut by a newline", "\x1b_Gi=31\n;OK\x1b\\\x1b[?6c", false, false, 0, 0, 0, 0,
       "\x1b_Gi=31\n;OK\x1b\\"},
  };
  for (const auto& k : cases)
    for (size_t piece : {k.input.size(), size_t{1}, size_t{3}}) {
      SCOPED_TRACE(testing::Message() << k.name << ", pieces of " << piece);
      IdentifyReplies r;
      for (size_t i = 0; i < k.input.size(); i += piece)
        r.feed(k.input.data() + i, std::min(piece, k.input.size() - i));
      EXPECT_TRUE(r.done());
      EXPECT_EQ(r.kitty_graphics(), k.kitty);
      EXPECT_EQ(r.sixel(), k.sixel);
      EXPECT_EQ(r.cell_width(), k.cell_w);
      EXPECT_EQ(r.cell_height(), k.cell_h);
      EXPECT_EQ(r.area_width(), k.area_w);
      EXPECT_EQ(r.area_height(), k.area_h);
      r.finish();
      EXPECT_EQ(r.take_typed(), k.typed);
    }
}

TEST(TerminalIdentify, TheTerminalsNameDecidesWhatItIsSent) {
  pc::TerminalProfile plain;  // an entry with neither erase nor repeat
  struct Case {
    const char* version;
    bool erase, repeat, repeat_any;
  } cases[] = {
      {"tmux 3.3a", false, true, false},        {"XTerm(388)", true, true, true},
      {"foot(1.13.1)", false, true, true},      {"kitty(0.26.5)", false, true, true},
      {"WezTerm 20230712", false, true, true},  {"", false, false, false},
      {"xterm.js(5.1.0)", false, false, false}, {"tmuxish", false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.version);
    pc::TerminalProfile p = pc::with_identity(plain, k.version);
    EXPECT_EQ(p.back_colour_erase, k.erase);
    EXPECT_EQ(p.erase_cells, k.erase);
    EXPECT_EQ(p.repeat, k.repeat);
    EXPECT_EQ(p.repeat_any, k.repeat_any);
  }
  // What the entry says stays.
  pc::TerminalProfile xterm_entry;
  xterm_entry.back_colour_erase = xterm_entry.erase_cells = xterm_entry.repeat = true;
  pc::TerminalProfile p = pc::with_identity(xterm_entry, "");
  EXPECT_TRUE(p.back_colour_erase && p.erase_cells && p.repeat);
  EXPECT_FALSE(p.repeat_any);
}

// On a terminal: the replies are read as they come, keys typed before them
// are handed on, and a terminal that answers nothing costs the timeout.
TEST(TerminalIdentify, ReadFromTheTerminalWithKeysTypedMeanwhile) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios t;
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
  std::string answer = "x\x1b[B\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2cy";
  ASSERT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  std::string typed = "before";
  EXPECT_EQ(pc::read_identity(slave, 2000, &typed), "tmux 3.3a");
  EXPECT_EQ(typed, "beforex\x1b[By");
  typed.clear();
  EXPECT_EQ(pc::read_identity(slave, 50, &typed), "");
  EXPECT_EQ(typed, "");
  close(master);
  close(slave);
}

// A reply that comes after the wait (a slow link) is still taken out of the
// input: the program gets the keys typed around it, not "XTerm(388)" typed
// into it; and an Escape typed while replies may still come is a key in the
// end.
TEST(TerminalIdentify, LateRepliesAreTakenOutOfTheKeys) {
  setenv("TERM", "xterm-256color", 1);
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  {
    pc::TerminalBackend backend("test", slave, slave);
    pc::install_backend(&backend, pc::Settings{});
    std::string error;
    ASSERT_TRUE(backend.start(&error)) << error;  // no answer: the wait ends
    std::string late = "a\x1bP>|XTerm(388)\x1b\\\x1b[?64;1;2;6;9;15;18;21;22cb";
    ASSERT_EQ(write(master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    EXPECT_EQ(pc::bios_read_key(), (30 << 8) | 'a');
    EXPECT_EQ(pc::bios_read_key(), (48 << 8) | 'b');
    // Before the late window has ended, only an Escape: held as a possible
    // reply's start, typed when the window ends.
    pc::TerminalBackend again("test", slave, slave);
    backend.stop();
    pc::install_backend(&again, pc::Settings{});
    ASSERT_TRUE(again.start(&error)) << error;
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    EXPECT_EQ(pc::bios_read_key(), (1 << 8) | 27);
    again.stop();
    pc::install_backend(nullptr, pc::Settings{});
  }
  close(master);
  close(slave);
}

}  // namespace
}  // namespace vemra::test
