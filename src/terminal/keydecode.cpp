#include "terminal/keydecode.h"

#include <algorithm>
#include <cstdlib>

namespace vemra::pc {
namespace {

constexpr size_t kMaxSequence = 64;  // longer "sequences" are garbage

enum Mod : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

// Keys without a character, in the order of the scan table below.
enum class Special { home, up, pgup, left, right, end, down, pgdn, ins, del, f1 };

// PC scan codes: plain, Shift, Ctrl, Alt.
struct ScanRow {
  uint8_t plain, shift, ctrl, alt;
};
constexpr ScanRow kCursorScans[] = {
    {kScanHome, kScanHome, kScanCtrlHome, kScanAltHome},
    {kScanUp, kScanUp, kScanCtrlUp, kScanAltUp},
    {kScanPgUp, kScanPgUp, kScanCtrlPgUp, kScanAltPgUp},
    {kScanLeft, kScanLeft, kScanCtrlLeft, kScanAltLeft},
    {kScanRight, kScanRight, kScanCtrlRight, kScanAltRight},
    {kScanEnd, kScanEnd, kScanCtrlEnd, kScanAltEnd},
    {kScanDown, kScanDown, kScanCtrlDown, kScanAltDown},
    {kScanPgDn, kScanPgDn, kScanCtrlPgDn, kScanAltPgDn},
    {kScanIns, kScanIns, kScanCtrlIns, kScanAltIns},
    {kScanDel, kScanDel, kScanCtrlDel, kScanAltDel},
};

uint8_t pick(const ScanRow& row, unsigned mods) {
  if (mods & kAlt) return row.alt;
  if (mods & kCtrl) return row.ctrl;
  if (mods & kShift) return row.shift;
  return row.plain;
}

DecodeStep step_of(DecodeStatus status, size_t length) {
  DecodeStep s;
  s.status = status;
  s.length = length;
  s.key = {0, 0};
  s.mouse = MouseReport{};
  return s;
}
DecodeStep make_key(size_t length, uint8_t character, uint8_t scan) {
  DecodeStep s = step_of(DecodeStatus::key, length);
  s.key = {character, scan};
  return s;
}
DecodeStep drop(size_t length) { return step_of(DecodeStatus::dropped, length); }
DecodeStep need_more() { return step_of(DecodeStatus::incomplete, 0); }

int clamp_coordinate(long v) {
  return v < 1 ? 1 : v > kMouseCoordinateLimit ? kMouseCoordinateLimit : static_cast<int>(v);
}

// The button byte of a report (xterm's: 0-2 the buttons, 3 none, +4 Shift,
// +8 Alt, +16 Ctrl, +32 motion, +64 the wheel, +128 buttons 8-11).
DecodeStep mouse_step(size_t length, long code, long col, long row, bool release) {
  DecodeStep s = step_of(DecodeStatus::mouse, length);
  if (code < 0) code = 0;
  MouseReport& m = s.mouse;
  m.mods = static_cast<uint8_t>(((code & 4) ? 1 : 0) | ((code & 8) ? 2 : 0) | ((code & 16) ? 4 : 0));
  m.motion = code & 32;
  m.release = release;
  long low = code & 3;
  if (code & 128)
    m.button = MouseReport::other;
  else if (code & 64)
    m.button = low == 0 ? MouseReport::wheel_up : low == 1 ? MouseReport::wheel_down
                                                           : MouseReport::wheel_other;
  else
    m.button = low == 0 ? MouseReport::left : low == 1 ? MouseReport::middle
                                            : low == 2 ? MouseReport::right
                                                       : MouseReport::none;
  m.col = clamp_coordinate(col);
  m.row = clamp_coordinate(row);
  return s;
}

// CSI < b ; x ; y M (press, motion) or m (release); bytes[i] is the final.
DecodeStep sgr_mouse(const uint8_t* bytes, size_t i) {
  long v[3] = {-1, -1, -1};
  int field = 0;
  for (size_t k = 3; k < i; ++k) {
    uint8_t b = bytes[k];
    if (b >= '0' && b <= '9') {
      if (field < 3) {
        if (v[field] < 0) v[field] = 0;
        if (v[field] < 1000000) v[field] = v[field] * 10 + (b - '0');
      }
    } else if (b == ';') {
      ++field;
    } else {
      return drop(i + 1);  // not a report after all
    }
  }
  if (field != 2 || v[0] < 0 || v[1] < 0 || v[2] < 0) return drop(i + 1);
  return mouse_step(i + 1, v[0], v[1], v[2], bytes[i] == 'm');
}

DecodeStep special_key(size_t length, Special k, unsigned mods) {
  return make_key(length, 0, pick(kCursorScans[static_cast<int>(k)], mods));
}

// Function key n (1-12) with modifiers.
DecodeStep function_key(size_t length, int n, unsigned mods) {
  if (n >= 1 && n <= 10) {
    int i = n - 1;
    ScanRow row{static_cast<uint8_t>(kScanF1 + i), static_cast<uint8_t>(kScanShiftF1 + i),
                static_cast<uint8_t>(kScanCtrlF1 + i), static_cast<uint8_t>(kScanAltF1 + i)};
    return make_key(length, 0, pick(row, mods));
  }
  if (n == 11)
    return make_key(length, 0, pick({kScanF11, kScanShiftF11, kScanCtrlF11, kScanAltF11}, mods));
  if (n == 12)
    return make_key(length, 0, pick({kScanF12, kScanShiftF12, kScanCtrlF12, kScanAltF12}, mods));
  return drop(length);
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
unsigned xterm_mods(long param) {
  if (param < 1) return 0;
  unsigned bits = static_cast<unsigned>(param - 1);
  unsigned mods = bits & (kShift | kAlt | kCtrl);
  if (bits & 8) mods |= kAlt;  // Meta
  return mods;
}

// kitty's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Super, 16
// Hyper, 32 Meta, 64 Caps Lock, 128 Num Lock); the locks are not keys.
unsigned kitty_mods(long param) {
  if (param < 1) return 0;
  unsigned bits = static_cast<unsigned>(param - 1);
  unsigned mods = bits & (kShift | kAlt | kCtrl);
  if (bits & 32) mods |= kAlt;
  return mods;
}

// Alt + a key that has a character: the PC gives character 0 and a scan
// code of its own for these.
DecodeStep with_alt(DecodeStep step) {
  if (step.status != DecodeStatus::key) return step;
  uint8_t c = step.key.character;
  uint8_t s = step.key.scan;
  if (c == 0) {
    // Extended keys: F-keys and cursor keys have Alt codes of their own.
    if (s >= kScanF1 && s <= kScanF10)
      return make_key(step.length, 0, static_cast<uint8_t>(s - kScanF1 + kScanAltF1));
    if (s == kScanF11 || s == kScanF12)
      return make_key(step.length, 0, static_cast<uint8_t>(s - kScanF11 + kScanAltF11));
    for (const ScanRow& row : kCursorScans)
      if (s == row.plain) return make_key(step.length, 0, row.alt);
    return step;  // already carries its modifiers
  }
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  if (c >= '1' && c <= '9')
    return make_key(step.length, 0, static_cast<uint8_t>(kScanAlt1 + c - '1'));
  if (c == '0') return make_key(step.length, 0, kScanAlt0);
  if (c == '-') return make_key(step.length, 0, kScanAltMinus);
  if (c == '=') return make_key(step.length, 0, kScanAltEquals);
  if (c == kCharEscape) return make_key(step.length, 0, kScanEscape);
  if (c == kCharBackspace) return make_key(step.length, 0, kScanBackspace);
  if (c == kCharTab) return make_key(step.length, 0, kScanAltTab);
  if (c == kCharEnter) return make_key(step.length, 0, kScanEnter);
  if (c == ' ') return make_key(step.length, ' ', kScanSpace);  // the PC types a space
  // Ctrl-Alt + a letter: on the PC, Alt wins and the key is Alt + the
  // letter (Ctrl-J stays out: it is also Ctrl-Enter).
  if (c >= 1 && c <= 26 && c != kCharCtrlEnter)
    return make_key(step.length, 0, us_scan_code(static_cast<uint8_t>('a' + c - 1)));
  if (c > ' ' && c < 0x7F) {
    uint8_t scan = us_scan_code(c);
    if (scan) return make_key(step.length, 0, scan);
  }
  return drop(step.length);  // Alt + a control or non-ASCII key: no PC key
}

// A control character as the PC keyboard gives it.
DecodeStep control_key(size_t length, uint8_t b) {
  switch (b) {
    case 0x0D: return make_key(length, kCharEnter, kScanEnter);
    case 0x0A: return make_key(length, kCharCtrlEnter, kScanEnter);  // Ctrl-J, as Ctrl-Enter
    case 0x09: return make_key(length, kCharTab, kScanTab);
    case 0x08: return make_key(length, kCharBackspace, kScanBackspace);  // Ctrl-H backspace
    case 0x7F: return make_key(length, kCharBackspace, kScanBackspace);  // DEL backspace
    case 0x1B: return make_key(length, kCharEscape, kScanEscape);
    case 0x00: return make_key(length, 0, kScan2);  // Ctrl-@ / Ctrl-Space
    case 0x1C: return make_key(length, 28, kScanBackslash);
    case 0x1D: return make_key(length, 29, kScanRightBracket);
    case 0x1E: return make_key(length, 30, kScan6);
    case 0x1F: return make_key(length, 31, kScanMinus);
    default: break;
  }
  // Ctrl-A .. Ctrl-Z keep the scan code of their letter.
  return make_key(length, b, us_scan_code(static_cast<uint8_t>('a' + b - 1)));
}

// A key given by its code and modifiers, from modifyOtherKeys or kitty.
DecodeStep coded_key(size_t length, long code, unsigned mods) {
  bool ctrl = mods & kCtrl, alt = mods & kAlt, shift = mods & kShift;
  switch (code) {
    case kCharEnter:
      if (alt) return make_key(length, 0, kScanEnter);
      return make_key(length, ctrl ? kCharCtrlEnter : kCharEnter, kScanEnter);
    case kCharTab:
      if (alt) return make_key(length, 0, kScanAltTab);
      if (ctrl) return make_key(length, 0, kScanCtrlTab);
      return shift ? make_key(length, 0, kScanShiftTab) : make_key(length, kCharTab, kScanTab);
    case kCharEscape:
      return alt ? make_key(length, 0, kScanEscape) : make_key(length, kCharEscape, kScanEscape);
    case kCharBackspace:
    case 127:
      if (alt) return make_key(length, 0, kScanBackspace);
      return make_key(length, ctrl ? 127 : kCharBackspace, kScanBackspace);
    case kCharSpace: return make_key(length, ' ', kScanSpace);
    default: break;
  }
  // kitty's keypad keys (flag 1 reports them apart from the main keys).
  if (code >= 57399 && code <= 57427) {
    static const char kKeypadChars[] = "0123456789./*-+\r=,";
    static const uint8_t kKeypadScans[] = {
        kScanIns,   kScanEnd,    kScanDown,    kScanPgDn,     kScanLeft,     // 0 .. 4
        kScanPad5,  kScanRight,  kScanHome,    kScanUp,       kScanPgUp,     // 5 .. 9
        kScanDel,   kScanSlash,  kScanPadStar, kScanPadMinus, kScanPadPlus,  // . / * - +
        kScanEnter, kScanEquals, kScanComma};                                // Enter = ,
    long i = code - 57399;
    if (i < 18) {
      if (i == 15) return coded_key(length, kCharEnter, mods);
      if (alt || ctrl) return drop(length);
      return make_key(length, static_cast<uint8_t>(kKeypadChars[i]), kKeypadScans[i]);
    }
    static const Special kKeypadMoves[] = {
        Special::left, Special::right, Special::up,  Special::down, Special::pgup,
        Special::pgdn, Special::home,  Special::end, Special::ins,  Special::del};
    if (i - 18 < 10) return special_key(length, kKeypadMoves[i - 18], mods);
    return drop(length);  // keypad Begin
  }
  if (code > 32 && code < 127) {
    uint8_t c = static_cast<uint8_t>(code);
    if (shift && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (alt) return with_alt(make_key(length, c, us_scan_code(c)));
    if (ctrl) {
      uint8_t lower = c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
      if (lower >= 'a' && lower <= 'z')
        return control_key(length, static_cast<uint8_t>(lower - 'a' + 1));
      switch (lower) {
        case '@':
        case '2': return make_key(length, 0, kScan2);
        case '[': return make_key(length, kCharEscape, kScanLeftBracket);
        case '\\': return make_key(length, 28, kScanBackslash);
        case ']': return make_key(length, 29, kScanRightBracket);
        case '^':
        case '6': return make_key(length, 30, kScan6);
        case '_':
        case '-': return make_key(length, 31, kScanMinus);
        default: return drop(length);
      }
    }
    return make_key(length, c, us_scan_code(c));
  }
  if (code >= 160 && code < 57344 && !alt && !ctrl) {
    int cp = cp437_from_unicode(static_cast<char32_t>(code));
    if (cp > 0) return make_key(length, static_cast<uint8_t>(cp), 0);
  }
  return drop(length);  // function keys beyond F12, media and modifier keys
}

struct Params {
  long value[4] = {-1, -1, -1, -1};  // first sub-parameter of each; -1 = absent
  int count = 0;
  bool private_marker = false;
  bool intermediate = false;
  bool kitty_release = false;
};

Params parse_params(const uint8_t* p, size_t n) {
  Params out;
  int field = 0, sub = 0;
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (b >= '0' && b <= '9') {
      if (field < 4 && sub == 0) {
        long& v = out.value[field];
        if (v < 0) v = 0;
        if (v < 1000000) v = v * 10 + (b - '0');
      }
      if (field == 1 && sub == 1 && b == '3') out.kitty_release = true;  // event type 3
      any = true;
    } else if (b == ';') {
      ++field;
      sub = 0;
      any = true;
    } else if (b == ':') {
      ++sub;
    } else if (b >= 0x3C && b <= 0x3F) {
      out.private_marker = true;
    } else if (b >= 0x20 && b <= 0x2F) {
      out.intermediate = true;
    }
  }
  out.count = any ? field + 1 : 0;
  return out;
}

// ESC [ ... : the parameters start at bytes[2].
DecodeStep decode_csi(const uint8_t* bytes, size_t length, bool at_end) {
  size_t i = 2;
  // Linux console function keys: ESC [ [ A .. E.
  if (i < length && bytes[i] == '[') {
    if (i + 1 >= length) return at_end ? drop(length) : need_more();
    uint8_t f = bytes[i + 1];
    if (f >= 'A' && f <= 'E') return function_key(i + 2, f - 'A' + 1, 0);
    return drop(i + 2);
  }
  // A sequence is given up on at a fixed length, however much input is
  // there, so that it decodes the same whichever way the reads cut it.
  size_t limit = std::min(length, kMaxSequence);
  while (i < limit && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
  if (i >= limit) {
    if (limit == kMaxSequence) return drop(kMaxSequence);
    return at_end ? drop(length) : need_more();
  }
  uint8_t final = bytes[i];
  if (final < 0x40 || final > 0x7E) return drop(i);  // broken off by a control byte
  size_t used = i + 1;
  if (bytes[2] == '<' && (final == 'M' || final == 'm')) return sgr_mouse(bytes, i);
  if (i == 2 && final == 'M') {
    // The older report: three bytes of 32 + value each, the position from 1.
    if (length < 6) return at_end ? drop(length) : need_more();
    return mouse_step(6, bytes[3] - 32L, bytes[4] - 32L, bytes[5] - 32L, (bytes[3] & 3) == 3);
  }
  Params p = parse_params(bytes + 2, i - 2);
  if (p.private_marker || p.intermediate) return drop(used);  // reports, not keys
  long p0 = p.value[0], p1 = p.value[1];
  switch (final) {
    case 'A': return special_key(used, Special::up, xterm_mods(p1));
    case 'B': return special_key(used, Special::down, xterm_mods(p1));
    case 'C': return special_key(used, Special::right, xterm_mods(p1));
    case 'D': return special_key(used, Special::left, xterm_mods(p1));
    case 'H': return special_key(used, Special::home, xterm_mods(p1));
    case 'F': return special_key(used, Special::end, xterm_mods(p1));
    case 'P': return function_key(used, 1, xterm_mods(p1));
    case 'Q': return function_key(used, 2, xterm_mods(p1));
    case 'R': return function_key(used, 3, xterm_mods(p1));
    case 'S': return function_key(used, 4, xterm_mods(p1));
    case 'Z': return make_key(used, 0, kScanShiftTab);
    case 'u':
      if (p.kitty_release || p0 < 0) return drop(used);
      return coded_key(used, p0, kitty_mods(p1));
    case '~': {
      unsigned mods = xterm_mods(p1);
      switch (p0) {
        case 1:
        case 7: return special_key(used, Special::home, mods);
        case 2: return special_key(used, Special::ins, mods);
        case 3: return special_key(used, Special::del, mods);
        case 4:
        case 8: return special_key(used, Special::end, mods);
        case 5: return special_key(used, Special::pgup, mods);
        case 6: return special_key(used, Special::pgdn, mods);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return function_key(used, static_cast<int>(p0 - 10), mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return function_key(used, static_cast<int>(p0 - 11), mods);
        case 23:
        case 24: return function_key(used, static_cast<int>(p0 - 12), mods);
        case 27:
          if (p.value[2] < 0) return drop(used);
          return coded_key(used, p.value[2], mods);
        case 200:
          if (p.count != 1) return drop(used);
          return step_of(DecodeStatus::paste_begin, used);
        case 201:
          if (p.count != 1) return drop(used);
          return step_of(DecodeStatus::paste_end, used);
        default: return drop(used);
      }
    }
    default: return drop(used);
  }
}

// ESC O x: application-mode cursor keys, F1-F4 and the keypad.
DecodeStep decode_ss3(const uint8_t* bytes, size_t length, bool at_end) {
  size_t i = 2;
  long mod = -1;
  while (i < length && bytes[i] >= '0' && bytes[i] <= '9' && i < 6) {
    mod = (mod < 0 ? 0 : mod * 10) + (bytes[i] - '0');
    ++i;
  }
  if (i >= length) return at_end ? drop(length) : need_more();
  uint8_t f = bytes[i];
  size_t used = i + 1;
  unsigned mods = xterm_mods(mod);
  switch (f) {
    case 'A': return special_key(used, Special::up, mods);
    case 'B': return special_key(used, Special::down, mods);
    case 'C': return special_key(used, Special::right, mods);
    case 'D': return special_key(used, Special::left, mods);
    case 'H': return special_key(used, Special::home, mods);
    case 'F': return special_key(used, Special::end, mods);
    case 'P': return function_key(used, 1, mods);
    case 'Q': return function_key(used, 2, mods);
    case 'R': return function_key(used, 3, mods);
    case 'S': return function_key(used, 4, mods);
    case 'M': return coded_key(used, kCharEnter, mods);  // keypad Enter
    default: break;
  }
  // Application keypad: j * k + l , m - n . o / p..y 0..9, X =.
  static const char kKeys[] = "jklmnopqrstuvwxyX";
  static const char kChars[] = "*+,-./0123456789=";
  static const uint8_t kScans[] = {kScanPadStar, kScanPadPlus, kScanComma, kScanPadMinus, kScanDel,
                                   kScanSlash,   kScanIns,     kScanEnd,   kScanDown,     kScanPgDn,
                                   kScanLeft,    kScanPad5,    kScanRight, kScanHome,     kScanUp,
                                   kScanPgUp,    kScanEquals};
  for (int k = 0; kKeys[k]; ++k)
    if (f == kKeys[k]) return make_key(used, static_cast<uint8_t>(kChars[k]), kScans[k]);
  if (f < 0x20 || f > 0x7E) return drop(i);
  return drop(used);
}

// A key without an Alt prefix: a sequence, a control byte, text. An ESC
// that starts no sequence is the Esc key on its own.
DecodeStep decode_unprefixed(const uint8_t* bytes, size_t length, bool at_end) {
  uint8_t b = bytes[0];
  if (b == 0x1B) {
    if (length == 1) return at_end ? make_key(1, kCharEscape, kScanEscape) : need_more();
    uint8_t n = bytes[1];
    if (n == '[') return decode_csi(bytes, length, at_end);
    if (n == 'O') {
      if (length == 2) return at_end ? with_alt(make_key(2, 'O', us_scan_code('O'))) : need_more();
      return decode_ss3(bytes, length, at_end);
    }
    return make_key(1, kCharEscape, kScanEscape);
  }
  if (b < 0x20 || b == 0x7F) return control_key(1, b);
  if (b < 0x80) return make_key(1, b, us_scan_code(b));
  char32_t code;
  int n = utf8_decode(reinterpret_cast<const char*>(bytes), length, &code);
  if (n == 0) return at_end ? drop(length) : need_more();
  if (n < 0) return drop(1);
  int cp = cp437_from_unicode(code);
  if (cp <= 0) return drop(static_cast<size_t>(n));
  if (cp < 0x80)
    return make_key(static_cast<size_t>(n), static_cast<uint8_t>(cp),
                    us_scan_code(static_cast<uint8_t>(cp)));
  return make_key(static_cast<size_t>(n), static_cast<uint8_t>(cp), 0);
}

}  // namespace

DecodeStep decode_key(const uint8_t* bytes, size_t length, bool at_end) {
  if (length == 0) return need_more();
  if (bytes[0] != 0x1B || length == 1 || bytes[1] == '[' || bytes[1] == 'O')
    return decode_unprefixed(bytes, length, at_end);
  // ESC + key is Alt + key (also ESC + a whole sequence, as older xterms send
  // Alt with the cursor keys). The prefix is taken once: in a run of ESCs each
  // pair is one Alt-Esc, so no run of input, however long, is one key.
  DecodeStep rest = decode_unprefixed(bytes + 1, length - 1, at_end);
  if (rest.status == DecodeStatus::incomplete) return rest;
  // No Alt for a report or a bracket: the Escape before it is a key.
  if (rest.status != DecodeStatus::key && rest.status != DecodeStatus::dropped)
    return make_key(1, kCharEscape, kScanEscape);
  rest.length += 1;
  if (rest.status == DecodeStatus::dropped) return rest;
  return with_alt(rest);
}

size_t decode_keys(const uint8_t* bytes, size_t length, bool at_end, std::vector<PcKey>* keys,
                   size_t max_keys) {
  size_t pos = 0, found = 0;
  while (pos < length && found < max_keys) {
    DecodeStep step = decode_key(bytes + pos, length - pos, at_end);
    if (step.status == DecodeStatus::incomplete) break;
    if (step.status == DecodeStatus::key) {
      keys->push_back(step.key);
      ++found;
    }
    pos += step.length;
  }
  return pos;
}

// ---- pastes ------------------------------------------------------------------

namespace {
constexpr uint8_t kPasteEnd[] = {0x1B, '[', '2', '0', '1', '~'};
}

void PasteReader::add(uint8_t b) {
  if (text_.size() < limit_)
    text_.push_back(static_cast<char>(b));
  else
    ++dropped_;
}

size_t PasteReader::feed(const uint8_t* bytes, size_t length) {
  size_t i = 0;
  while (i < length && !done_) {
    uint8_t b = bytes[i++];
    if (b == kPasteEnd[matched_]) {
      if (++matched_ == sizeof kPasteEnd) done_ = true;
      continue;
    }
    // Not the closing sequence after all: what was held is text. Only its
    // first byte (ESC) can start it again.
    for (size_t k = 0; k < matched_; ++k) add(kPasteEnd[k]);
    matched_ = 0;
    if (b == kPasteEnd[0])
      matched_ = 1;
    else
      add(b);
  }
  return i;
}

void PasteReader::finish() {
  if (done_) return;
  for (size_t k = 0; k < matched_; ++k) add(kPasteEnd[k]);
  matched_ = 0;
  done_ = true;
}

size_t InputDecoder::decode(const uint8_t* bytes, size_t length, bool at_end,
                            std::vector<InputItem>* items, size_t max_keys) {
  size_t pos = 0, keys = 0;
  while (pos < length) {
    if (reading_paste_) {
      pos += paste_.feed(bytes + pos, length - pos);
      if (!paste_.done()) break;
      finish_paste(items);
      continue;
    }
    if (keys >= max_keys) break;
    DecodeStep step = decode_key(bytes + pos, length - pos, at_end);
    if (step.status == DecodeStatus::incomplete) break;
    pos += step.length;
    switch (step.status) {
      case DecodeStatus::key: {
        InputItem item;
        item.key = step.key;
        items->push_back(item);
        ++keys;
        break;
      }
      case DecodeStatus::mouse: {
        InputItem item;
        item.kind = InputItem::a_mouse;
        item.mouse = step.mouse;
        items->push_back(item);
        break;
      }
      case DecodeStatus::paste_begin:
        if (pastes_) {
          reading_paste_ = true;
          paste_ = PasteReader(paste_limit_);
        }
        break;
      default: break;  // dropped, and a closing bracket with no paste open
    }
  }
  return pos;
}

void InputDecoder::finish_paste(std::vector<InputItem>* items) {
  if (!reading_paste_) return;
  paste_.finish();
  InputItem item;
  item.kind = InputItem::a_paste;
  item.text.swap(paste_.text());
  item.dropped = paste_.dropped();
  items->push_back(std::move(item));
  reading_paste_ = false;
  paste_ = PasteReader(0);
}

int escape_delay_ms() {
  const char* v = std::getenv("ESCDELAY");
  if (v && *v) {
    char* end;
    long ms = std::strtol(v, &end, 10);
    if (*end == '\0' && ms >= 0 && ms <= 10000) return static_cast<int>(ms);
  }
  return 25;
}

}  // namespace vemra::pc
