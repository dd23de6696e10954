#include "terminal/keydecode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vemra::test {
namespace {

using pc::PcKey;

std::vector<PcKey> decode_all(const std::string& bytes, bool at_end = true) {
  std::vector<PcKey> keys;
  size_t used =
      pc::decode_keys(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at_end, &keys);
  EXPECT_EQ(used, bytes.size()) << "bytes left over";
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  uint8_t character, scan;
};

std::string show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char buf[8];
    if (c < 0x20 || c >= 0x7F)
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
    else
      std::snprintf(buf, sizeof buf, "%c", c);
    out += buf;
  }
  return out;
}

// Every key the programs name, as xterm and tmux (TERM=tmux-256color, keypad
// mode on) send it, and the common variants of other terminals.
const KeyCase kKeys[] = {
    {"F1 ss3", "\x1bOP", 0, 59},
    {"F1 vt220", "\x1b[11~", 0, 59},
    {"F1 linux", "\x1b[[A", 0, 59},
    {"F2", "\x1bOQ", 0, 60},
    {"F3", "\x1bOR", 0, 61},
    {"F3 kitty", "\x1b[13~", 0, 61},
    {"F4", "\x1bOS", 0, 62},
    {"F5", "\x1b[15~", 0, 63},
    {"F6", "\x1b[17~", 0, 64},
    {"F7", "\x1b[18~", 0, 65},
    {"F8", "\x1b[19~", 0, 66},
    {"F9", "\x1b[20~", 0, 67},
    {"F10", "\x1b[21~", 0, 68},
    {"Shift-F1 xterm", "\x1b[1;2P", 0, 84},
    {"Ctrl-F1", "\x1b[1;5P", 0, 94},
    {"Alt-F9 xterm", "\x1b[20;3~", 0, 112},
    {"Alt-F10 xterm", "\x1b[21;3~", 0, 113},
    {"Alt-F9 as ESC prefix", "\x1b\x1b[20~", 0, 112},
    {"Alt-F1 ss3 modifier", "\x1bO3P", 0, 104},
    {"Home xterm", "\x1b[H", 0, 71},
    {"Home app mode", "\x1bOH", 0, 71},
    {"Home tmux", "\x1b[1~", 0, 71},
    {"Home rxvt", "\x1b[7~", 0, 71},
    {"End xterm", "\x1b[F", 0, 79},
    {"End app mode", "\x1bOF", 0, 79},
    {"End tmux", "\x1b[4~", 0, 79},
    {"End rxvt", "\x1b[8~", 0, 79},
    {"Up", "\x1b[A", 0, 72},
    {"Up app mode", "\x1bOA", 0, 72},
    {"Down app mode", "\x1bOB", 0, 80},
    {"Left app mode", "\x1bOD", 0, 75},
    {"Right app mode", "\x1bOC", 0, 77},
    {"PgUp", "\x1b[5~", 0, 73},
    {"PgDn", "\x1b[6~", 0, 81},
    {"Ins", "\x1b[2~", 0, 82},
    {"Del", "\x1b[3~", 0, 83},
    {"Ctrl-Left", "\x1b[1;5D", 0, 115},
    {"Ctrl-Right", "\x1b[1;5C", 0, 116},
    {"Ctrl-End", "\x1b[1;5F", 0, 117},
    {"Ctrl-End vt220", "\x1b[4;5~", 0, 117},
    {"Ctrl-PgUp", "\x1b[5;5~", 0, 132},
    {"Ctrl-PgDn", "\x1b[6;5~", 0, 118},
    {"Ctrl-Home", "\x1b[1;5H", 0, 119},
    {"Shift-Up keeps Up", "\x1b[1;2A", 0, 72},
    {"Alt-Left", "\x1b[1;3D", 0, 155},
    {"Shift-Tab", "\x1b[Z", 0, 15},
    {"Alt-W", "\x1bw", 0, 17},
    {"Alt-I", "\x1bi", 0, 23},
    {"Alt-D",
     "\x1b"
     "d",
     0, 32},
    {"Alt-F",
     "\x1b"
     "f",
     0, 33},
    {"Alt-X", "\x1bx", 0, 45},
    {"Alt-Shift-X", "\x1bX", 0, 45},
    {"Alt-C",
     "\x1b"
     "c",
     0, 46},
    {"Alt-B",
     "\x1b"
     "b",
     0, 48},
    {"Alt-M", "\x1bm", 0, 50},
    {"Alt-1",
     "\x1b"
     "1",
     0, 120},
    {"Alt-0",
     "\x1b"
     "0",
     0, 129},
    {"Alt-Esc", "\x1b\x1b", 0, 1},
    {"Ctrl-Alt-D as Alt-D", "\x1b\x04", 0, 32},
    {"Ctrl-Alt-W as Alt-W", "\x1b\x17", 0, 17},
    {"Ctrl-Alt-D modifyOtherKeys", "\x1b[27;7;100~", 0, 32},
    {"Enter", "\r", 13, 28},
    {"Ctrl-J as Ctrl-Enter", "\n", 10, 28},
    {"Tab", "\t", 9, 15},
    {"Esc alone", "\x1b", 27, 1},
    {"Backspace DEL", "\x7f", 8, 14},
    {"Backspace BS", "\x08", 8, 14},
    {"Ctrl-P", "\x10", 16, 25},
    {"Ctrl-A", "\x01", 1, 30},
    {"Ctrl-C", "\x03", 3, 46},
    {"a", "a", 'a', 30},
    {"A", "A", 'A', 30},
    {"space", " ", ' ', 57},
    {"digit", "7", '7', 8},
    {"punctuation", ";", ';', 39},
    {"e acute UTF-8", "\xc3\xa9", 0x82, 0},
    {"pound sign UTF-8", "\xc2\xa3", 0x9C, 0},
    {"box drawing UTF-8", "\xe2\x95\x90", 0xCD, 0},
    // modifyOtherKeys (xterm, and tmux with extended-keys)
    {"Ctrl-Enter modifyOtherKeys", "\x1b[27;5;13~", 10, 28},
    {"Ctrl-Enter tmux", "\x1b[13;5u", 10, 28},
    {"Shift-Tab modifyOtherKeys", "\x1b[27;2;9~", 0, 15},
    {"Ctrl-P modifyOtherKeys 2", "\x1b[27;5;112~", 16, 25},
    {"Alt-X modifyOtherKeys 2", "\x1b[27;3;120~", 0, 45},
    // kitty keyboard protocol, flag 1
    {"Esc kitty", "\x1b[27u", 27, 1},
    {"Ctrl-Enter kitty", "\x1b[13;5u", 10, 28},
    {"Ctrl-P kitty", "\x1b[112;5u", 16, 25},
    {"Ctrl-Shift-P kitty", "\x1b[112;6u", 16, 25},
    {"Alt-X kitty", "\x1b[120;3u", 0, 45},
    {"Alt-1 kitty", "\x1b[49;3u", 0, 120},
    {"Alt-X kitty with Num Lock", "\x1b[120;131u", 0, 45},
    {"kitty keypad 7", "\x1b[57406u", '7', 71},
    {"kitty keypad Enter", "\x1b[57414u", 13, 28},
    {"kitty keypad Up", "\x1b[57419u", 0, 72},
    {"kitty F1", "\x1b[P", 0, 59},
    // application keypad
    {"keypad Enter", "\x1bOM", 13, 28},
    {"keypad 5", "\x1bOu", '5', 76},
    {"keypad minus", "\x1bOm", '-', 74},
};

