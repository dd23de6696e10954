#include "terminal/keyencode.h"

#include "pc/cp437.h"
#include "pc/pc_codes.h"

namespace vemra::pc {

namespace {

// The cursor keys' scan codes (plain, Ctrl, Alt) and xterm's sequence for
// each: CSI final, or CSI number ~ when number is not 0.
struct CursorKey {
  uint8_t plain, ctrl, alt;
  int number;
  char final;
};
constexpr CursorKey key(int16_t plain, int16_t ctrl, int16_t alt, int number, char final) {
  return {static_cast<uint8_t>(plain), static_cast<uint8_t>(ctrl), static_cast<uint8_t>(alt),
          number, final};
}
constexpr CursorKey kCursorKeys[] = {
    key(kScanHome, kScanCtrlHome, kScanAltHome, 0, 'H'),
    key(kScanUp, kScanCtrlUp, kScanAltUp, 0, 'A'),
    key(kScanPgUp, kScanCtrlPgUp, kScanAltPgUp, 5, '~'),
    key(kScanLeft, kScanCtrlLeft, kScanAltLeft, 0, 'D'),
    key(kScanRight, kScanCtrlRight, kScanAltRight, 0, 'C'),
    key(kScanEnd, kScanCtrlEnd, kScanAltEnd, 0, 'F'),
    key(kScanDown, kScanCtrlDown, kScanAltDown, 0, 'B'),
    key(kScanPgDn, kScanCtrlPgDn, kScanAltPgDn, 6, '~'),
    key(kScanIns, kScanCtrlIns, kScanAltIns, 2, '~'),
    key(kScanDel, kScanCtrlDel, kScanAltDel, 3, '~'),
};

// xterm's modifier parameters: Shift 2, Alt 3, Ctrl 5.
constexpr int kShiftParam = 2, kAltParam = 3, kCtrlParam = 5;

std::string csi(int number, int mods, char final) {
  std::string s = "\x1b[";
  if (number) s += std::to_string(number);
  if (mods) s += (number ? ";" : "1;") + std::to_string(mods);
  return s + final;
}

// Function key n (1-12) with xterm's modifier parameter (0: none).
std::string function_key(int n, int mods) {
  if (n <= 4) {
    char final = static_cast<char>('P' + n - 1);
    return mods ? csi(0, mods, final) : std::string("\x1bO") + final;
  }
  static const int kNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24};  // F5-F12
  return csi(kNumbers[n - 5], mods, '~');
}

}  // namespace

std::string key_bytes_for_shell(uint16_t key, uint8_t erase) {
  uint8_t ch = static_cast<uint8_t>(key & 0xFF), scan = static_cast<uint8_t>(key >> 8);
  if (ch == kCharBackspace && scan == kScanBackspace)
    return std::string(1, static_cast<char>(erase));
  if (ch != 0 && ch != 0xE0) {
    char buf[4];
    if (ch < 0x80) return std::string(1, static_cast<char>(ch));
    return std::string(buf, utf8_encode(kCp437ToUnicode[ch], buf));
  }
  for (const CursorKey& k : kCursorKeys) {
    if (scan == k.plain) return csi(k.number, 0, k.final);
    if (scan == k.ctrl) return csi(k.number, kCtrlParam, k.final);
    if (scan == k.alt) return csi(k.number, kAltParam, k.final);
  }
  // F1-F10 and their Shift, Ctrl and Alt forms: runs of ten.
  const struct {
    int16_t first;
    int mods;
  } kFunctionRuns[] = {{kScanF1, 0},
                       {kScanShiftF1, kShiftParam},
                       {kScanCtrlF1, kCtrlParam},
                       {kScanAltF1, kAltParam}};
  for (const auto& run : kFunctionRuns)
    if (scan >= run.first && scan < run.first + 10)
      return function_key(scan - run.first + 1, run.mods);
  if (scan >= kScanF11 && scan <= kScanAltF12) {  // F11, F12: plain, Shift, Ctrl, Alt
    static const int kMods[] = {0, kShiftParam, kCtrlParam, kAltParam};
    return function_key(11 + (scan - kScanF11) % 2, kMods[(scan - kScanF11) / 2]);
  }
  if (scan == kScanShiftTab) return "\x1b[Z";
  // Alt and a key with a character of its own: ESC and the key's bytes.
  if (scan == kScanBackspace) return std::string("\x1b") + static_cast<char>(erase);
  if (scan == kScanEnter) return "\x1b\r";
  if (scan == kScanEscape) return "\x1b\x1b";
  if (scan >= kScanAlt1 && scan <= kScanAltEquals)  // Alt-1 ... Alt-0, Alt-minus, Alt-equals
    return std::string("\x1b") + "1234567890-="[scan - kScanAlt1];
  // Alt and a letter: the letter row of the scan code, as ESC and the letter.
  static const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (scan >= kScanAltQ && scan <= kScanAltM && kLetters[scan - kScanAltQ])
    return std::string("\x1b") + kLetters[scan - kScanAltQ];
  return {};
}

}  // namespace vemra::pc
