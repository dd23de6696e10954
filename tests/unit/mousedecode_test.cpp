// The decoder on what terminals send for the mouse and for a paste: reports
// as xterm and tmux write them, split at every byte, interleaved with keys,
// truncated, out of range; pastes with sequences inside, huge, unending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/mouse.h"
#include "terminal/keydecode.h"
#include "terminal/terminal_mouse.h"

namespace vemra::test {
namespace {

using pc::InputDecoder;
using pc::InputItem;
using pc::MouseReport;

// Every item as text, to compare decodings and to show a difference.
std::string describe(const std::vector<InputItem>& items) {
  // An empty list gives the empty string, which is how a test says that nothing was decoded.
  std::string out;
  for (const InputItem& i : items) {
    if (i.kind == InputItem::a_key) {
      out += "key(" + std::to_string(i.key.character) + "," + std::to_string(i.key.scan) + ") ";
    } else if (i.kind == InputItem::a_mouse) {
      const MouseReport& m = i.mouse;
      out += "mouse(b" + std::to_string(m.button) + (m.release ? " up" : "") +
             (m.motion ? " move" : "") + " m" + std::to_string(m.mods) + " r" +
             std::to_string(m.row) + " c" + std::to_string(m.col) + ") ";
    } else {
      out += "paste(" + i.text + "|" + std::to_string(i.dropped) + ") ";
    }
  }
  return out;
}

// Decodes bytes fed in pieces cut at the given places, the unfinished tail
// kept as the terminal backend keeps it, then the end.
std::vector<InputItem> decode_cut(const std::string& bytes, const std::vector<size_t>& cuts,
                                  InputDecoder* decoder) {
  // The cuts must rise and stay within bytes, as to - from is unsigned. A cut at 0 or at the full
  // length feeds an empty piece.
  std::vector<InputItem> items;
  std::string pending;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(bytes.size());
  for (size_t to : ends) {
    pending += bytes.substr(from, to - from);
    from = to;
    size_t used = decoder->decode(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(),
                                  false, &items);
    // What the decoder has not used, say \x1b[<0;1, stays in front of the next piece and is
    // offered again whole.
    pending.erase(0, used);
  }
  size_t used = decoder->decode(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(),
                                true, &items);
  // At the end nothing may be left waiting: the whole tail is used up, whether it gives an item or
  // is dropped.
  EXPECT_EQ(used, pending.size());
  return items;
}

std::vector<InputItem> decode(const std::string& bytes) {
  InputDecoder d;
  return decode_cut(bytes, {}, &d);
}

// Takes the row before the column, while a report carries the column first: \x1b[<0;10;5M is
// report(left, 5, 10).
MouseReport report(MouseReport::Button b, int row, int col, bool release = false,
                   bool motion = false, uint8_t mods = 0) {
  MouseReport m;
  m.button = b;
  m.row = row;
  m.col = col;
  m.release = release;
  m.motion = motion;
  m.mods = mods;
  return m;
}

struct ReportCase {
  const char* name;
  std::string bytes;
  MouseReport want;
};

const std::vector<ReportCase>& report_cases() {
  // The first number is a button plus flags: 4 shift, 8 alt, 16 ctrl, 32 motion, 64 wheel. So 18
  // is 16 + 2, the right button with ctrl, and 35 is 32 + 3, a move with no button; mods holds the
  // three keys as 1, 2 and 4. The older form sends each value as one byte with 32 added: @ + & are
  // 64, 43 and 38, giving 32 (a left drag), column 11 and row 6. Coordinates above 10,000 come out
  // as 10,000.
  static const std::vector<ReportCase> cases = {
      {"left press", "\x1b[<0;10;5M", report(MouseReport::left, 5, 10)},
      {"left release", "\x1b[<0;10;5m", report(MouseReport::left, 5, 10, true)},
      {"left drag", "\x1b[<32;11;5M", report(MouseReport::left, 5, 11, false, true)},
      {"middle press", "\x1b[<1;80;25M", report(MouseReport::middle, 25, 80)},
      {"right press", "\x1b[<2;1;1M", report(MouseReport::right, 1, 1)},
      {"move, no button", "\x1b[<35;7;3M", report(MouseReport::none, 3, 7, false, true)},
      {"wheel up", "\x1b[<64;3;4M", report(MouseReport::wheel_up, 4, 3)},
      {"wheel down", "\x1b[<65;3;4M", report(MouseReport::wheel_down, 4, 3)},
      {"shift left", "\x1b[<4;2;2M", report(MouseReport::left, 2, 2, false, false, 1)},
      {"alt left", "\x1b[<8;2;2M", report(MouseReport::left, 2, 2, false, false, 2)},
      {"ctrl right", "\x1b[<18;2;2M", report(MouseReport::right, 2, 2, false, false, 4)},
      {"beyond 223", "\x1b[<0;300;250M", report(MouseReport::left, 250, 300)},
      {"beyond 10,000", "\x1b[<0;99999;1000000000M", report(MouseReport::left, 10000, 10000)},
      {"button 8", "\x1b[<128;5;5M", report(MouseReport::other, 5, 5)},
      {"older form, press", std::string("\x1b[M !!"), report(MouseReport::left, 1, 1)},
      {"older form, release at 223", std::string("\x1b[M#\xff\xff"),
       report(MouseReport::none, 223, 223, true)},
      {"older form, drag", std::string("\x1b[M@+&"), report(MouseReport::left, 6, 11, false, true)},
  };
  return cases;
}

TEST(MouseDecode, RealReportsDecodeWhereverTheReadsCutThem) {
  for (const ReportCase& c : report_cases()) {
    // Every prefix, the bare Escape included, has to be held back rather than turned into a key.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      InputDecoder d;
      std::vector<InputItem> items = decode_cut(c.bytes, {cut}, &d);
      ASSERT_EQ(items.size(), 1u) << c.name << " cut at " << cut << ": " << describe(items);
      ASSERT_EQ(items[0].kind, InputItem::a_mouse) << c.name;
      EXPECT_EQ(items[0].mouse, c.want) << c.name << " cut at " << cut << ": " << describe(items);
    }
  }
}

TEST(MouseDecode, ReportsBetweenKeysLeaveTheKeysAlone) {
  // The Escape in front of the second report must come out as a key of its own without spoiling
  // the report. The broken-off report is given up when the Escape of the down arrow follows; its
  // bytes vanish and the arrow still decodes.
  std::string bytes = std::string("a\x1b[<0;3;4M") + "\x1b[A" + "\x1b\x1b[<0;3;4m" + "\x1b[M !!" +
                      "b" + "\x1b[<0;3" /* broken off */ + "\x1b[B";
  std::vector<InputItem> items = decode(bytes);
  std::string want = "key(97,30) mouse(b0 m0 r4 c3) key(0,72) key(27,1) mouse(b0 up m0 r4 c3) "
                     "mouse(b0 m0 r1 c1) key(98,48) key(0,80) ";
  EXPECT_EQ(describe(items), want);
  // The same in reads of every size.
  for (size_t step = 1; step < 8; ++step) {
    std::vector<size_t> cuts;
    for (size_t at = step; at < bytes.size(); at += step) cuts.push_back(at);
    InputDecoder d;
    EXPECT_EQ(describe(decode_cut(bytes, cuts, &d)), want) << "reads of " << step;
  }
}

TEST(MouseDecode, ATruncatedReportAtTheEndIsDroppedNotTyped) {
  // The last of these is complete but has four numbers where a report has three; it is dropped as
  // well. The + 1 keeps the Escape byte out of the message.
  for (const char* bytes : {"\x1b[<0;3", "\x1b[<", "\x1b[M!", "\x1b[<0;1;2;3M"}) {
    EXPECT_EQ(describe(decode(bytes)), "") << bytes + 1;
  }
}

TEST(MouseDecode, APasteIsOneItemWithSequencesInsideAsText) {
  // \x1b[20 and \x1b[201 begin like the closing \x1b[201~ and break off at a space, so their bytes
  // have to go back into the text. The key sequences, Ctrl-C, CR LF and the mouse report must stay
  // text too.
  std::string inside = "hi \x1b[21~ \x1b\x1b[A \x1b[20 \x1b[201 \x03\r\n\x1b[<0;1;1M end";
  std::string bytes = "x\x1b[200~" + inside + "\x1b[201~y";
  std::string want = "key(120,45) paste(" + inside + "|0) key(121,21) ";
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    InputDecoder d;
    EXPECT_EQ(describe(decode_cut(bytes, {cut}, &d)), want) << "cut at " << cut;
  }
}