TEST(KeyDecode, EveryNamedKeyDecodesToItsPcKey) {
  for (const KeyCase& k : kKeys) {
    auto keys = decode_all(k.bytes);
    ASSERT_EQ(keys.size(), 1u) << k.name << " " << show(k.bytes);
    EXPECT_EQ(keys[0], (PcKey{k.character, k.scan}))
        << k.name << " " << show(k.bytes) << " gave " << int(keys[0].character) << "/"
        << int(keys[0].scan);
  }
}

TEST(KeyDecode, PrintableAsciiGetsUsScanCodes) {
  const std::string text = "qwertyuiopasdfghjklzxcvbnm1234567890-=[];',./`\\";
  auto keys = decode_all(text);
  ASSERT_EQ(keys.size(), text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(keys[i].character, static_cast<uint8_t>(text[i]));
    EXPECT_NE(keys[i].scan, 0) << text[i];
  }
}

TEST(KeyDecode, SequencesInARowEachGiveOneKey) {
  auto keys = decode_all("ab\x1b[A\x1b[1;5Dq\x1bOP\x1b[20;3~\r");
  std::vector<PcKey> want = {{'a', 30}, {'b', 48}, {0, 72},  {0, 115},
                             {'q', 16}, {0, 59},   {0, 112}, {13, 28}};
  EXPECT_EQ(keys, want);
}

