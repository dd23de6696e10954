// The named codes against the PC's own numbers, written out here once, so
// that an edit of a name's value cannot pass unseen.
#include "pc/pc_codes.h"

#include <gtest/gtest.h>

#include <cctype>

#include "pc/backend.h"

namespace vemra::test {
namespace {

// Pins the named key, character, cursor and scroll codes to numbers written out by hand, so a
// changed constant fails under its own name. The first test goes through a table of such pairs,
// built by the CODE macro. The second reaches the Alt-letter codes another way, by asking
// us_scan_code() for the key that types the letter. A code changed on purpose therefore needs its
// number changed here, and an Alt-letter must still agree with the keyboard layout.
struct NamedCode {
  const char* name;
  int16_t value;
  int pc;
};

// The # turns the name into text for the failure message, while pc::name takes its value, so the
// two cannot drift apart. Braces forbid narrowing: a constant too large for int16_t stops the
// build instead of wrapping round.
#define CODE(name, pc_value) \
  { #name, pc::name, pc_value }

// Equal numbers are allowed, and the test does not look for duplicates. Tab and Shift-Tab are both
// 15, and 16 is Ctrl-P as a character but Q as a scan code, so a number means nothing until it is
// known which kind it is.
TEST(PcCodes, EachNameHasThePcValue) {
  // The numbers do not run on from key to key: F1 to F10 are 59 to 68, but F11 is 133. Write a new
  // entry's number out rather than working it out from a neighbour.
  const NamedCode kCodes[] = {
      // character codes
      CODE(kCharBackspace, 8),
      CODE(kCharTab, 9),
      CODE(kCharCtrlEnter, 10),
      CODE(kCharEnter, 13),
      CODE(kCharCtrlP, 16),
      CODE(kCharEscape, 27),
      CODE(kCharSpace, 32),
      // main keys
      CODE(kScanEscape, 1),
      CODE(kScan1, 2),
      CODE(kScan2, 3),
      CODE(kScan6, 7),
      CODE(kScanMinus, 12),
      CODE(kScanEquals, 13),
      CODE(kScanBackspace, 14),
      CODE(kScanTab, 15),
      CODE(kScanShiftTab, 15),
      CODE(kScanQ, 16),
      CODE(kScanLeftBracket, 26),
      CODE(kScanRightBracket, 27),
      CODE(kScanEnter, 28),
      CODE(kScanA, 30),
      CODE(kScanBackslash, 43),
      CODE(kScanComma, 51),
      CODE(kScanSlash, 53),
      CODE(kScanSpace, 57),
      // Alt-letters
      CODE(kScanAltQ, 16),
      CODE(kScanAltW, 17),
      CODE(kScanAltE, 18),
      CODE(kScanAltR, 19),
      CODE(kScanAltT, 20),
      CODE(kScanAltY, 21),
      CODE(kScanAltU, 22),
      CODE(kScanAltI, 23),
      CODE(kScanAltO, 24),
      CODE(kScanAltP, 25),
      CODE(kScanAltA, 30),
      CODE(kScanAltS, 31),
      CODE(kScanAltD, 32),
      CODE(kScanAltF, 33),
      CODE(kScanAltG, 34),
      CODE(kScanAltH, 35),
      CODE(kScanAltJ, 36),
      CODE(kScanAltK, 37),
      CODE(kScanAltL, 38),
      CODE(kScanAltZ, 44),
      CODE(kScanAltX, 45),
      CODE(kScanAltC, 46),
      CODE(kScanAltV, 47),
      CODE(kScanAltB, 48),
      CODE(kScanAltN, 49),
      CODE(kScanAltM, 50),
      // function keys
      CODE(kScanF1, 59),
      CODE(kScanF2, 60),
      CODE(kScanF3, 61),
      CODE(kScanF4, 62),
      CODE(kScanF5, 63),
      CODE(kScanF6, 64),
      CODE(kScanF7, 65),
      CODE(kScanF8, 66),
      CODE(kScanF9, 67),
      CODE(kScanF10, 68),
      CODE(kScanShiftF1, 84),
      CODE(kScanCtrlF1, 94),
      CODE(kScanAltF1, 104),
      CODE(kScanAltF9, 112),
      CODE(kScanAltF10, 113),
      CODE(kScanF11, 133),
      CODE(kScanF12, 134),
      CODE(kScanShiftF11, 135),
      CODE(kScanShiftF12, 136),
      CODE(kScanCtrlF11, 137),
      CODE(kScanCtrlF12, 138),
      CODE(kScanAltF11, 139),
      CODE(kScanAltF12, 140),
      // cursor keys and keypad
      CODE(kScanHome, 71),
      CODE(kScanUp, 72),
      CODE(kScanPgUp, 73),
      CODE(kScanLeft, 75),
      CODE(kScanRight, 77),
      CODE(kScanEnd, 79),
      CODE(kScanDown, 80),
      CODE(kScanPgDn, 81),
      CODE(kScanIns, 82),
      CODE(kScanDel, 83),
      CODE(kScanPadStar, 55),
      CODE(kScanPadMinus, 74),
      CODE(kScanPad5, 76),
      CODE(kScanPadPlus, 78),
      // Ctrl and Alt with the rest
      CODE(kScanCtrlLeft, 115),
      CODE(kScanCtrlRight, 116),
      CODE(kScanCtrlEnd, 117),
      CODE(kScanCtrlPgDn, 118),
      CODE(kScanCtrlHome, 119),
      CODE(kScanAlt1, 120),
      CODE(kScanAlt0, 129),
      CODE(kScanAltMinus, 130),
      CODE(kScanAltEquals, 131),
      CODE(kScanCtrlPgUp, 132),
      CODE(kScanCtrlUp, 141),
      CODE(kScanCtrlDown, 145),
      CODE(kScanCtrlIns, 146),
      CODE(kScanCtrlDel, 147),
      CODE(kScanCtrlTab, 148),
      CODE(kScanAltHome, 151),
      CODE(kScanAltUp, 152),
      CODE(kScanAltPgUp, 153),
      CODE(kScanAltLeft, 155),
      CODE(kScanAltRight, 157),
      CODE(kScanAltEnd, 159),
      CODE(kScanAltDown, 160),
      CODE(kScanAltPgDn, 161),
      CODE(kScanAltIns, 162),
      CODE(kScanAltDel, 163),
      CODE(kScanAltTab, 165),
      // cursor types and scroll types
      CODE(kCursorUnderline, 20),
      CODE(kCursorBlock, 21),
      CODE(kCursorHidden, 22),
      CODE(kScrollUp, 2),
      CODE(kScrollDown, 3),
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists every wrong name.
  for (const NamedCode& c : kCodes) EXPECT_EQ(c.value, c.pc) << c.name;
}

#undef CODE

// Alt with a letter gives the letter key's own scan code: each Alt-letter
// name against the keyboard layout the decoder types letters with.
TEST(PcCodes, AltLettersAreTheLetterKeys) {
  // All 26 letters, in keyboard order: the scan codes run 16 to 25, 30 to 38 and 44 to 50, one run
  // for each row of keys.
  const struct {
    char letter;
    int16_t scan;
  } kAltLetters[] = {
      {'q', pc::kScanAltQ}, {'w', pc::kScanAltW}, {'e', pc::kScanAltE}, {'r', pc::kScanAltR},
      {'t', pc::kScanAltT}, {'y', pc::kScanAltY}, {'u', pc::kScanAltU}, {'i', pc::kScanAltI},
      {'o', pc::kScanAltO}, {'p', pc::kScanAltP}, {'a', pc::kScanAltA}, {'s', pc::kScanAltS},
      {'d', pc::kScanAltD}, {'f', pc::kScanAltF}, {'g', pc::kScanAltG}, {'h', pc::kScanAltH},
      {'j', pc::kScanAltJ}, {'k', pc::kScanAltK}, {'l', pc::kScanAltL}, {'z', pc::kScanAltZ},
      {'x', pc::kScanAltX}, {'c', pc::kScanAltC}, {'v', pc::kScanAltV}, {'b', pc::kScanAltB},
      {'n', pc::kScanAltN}, {'m', pc::kScanAltM},
  };
  for (const auto& a : kAltLetters) {
    // The character goes in as an unsigned byte. For 'q' the answer must be 16, the value of
    // kScanAltQ.
    EXPECT_EQ(pc::us_scan_code(static_cast<uint8_t>(a.letter)), a.scan) << a.letter;
    // A scan code names the key and not the character, so 'Q' must give the same 16 as 'q'.
    EXPECT_EQ(pc::us_scan_code(static_cast<uint8_t>(std::toupper(a.letter))), a.scan) << a.letter;
  }
}

}  // namespace
}  // namespace vemra::test
