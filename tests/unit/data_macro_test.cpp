// The demonstration's macro.dat, read by the grammar of the macro file and
// followed through the painter's modal states: only known tokens, Esc allowed
// to stop it from the start, one wait for a key, a pace a person can follow,
// no key that writes a file or leaves the painter early, and at its end Esc
// and N, which leave the painter without saving so the screen tour goes on.

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace vemra::test {
namespace {

struct Item {
  enum Kind { character, extended, command } kind;
  std::string name;  // extended key or command name; the character for a character
  int code = 0;
};

const std::set<std::string> kKeyTokens = {
    "F1",        "F2",         "F3",   "F4",   "F5",    "F6",   "F7",   "F8",   "F9",  "F10",
    "HOME",      "UP",         "PGUP", "LEFT", "RIGHT", "END",  "DOWN", "PGDN", "INS", "DEL",
    "CTRL_LEFT", "CTRL_RIGHT", "ALTW", "ALTI", "ALTD",  "ALTF", "ALTC", "ALTB"};

// Reads the items of a macro file; returns a fault, or "" when every byte
// belongs to an item of the format.
std::string parse(const std::string& bytes, std::vector<Item>* items) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = bytes[i];
    if (b == '\r') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
        return "a CR without its LF at byte " + std::to_string(i);
      ++i;
      continue;
    }
    if (b == '\n') return "an LF without a CR at byte " + std::to_string(i);
    if (b < 32 || b > 127)
      return "byte " + std::to_string(b) + " is no item, at " + std::to_string(i);
    if (b == '\\') {
      if (++i >= bytes.size()) return "a backslash at the end";
      items->push_back(
          {Item::character, std::string(1, bytes[i]), static_cast<unsigned char>(bytes[i])});
      continue;
    }
    if (b != '{') {
      items->push_back({Item::character, std::string(1, static_cast<char>(b)), b});
      continue;
    }
    size_t end = bytes.find('}', i);
    if (end == std::string::npos) return "an unterminated token at byte " + std::to_string(i);
    std::string name = bytes.substr(i + 1, end - i - 1);
    i = end;
    if (name.size() > 11) return "a token name longer than 11 characters: " + name;
    if (name.find_first_of("\r\n{") != std::string::npos) return "a line break inside a token";
    if (kKeyTokens.count(name)) {
      items->push_back({Item::extended, name});
    } else if (name == "CR" || name == "TAB" || name == "ESC" || name == "CTRL_P" ||
               name == "BACKSPACE") {
      int code = name == "CR"       ? 13
                 : name == "TAB"    ? 9
                 : name == "ESC"    ? 27
                 : name == "CTRL_P" ? 16
                                    : 8;
      items->push_back({Item::character, name, code});
    } else if (name == "INTERUPTOK" || name == "GETKEY") {
      items->push_back({Item::command, name});
    } else if (name.rfind("PAUSE", 0) == 0) {
      items->push_back({Item::command, name});
    } else if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
               std::atoi(name.c_str()) >= 2 && std::atoi(name.c_str()) <= 254) {
      items->push_back({Item::character, name, std::atoi(name.c_str())});
    } else {
      return "an unknown token {" + name + "}";
    }
  }
  return "";
}

// The DOS clock's step: 65536 / 1193180 s.
constexpr double kTickSeconds = 65536.0 / 1193180.0;

// The seconds a PAUSE token sets: the number in its last five characters.
double pause_of(const std::string& name) {
  if (name.size() <= 5) return 0;
  return std::atof(name.substr(name.size() - 5).c_str());
}

