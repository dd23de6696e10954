// Pastes and the desktop's clipboard, over the host's services.
#include "screenlib/clipboard.h"

#include "pc/clipboard.h"
#include "pc/cp437.h"

namespace vemra {

int16_t accept_pastes(int16_t on) {
  int16_t before = pc::paste_mode_on() ? 1 : 0;
  pc::paste_mode(on != 0);
  return before;
}

int16_t read_paste(std::string* text, size_t* dropped) {
  return pc::take_paste(text, dropped) ? 1 : 0;
}

size_t paste_to_cp437(const std::string& utf8, std::string* out) {
  out->clear();
  out->reserve(utf8.size());
  size_t unknown = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out->push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    char32_t code;
    int n = utf8_decode(utf8.data() + i, utf8.size() - i, &code);
    int cp = n > 0 ? cp437_from_unicode(code) : -1;
    // A character 437 has at 0-31 is a PC glyph, not a control: "?" too,
    // so that no paste can smuggle one in.
    if (cp < 0x20) {
      out->push_back('?');
      ++unknown;
    } else {
      out->push_back(static_cast<char>(cp));
    }
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return unknown;
}

std::string cp437_to_utf8(const char* text, size_t len) {
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out.push_back('\n');
      continue;
    }
    char buf[4];
    size_t n = utf8_encode(c == 0 ? U' ' : kCp437ToUnicode[c], buf);
    out.append(buf, n);
  }
  return out;
}

int16_t clipboard_ready() { return pc::clipboard_available() ? 1 : 0; }

int16_t copy_to_clipboard(const std::string& utf8) { return pc::clipboard_copy(utf8) ? 1 : 0; }

}  // namespace vemra