TEST(MouseDecode, AHugePasteKeepsTheLimitAndCountsTheRest) {
  // Ten times the limit of 1 MiB: 1,048,576 bytes are kept and 9,437,184 are counted as dropped.
  // The closing bracket must still be recognised while text is being dropped, or the q would be
  // lost.
  std::string body(10u << 20, 'z');  // 10 MiB
  std::string bytes = "\x1b[200~" + body + "\x1b[201~q";
  InputDecoder d;
  std::vector<size_t> cuts;
  for (size_t at = 4096; at < bytes.size(); at += 4096) cuts.push_back(at);
  std::vector<InputItem> items = decode_cut(bytes, cuts, &d);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, InputItem::a_paste);
  EXPECT_EQ(items[0].text.size(), size_t{1} << 20);
  EXPECT_EQ(items[0].dropped, body.size() - (size_t{1} << 20));
  EXPECT_EQ(items[1].key.character, 'q') << "typing goes on after the paste";
}

TEST(MouseDecode, APasteThatNeverEndsIsFinishedAndTypingGoesOn) {
  InputDecoder d;
  // The end flag in decode_cut uses up the partial closing bracket but does not close the paste,
  // so there is no item yet. finish_paste hands the text over, and the partial bracket is then
  // part of it.
  std::vector<InputItem> items = decode_cut("\x1b[200~abc\x1b[20", {}, &d);
  EXPECT_TRUE(items.empty());
  EXPECT_TRUE(d.in_paste());
  d.finish_paste(&items);
  EXPECT_FALSE(d.in_paste());
  EXPECT_EQ(describe(items), "paste(abc\x1b[20|0) ");
  items.clear();
  std::string later = "k\x1b[201~";
  size_t used = d.decode(reinterpret_cast<const uint8_t*>(later.data()), later.size(), true, &items);
  EXPECT_EQ(used, later.size());
  EXPECT_EQ(describe(items), "key(107,37) ") << "a late closing bracket alone is nothing";
}