// Follows the keys through the painter's modal states and returns the first
// fault, or "" for a sound demonstration macro.
std::string check(const std::string& bytes, double* seconds_played = nullptr) {
  std::vector<Item> items;
  if (std::string fault = parse(bytes, &items); !fault.empty()) return fault;
  if (items.empty() || items[0].kind != Item::command || items[0].name != "INTERUPTOK")
    return "the first item is not INTERUPTOK, so Esc could not stop the show";
  int getkeys = 0;
  double pause = 0, seconds = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != Item::command) continue;
    // A command followed by another (or by nothing) hands the painter an
    // empty key, which the fill question or Ctrl-P would take as character 0.
    if (i + 1 == items.size() || items[i + 1].kind == Item::command)
      return "the command " + items[i].name + " is not followed by a key";
    getkeys += items[i].name == "GETKEY";
  }
  if (getkeys != 1) return "GETKEY " + std::to_string(getkeys) + " times";

  enum State { top, help, chart, question, mark, dest, fill, box_menu, line_menu, line, left };
  State state = top, after_chart = top;
  std::string text_since_getkey;
  bool waited = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& k = items[i];
    if (k.kind == Item::command) {
      if (k.name.rfind("PAUSE", 0) == 0) {
        pause = pause_of(k.name);
        if (pause < 0.04 || pause > 5.0) return "a pause of " + std::to_string(pause) + " s";
      }
      if (k.name == "GETKEY") {
        // The screen must say that a key is wanted.
        if (text_since_getkey.find("ress any key") == std::string::npos)
          return "GETKEY with no text asking for a key";
        waited = true;
      }
      continue;
    }
    // A pause is waited on the DOS clock, which moves in whole ticks: every
    // pause lasts the ticks that cover it.
    if (pause > 0) seconds += std::ceil(pause / kTickSeconds - 1e-9) * kTickSeconds;
    const bool ext = k.kind == Item::extended;
    const std::string& n = k.name;
    const int c = k.code;
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* s : names)
        if (ext && n == s) return true;
      return false;
    };
    const bool arrow = is({"UP", "DOWN", "LEFT", "RIGHT"});
    const std::string where = "key " + std::to_string(i) + " (" + (ext ? "{" + n + "}" : n) + ")";
    switch (state) {
      case top:
        if (is({"F4", "F5", "F9", "F10", "PGUP", "PGDN", "F7", "ALTF", "ALTB", "ALTW"}))
          return where + " would leave, write, page or open something the show does not close";
        if (is({"F1", "F8"}))
          state = help;
        else if (is({"F2", "ALTC"}))
          state = chart, after_chart = top;
        else if (is({"F3"}))
          state = mark;
        else if (is({"F6"}))
          state = line_menu;
        else if (!ext && c == 27)
          state = left;  // the screen has changed: the save question
        else if (!ext && (c == 16 || c == 8)) {
          return where + ": not used by the show";
        } else if (!ext && c != 13) {
          text_since_getkey += static_cast<char>(c);
        }
        break;
      case help:
        if (!ext && c == 27)
          state = top;
        else if (!is({"PGDN", "PGUP", "UP", "DOWN"}))
          return where + " does nothing in the help pages";
        break;
      case chart:
        if (!ext && (c == 13 || c == 27))
          state = after_chart;
        else if (!arrow && !is({"ALTB"}))
          return where + " does nothing in the colour chart";
        break;
      case question: state = top; break;
      case mark:
        if (!ext && c == 27)
          state = top;
        else if (!ext && (c == 'C' || c == 'c' || c == 'M' || c == 'm'))
          state = dest;
        else if (!ext && (c == 'B' || c == 'b'))
          state = box_menu;
        else if (!ext && (c == 'X' || c == 'x'))
          state = chart, after_chart = question;
        else if (!ext && (c == 'F' || c == 'f'))
          state = fill;
        else if (!ext && (c == 'D' || c == 'd'))
          state = top;
        else if (!(arrow || is({"HOME", "END", "CTRL_LEFT", "CTRL_RIGHT"}) || (!ext && c == 9)))
          return where + " does nothing while a block is marked";
        break;
      case fill: state = top; break;
      case dest:
        if (!ext && (c == 13 || c == 27))
          state = top;
        else if (!(arrow || is({"HOME", "END", "CTRL_LEFT", "CTRL_RIGHT"})))
          return where + " does nothing there";
        break;
      case box_menu:
      case line_menu:
        if (!ext && c == 27)
          state = top;
        else if (!ext && c == 13)
          state = state == box_menu ? top : line;
        else if (!is({"LEFT", "RIGHT"}))
          return where + " does nothing in the style menu";
        break;
      case line:
        if (!ext && c == 27)
          state = top;
        else if (is({"F2"}))
          state = chart, after_chart = line;
        else if (!(arrow || (!ext && (c == 'E' || c == 'e' || c == 'L' || c == 'l'))))
          return where + " does nothing in line drawing";
        break;
      case left:
        if (ext || (c != 'N' && c != 'n')) return where + ": the save question wants N";
        if (i + 1 != items.size()) return "items after the painter was left";
        if (seconds_played) *seconds_played = seconds;
        return waited ? "" : "no GETKEY";
    }
  }
  return "the macro does not end with Esc and N";
}

TEST(DemoMacro, ShippedMacroIsSound) {
  std::vector<uint8_t> raw = read_file(std::string(VEMRA_TEST_DATADIR) + "/macro.dat");
  ASSERT_FALSE(raw.empty());
  std::string bytes(raw.begin(), raw.end());
  double seconds = 0;
  EXPECT_EQ(check(bytes, &seconds), "");
  // Long enough to follow, short enough to sit through.
  EXPECT_GT(seconds, 60);
  EXPECT_LT(seconds, 92);
  // It shows the second half of the painter too: the chart, a copied block,
  // a box, joining lines and a recoloured block.
  for (const char* part : {"{F2}", "{F3}", "{F6}", "{F1}", "{F8}", "{ALTI}", "{ALTD}", "{INS}",
                           "{CTRL_LEFT}", "{CTRL_RIGHT}", "{TAB}"})
    EXPECT_NE(bytes.find(part), std::string::npos) << part;
}

TEST(DemoMacro, CheckerRefusesWhatWouldSpoilTheShow) {
  const std::string good = "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}";
  const std::string end = "{PAUSE 4.00}" + std::string(8, 'a') + "{ESC}N";
  EXPECT_EQ(check(good + end), "");
  const char* faults[] = {
      "{DOWN}{INTERUPTOK}{PAUSE 0.50}Press any key{GETKEY}{CR}",  // INTERUPTOK not first
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{CR}",          // no GETKEY
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Hello{GETKEY}{CR}",          // no text asking for the key
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{GETKEY}x",
      "{INTERUPTOK}{PAUSE 0.50}{DOWN}Press any key{GETKEY}{CR}",  // two commands in a row
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{F10}",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{PGDN}",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{F3}{RIGHT}Q",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{F1}x{ESC}",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{ALTX}",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{PAUSE 0.50",
      "{INTERUPTOK}{DOWN}{PAUSE 9.00}Press any key{GETKEY}{CR}",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}\n",
      "{INTERUPTOK}{DOWN}{PAUSE 0.50}Press any key{GETKEY}{CR}{1}",
  };
  for (const char* f : faults) EXPECT_NE(check(std::string(f) + end), "") << f;
  EXPECT_NE(check(good + "{ESC}Y"), "");                       // the save question answered Yes
  EXPECT_NE(check(good + "{ESC}Nx"), "");                      // keys after leaving
  EXPECT_NE(check(good + end.substr(0, end.size() - 1)), "");  // Esc but no N
  EXPECT_NE(check(good + "{ESC}N" + end), "");                 // leaves before the end
}

}  // namespace
}  // namespace vemra::test
