#include "platform/keyencode.h"

#include "platform/cp437.h"

namespace vemra::pc {

std::string key_bytes_for_shell(uint16_t key, uint8_t erase) {
  uint8_t ch = static_cast<uint8_t>(key & 0xFF), scan = static_cast<uint8_t>(key >> 8);
  if (ch == 8 && scan == 14) return std::string(1, static_cast<char>(erase));
  if (ch != 0 && ch != 0xE0) {
    char buf[4];
    if (ch < 0x80) return std::string(1, static_cast<char>(ch));
    return std::string(buf, utf8_encode(kCp437ToUnicode[ch], buf));
  }
  switch (scan) {
    case 72: return "\x1b[A";
    case 80: return "\x1b[B";
    case 77: return "\x1b[C";
    case 75: return "\x1b[D";
    case 71: return "\x1b[H";
    case 79: return "\x1b[F";
    case 82: return "\x1b[2~";
    case 83: return "\x1b[3~";
    case 73: return "\x1b[5~";
    case 81: return "\x1b[6~";
    case 115: return "\x1b[1;5D";
    case 116: return "\x1b[1;5C";
    case 59: return "\x1bOP";
    case 60: return "\x1bOQ";
    case 61: return "\x1bOR";
    case 62: return "\x1bOS";
    default: break;
  }
  if (scan >= 63 && scan <= 68) {  // F5-F10
    static const char* const kF[] = {"15", "17", "18", "19", "20", "21"};
    return std::string("\x1b[") + kF[scan - 63] + "~";
  }
  if (scan >= 120 && scan <= 129)  // Alt-1 ... Alt-0
    return std::string("\x1b") + "1234567890"[scan - 120];
  // Alt and a letter: the letter row of the scan code, as ESC and the letter.
  static const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (scan >= 16 && scan <= 50 && kLetters[scan - 16]) return std::string("\x1b") + kLetters[scan - 16];
  return {};
}

}  // namespace vemra::pc