TEST(MouseDecode, WithPastesOffThePasteIsTypedAsKeys) {
  InputDecoder d;
  d.set_pastes(false);
  EXPECT_EQ(describe(decode_cut("\x1b[200~ab\x1b[201~", {}, &d)), "key(97,30) key(98,48) ");
}

TEST(MouseDecode, TheDriversButtonsFollowPressesReleasesAndMoves) {
  // buttons_after takes the mask held before and returns the new one, so each result feeds the
  // next call. A press or release of a named button changes its own bit, motion and the wheel
  // change nothing, and a release with button none clears the whole mask.
  int held = pc::buttons_after(report(MouseReport::left, 1, 1), 0);
  EXPECT_EQ(held, pc::kMouseLeftBit);
  held = pc::buttons_after(report(MouseReport::right, 1, 1), held);
  EXPECT_EQ(held, pc::kMouseLeftBit | pc::kMouseRightBit);
  held = pc::buttons_after(report(MouseReport::left, 2, 2, false, true), held);
  EXPECT_EQ(held, pc::kMouseLeftBit | pc::kMouseRightBit) << "a drag changes no button";
  held = pc::buttons_after(report(MouseReport::left, 2, 2, true), held);
  EXPECT_EQ(held, pc::kMouseRightBit);
  EXPECT_EQ(pc::buttons_after(report(MouseReport::wheel_up, 2, 2), held), held);
  EXPECT_EQ(pc::buttons_after(report(MouseReport::none, 2, 2, true), held), 0)
      << "the older release names no button";
}