TEST(KeyDecode, PrefixesWaitForMoreUnlessTheTimeoutHasPassed) {
  for (std::string prefix : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[20;3", "\xe2\x95"}) {
    auto step =
        pc::decode_key(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size(), false);
    EXPECT_EQ(step.status, pc::DecodeStatus::incomplete) << show(prefix);
  }
  // After the timeout a lone ESC is the Esc key and the rest is dropped.
  EXPECT_EQ(decode_all("\x1b"), (std::vector<PcKey>{{27, 1}}));
  EXPECT_TRUE(decode_all("\x1b[1;5").empty());
  EXPECT_TRUE(decode_all("\xe2\x95").empty());
  // ESC O followed by nothing is Alt-O.
  EXPECT_EQ(decode_all("\x1bO"), (std::vector<PcKey>{{0, 24}}));
}

TEST(KeyDecode, UnknownAndMalformedSequencesAreDroppedWhole) {
  // Unknown finals, reports, too many digits, bracketed paste markers, F13,
  // Unicode with no code page 437 glyph, bad UTF-8: nothing gets typed.
  for (std::string junk :
       {std::string("\x1b[99~"), std::string("\x1b[?1;2c"), std::string("\x1b[>0;276;0c"),
        std::string("\x1b[200~"), std::string("\x1b[25~"), std::string("\x1b[57376u"),
        std::string("\x1b[1;5q"), std::string("\xe2\x82\xac"), std::string("\xff"),
        std::string("\x80"), std::string("\x1b[12;3:3u"), std::string("\x1b[E")}) {
    auto keys = decode_all(junk);
    EXPECT_TRUE(keys.empty()) << show(junk) << " gave " << keys.size() << " keys";
  }
  // A sequence cut short by a control byte loses only its own bytes.
  EXPECT_EQ(decode_all("\x1b[1;\rx"), (std::vector<PcKey>{{13, 28}, {'x', 45}}));
  // Junk between keys does not swallow its neighbours.
  EXPECT_EQ(decode_all("a\x1b[99~b"), (std::vector<PcKey>{{'a', 30}, {'b', 48}}));
  // A runaway parameter string is given up on without waiting for ever.
  std::string runaway = "\x1b[" + std::string(80, '1');
  auto step =
      pc::decode_key(reinterpret_cast<const uint8_t*>(runaway.data()), runaway.size(), false);
  EXPECT_EQ(step.status, pc::DecodeStatus::dropped);
}

TEST(KeyDecode, ARunOfEscapesIsAltEscPairsWhateverItsLength) {
  // A million Escape bytes (line noise, a paste): one Alt-Esc per pair, decoded
  // in one pass without using more stack for a longer run; only the last pair
  // waits, as it may begin Alt + a sequence.
  const std::string run(1000000, '\x1b');
  std::vector<PcKey> keys;
  size_t used =
      pc::decode_keys(reinterpret_cast<const uint8_t*>(run.data()), run.size(), false, &keys);
  EXPECT_EQ(used, run.size() - 2);
  ASSERT_EQ(keys.size(), run.size() / 2 - 1);
  EXPECT_EQ(keys.front(), (PcKey{0, 1}));
  EXPECT_EQ(keys.back(), (PcKey{0, 1}));
  // An odd one at the end is a prefix until the timeout, then the Esc key.
  auto odd = decode_all(std::string(5, '\x1b'));
  EXPECT_EQ(odd, (std::vector<PcKey>{{0, 1}, {0, 1}, {27, 1}}));
  // The Alt prefix is taken once: ESC ESC x is Alt-Esc, then x.
  EXPECT_EQ(decode_all("\x1b\x1bx"), (std::vector<PcKey>{{0, 1}, {'x', 45}}));
  EXPECT_EQ(decode_all("\x1b\x1b\x1b[20~"), (std::vector<PcKey>{{0, 1}, {0, 67}}));
}

TEST(KeyDecode, ARunawaySequenceDecodesTheSameHoweverTheReadsCutIt) {
  const std::string bytes = "\x1b[" + std::string(70, '1') + "Ax";
  std::vector<PcKey> at_once = decode_all(bytes);
  std::vector<PcKey> in_reads;
  std::string pending;
  for (size_t pos = 0; pos < bytes.size(); pos += 16) {
    pending += bytes.substr(pos, 16);
    size_t used = pc::decode_keys(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(),
                                  false, &in_reads);
    pending.erase(0, used);
  }
  pc::decode_keys(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(), true,
                  &in_reads);
  EXPECT_EQ(in_reads, at_once);
  EXPECT_EQ(at_once.back(), (PcKey{'x', 45}));
}

TEST(KeyDecode, StopsAfterTheKeysAskedFor) {
  const std::string text = "ab\x1b[Acd";
  std::vector<PcKey> keys;
  size_t used =
      pc::decode_keys(reinterpret_cast<const uint8_t*>(text.data()), text.size(), true, &keys, 3);
  EXPECT_EQ(used, 5u);  // a, b and Up; c and d wait
  EXPECT_EQ(keys, (std::vector<PcKey>{{'a', 30}, {'b', 48}, {0, 72}}));
}

TEST(KeyDecode, EscapeDelayFollowsEscdelay) {
  unsetenv("ESCDELAY");
  EXPECT_EQ(pc::escape_delay_ms(), 25);
  setenv("ESCDELAY", "100", 1);
  EXPECT_EQ(pc::escape_delay_ms(), 100);
  setenv("ESCDELAY", "soon", 1);
  EXPECT_EQ(pc::escape_delay_ms(), 25);
  unsetenv("ESCDELAY");
}

}  // namespace
}  // namespace vemra::test
