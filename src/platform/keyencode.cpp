#include "platform/keyencode.h"

#include "platform/cp437.h"

namespace vemra::pc {

namespace {

// The cursor keys' scan codes (plain, Ctrl, Alt) and xterm's sequence for
// each: CSI final, or CSI number ~ when number is not 0.
struct CursorKey {
  uint8_t plain, ctrl, alt;
  int number;
  char final;
};
constexpr CursorKey kCursorKeys[] = {
    {71, 119, 151, 0, 'H'},  // Home
    {72, 141, 152, 0, 'A'},  // Up
    {73, 132, 153, 5, '~'},  // PgUp
    {75, 115, 155, 0, 'D'},  // Left
    {77, 116, 157, 0, 'C'},  // Right
    {79, 117, 159, 0, 'F'},  // End
    {80, 145, 160, 0, 'B'},  // Down
    {81, 118, 161, 6, '~'},  // PgDn
    {82, 146, 162, 2, '~'},  // Ins
    {83, 147, 163, 3, '~'},  // Del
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
  if (ch == 8 && scan == 14) return std::string(1, static_cast<char>(erase));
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
  if (scan >= 59 && scan <= 68) return function_key(scan - 58, 0);  // F1-F10
  if (scan >= 84 && scan <= 93) return function_key(scan - 83, kShiftParam);
  if (scan >= 94 && scan <= 103) return function_key(scan - 93, kCtrlParam);
  if (scan >= 104 && scan <= 113) return function_key(scan - 103, kAltParam);
  if (scan >= 133 && scan <= 140) {  // F11, F12: plain, Shift, Ctrl, Alt
    static const int kMods[] = {0, kShiftParam, kCtrlParam, kAltParam};
    return function_key(11 + (scan - 133) % 2, kMods[(scan - 133) / 2]);
  }
  if (scan == 15) return "\x1b[Z";  // Shift-Tab
  if (scan >= 120 && scan <= 131)   // Alt-1 ... Alt-0, Alt-minus, Alt-equals
    return std::string("\x1b") + "1234567890-="[scan - 120];
  // Alt and a letter: the letter row of the scan code, as ESC and the letter.
  static const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (scan >= 16 && scan <= 50 && kLetters[scan - 16]) return std::string("\x1b") + kLetters[scan - 16];
  return {};
}

}  // namespace vemra::pc