TEST(MouseDecode, TheClipboardSequenceIsMadeFromTheTerminalsMs) {
  // One byte left over is padded with ==, two with =, and three need nothing. The last case has
  // bytes above 7Fh, which would encode wrongly if they were sign-extended.
  EXPECT_EQ(pc::base64(""), "");
  EXPECT_EQ(pc::base64("M"), "TQ==");
  EXPECT_EQ(pc::base64("Ma"), "TWE=");
  EXPECT_EQ(pc::base64("Man"), "TWFu");
  EXPECT_EQ(pc::base64("\xE2\x95\x94\n"), "4pWUCg==");
  // In the terminal's string %p1 takes the selection, c, and %p2 the base64 text. Text one byte
  // over the limit gives no sequence at all instead of a shortened one.
  EXPECT_EQ(pc::clipboard_sequence("\x1b]52;%p1%s;%p2%s\a", "Man"), "\x1b]52;c;TWFu\a");
  EXPECT_EQ(pc::clipboard_sequence("", "Man"), "") << "no Ms, no sequence";
  EXPECT_EQ(pc::clipboard_sequence("\x1b]52;%p1%s;%p2%s\a",
                                   std::string(pc::kMostClipboardBytes + 1, 'a')),
            "");
}

}  // namespace
}  // namespace vemra::test

#include "harness.h"
#include "sample_screens.h"
#include "terminal/render.h"

namespace vemra::test {
namespace {

// Glyphs written by a frame: characters outside escape sequences and
// controls.
int glyphs_in(const std::string& out) {
  int n = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B && i + 1 < out.size() && out[i + 1] == '[') {
      // Steps over Escape and the bracket first, because [ itself lies in the range 40h to 7Eh
      // that ends a sequence. The ++i of the for loop then passes the final byte.
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    // UTF-8 continuation bytes (10xxxxxx) are left out, so a three-byte box character such as E2
    // 95 94 counts once.
    if (b >= 0x20 && (b & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The pointer drawn over the picture by the renderer like any cell: a move
// sends its old cell and its new one, and only their colours and a cursor
// move besides (two cells with both colours changed at most).
TEST_F(PcTest, APointerMoveSendsOnlyItsOldAndNewCells) {
  pc::mouse_set_host_present(true);
  pc::mouse_reset(nullptr);
  pc::mouse_show_pointer();
  uint8_t picture[pc::kScreenBytes];
  samples::form_screen(picture);
  pc::Renderer renderer{pc::TerminalProfile{}};
  pc::CursorState hidden{0, 0, 0x20, 0, false};
  // Each frame starts from the untouched picture, so the cell the pointer has left returns to its
  // own look without being erased. The renderer is shared between frames and sends what differs
  // from the last one.
  auto frame_at = [&](int row, int col) {
    pc::mouse_host_report(row, col, 0);
    uint8_t cells[pc::kScreenBytes];
    std::memcpy(cells, picture, sizeof cells);
    pc::mouse_draw_pointer(cells);
    std::string out;
    renderer.frame(cells, false, hidden, &out);
    return out;
  };
  // Paints the screen for the first time; the output is not checked, but the next frames are
  // measured against it.
  frame_at(11, 20);
  for (auto [row, col] : std::vector<std::pair<int, int>>{{11, 21}, {12, 21}, {3, 60}}) {
    std::string out = frame_at(row, col);
    EXPECT_EQ(glyphs_in(out), 2) << row << "," << col << " " << ::testing::PrintToString(out);
    EXPECT_LE(out.size(), 60u) << ::testing::PrintToString(out);
  }
  EXPECT_EQ(frame_at(3, 60), "") << "no move, nothing to send";
  pc::mouse_hide_pointer();
  uint8_t cells[pc::kScreenBytes];
  std::memcpy(cells, picture, sizeof cells);
  pc::mouse_draw_pointer(cells);
  std::string out;
  renderer.frame(cells, false, hidden, &out);
  EXPECT_EQ(glyphs_in(out), 1) << "hiding puts the cell back";
}

}  // namespace
}  // namespace vemra::test
