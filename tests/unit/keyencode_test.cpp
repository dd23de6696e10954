// The key encoder against the key decoder: every key the decoder can
// produce comes back as itself after a trip through the encoder's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/keydecode.h"
#include "terminal/keyencode.h"

namespace vemra::test {
namespace {

// Encodes character and scan code pairs into terminal bytes, decodes those bytes again and expects
// the same single pair back. Irregular scan codes are listed by hand, and regular runs are counted
// up from a first code. Printable characters take their scan codes from the decoder itself, so
// that test checks only that the two sides agree. The last test compares literal byte strings,
// because a round trip alone would also pass if both sides shared the same wrong sequence.
struct Named {
  const char* name;
  uint8_t character, scan;
};

std::vector<Named> named_keys() {
  // Keys with the same scan code differ by character: Tab is 9/15 and Shift-Tab 0/15. The accented
  // and box characters have scan code 0, as the decoder gives for text outside ASCII.
  std::vector<Named> keys = {
      {"Up", 0, 72},
      {"Down", 0, 80},
      {"Left", 0, 75},
      {"Right", 0, 77},
      {"Home", 0, 71},
      {"End", 0, 79},
      {"PgUp", 0, 73},
      {"PgDn", 0, 81},
      {"Ins", 0, 82},
      {"Del", 0, 83},
      {"Ctrl-Home", 0, 119},
      {"Ctrl-End", 0, 117},
      {"Ctrl-PgUp", 0, 132},
      {"Ctrl-PgDn", 0, 118},
      {"Ctrl-Left", 0, 115},
      {"Ctrl-Right", 0, 116},
      {"Ctrl-Up", 0, 141},
      {"Ctrl-Down", 0, 145},
      {"Ctrl-Ins", 0, 146},
      {"Ctrl-Del", 0, 147},
      {"Alt-Home", 0, 151},
      {"Alt-Up", 0, 152},
      {"Alt-PgUp", 0, 153},
      {"Alt-Left", 0, 155},
      {"Alt-Right", 0, 157},
      {"Alt-End", 0, 159},
      {"Alt-Down", 0, 160},
      {"Alt-PgDn", 0, 161},
      {"Alt-Ins", 0, 162},
      {"Alt-Del", 0, 163},
      {"Shift-Tab", 0, 15},
      {"Tab", 9, 15},
      {"Enter", 13, 28},
      {"Esc", 27, 1},
      {"Backspace", 8, 14},
      {"F11", 0, 133},
      {"F12", 0, 134},
      {"Shift-F11", 0, 135},
      {"Shift-F12", 0, 136},
      {"Ctrl-F11", 0, 137},
      {"Ctrl-F12", 0, 138},
      {"Alt-F11", 0, 139},
      {"Alt-F12", 0, 140},
      {"Alt-minus", 0, 130},
      {"Alt-equals", 0, 131},
      {"Ctrl-backslash", 28, 43},
      {"Ctrl-]", 29, 27},
      {"e acute", 0x82, 0},
      {"box corner", 0xC9, 0},
      {"pound", 0x9C, 0},
      {"Alt-Backspace", 0, 14},
      {"Alt-Enter", 0, 28},
      {"Alt-Esc", 0, 1},
  };
  static const char* const kFNames[] = {"F1", "F2", "F3", "F4", "F5",
                                        "F6", "F7", "F8", "F9", "F10"};
  static std::vector<std::string> names;  // the table's names stay alive
  // The entries in keys hold c_str() pointers into these strings, so the vector must not
  // reallocate while it grows. One call adds 98 names: 40 function keys, 26 Alt letters, 10 Alt
  // digits and 22 Ctrl letters.
  names.reserve(200);
  for (int n = 0; n < 10; ++n) {
    const char* prefix[] = {"", "Shift-", "Ctrl-", "Alt-"};
    const uint8_t base[] = {59, 84, 94, 104};
    for (int m = 0; m < 4; ++m) {
      names.push_back(std::string(prefix[m]) + kFNames[n]);
      // The ten function keys run upwards from each modifier's base, so Alt-F9 (m = 3, n = 8) is
      // 104 + 8 = 112. F11 and F12 do not continue these runs and are in the table above.
      keys.push_back({names.back().c_str(), 0, static_cast<uint8_t>(base[m] + n)});
    }
  }
  // Alt and each letter, Alt and each digit: the scan code of the key.
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const uint8_t first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i) {
      names.push_back(std::string("Alt-") + rows[r][i]);
      // Scan codes follow the keyboard row, not the alphabet: Alt-D is the third key of the second
      // row, 30 + 2 = 32.
      keys.push_back({names.back().c_str(), 0, static_cast<uint8_t>(first[r] + i)});
    }
  for (int d = 0; d < 10; ++d) {
    names.push_back(std::string("Alt-") + "1234567890"[d]);
    // The digit string starts with 1 and ends with 0, so Alt-1 is 120 and Alt-0 is 129.
    keys.push_back({names.back().c_str(), 0, static_cast<uint8_t>(120 + d)});
  }
  // Ctrl and a letter keeps the letter's scan code (Ctrl-H, -I, -J and -M
  // are Backspace, Tab, Ctrl-Enter and Enter, as the terminal sends them).
  for (int c = 1; c <= 26; ++c) {
    // These four bytes decode with the scan code of the other key, not the letter's: 8 with 35 for
    // H would come back as 8 with 14, and the comparison would fail.
    if (c == 8 || c == 9 || c == 10 || c == 13) continue;
    // Indexed by the letter's place in the alphabet: Ctrl-P is 16, so entry 15 gives 25.
    static const uint8_t kLetterScan[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    names.push_back(std::string("Ctrl-") + static_cast<char>('A' + c - 1));
    keys.push_back({names.back().c_str(), static_cast<uint8_t>(c), kLetterScan[c - 1]});
  }
  return keys;
}

// Packs the key with the scan code in the high byte, so Up (0, 72) goes in as 0x4800. The caller
// also gets the encoded bytes for its own checks.
pc::PcKey round_trip(uint8_t character, uint8_t scan, std::string* bytes) {
  *bytes = pc::key_bytes_for_shell(static_cast<uint16_t>(scan << 8 | character), 0x7F);
  std::vector<pc::PcKey> keys;
  // The input is marked as ended; otherwise the single byte of the Esc key would be held back as a
  // possible prefix.
  size_t used =
      pc::decode_keys(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), true, &keys);
  EXPECT_EQ(used, bytes->size());
  // A sequence that split into two keys must fail even when the first one is right.
  EXPECT_EQ(keys.size(), 1u);
  // With nothing decoded there is no keys[0] to read; 0xFF/0xFF matches no key tested here, so the
  // caller's comparison fails too.
  return keys.empty() ? pc::PcKey{0xFF, 0xFF} : keys[0];
}

TEST(KeyEncode, EveryNamedKeyComesBackFromItsBytes) {
  for (const Named& k : named_keys()) {
    // Names the key in failures raised inside round_trip as well, which does not know it.
    SCOPED_TRACE(k.name);
    std::string bytes;
    pc::PcKey back = round_trip(k.character, k.scan, &bytes);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(back, (pc::PcKey{k.character, k.scan}));
  }
}

TEST(KeyEncode, EveryPrintableCharacterComesBackAsTheKeyTheDecoderGivesForIt) {
  for (int c = 0x20; c < 0x7F; ++c) {
    uint8_t byte = static_cast<uint8_t>(c);
    std::vector<pc::PcKey> typed;
    pc::decode_keys(&byte, 1, true, &typed);
    // Stops the test here, since typed[0] is read below.
    ASSERT_EQ(typed.size(), 1u) << c;
    std::string bytes;
    EXPECT_EQ(round_trip(typed[0].character, typed[0].scan, &bytes), typed[0]) << c;
    EXPECT_EQ(bytes, std::string(1, static_cast<char>(c)));
  }
}

TEST(KeyEncode, BackspaceIsTheTerminalsEraseAndKeysNoTerminalSendsAreNothing) {
  // The second argument is the byte Backspace turns into; the key itself is 8/14 in both calls.
  EXPECT_EQ(pc::key_bytes_for_shell(14 << 8 | 8, 0x08), "\x08");
  EXPECT_EQ(pc::key_bytes_for_shell(14 << 8 | 8, 0x7F), "\x7f");
  // With character 0 this key has no bytes, though the decoder gives '5' with the same scan code
  // 76 for the keypad digit.
  EXPECT_EQ(pc::key_bytes_for_shell(76 << 8, 0x7F), "");  // keypad 5
  EXPECT_EQ(pc::key_bytes_for_shell(255 << 8, 0x7F), "");
  // The bytes of the keys a shell reads most, as xterm sends them.
  EXPECT_EQ(pc::key_bytes_for_shell(72 << 8, 0x7F), "\x1b[A");
  EXPECT_EQ(pc::key_bytes_for_shell(59 << 8, 0x7F), "\x1bOP");
  EXPECT_EQ(pc::key_bytes_for_shell(63 << 8, 0x7F), "\x1b[15~");
  EXPECT_EQ(pc::key_bytes_for_shell(115 << 8, 0x7F), "\x1b[1;5D");
  // Plain F1 is ESC O P, but with Ctrl it takes the bracket form, where modifier 5 stands for
  // Ctrl.
  EXPECT_EQ(pc::key_bytes_for_shell(94 << 8, 0x7F), "\x1b[1;5P");
  EXPECT_EQ(pc::key_bytes_for_shell(132 << 8, 0x7F), "\x1b[5;5~");
}

}  // namespace
}  // namespace vemra::test
