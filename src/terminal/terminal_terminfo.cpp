// terminfo through ncursesw, kept apart: <term.h> defines macros with
// everyday names (lines, columns, ...).
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pc/quote.h"
#include "terminal/terminal.h"

// Last: their macros would rename our own identifiers.
#include <curses.h>
#include <term.h>

namespace vemra::pc {
namespace {

std::string str_cap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

bool flag_cap(const char* name) { return tigetflag(name) > 0; }

// The longest terminal name terminfo looks up.
constexpr size_t kMostTermName = 512;
// A name is shown whole up to this many characters, begun beyond it.
constexpr size_t kMostShown = 64;

// TERM as a message shows it: safe to print, and not a screenful.
std::string shown_term(const std::string& term) {
  // Appended piece by piece: GCC 12 warns falsely of overlapping copies in
  // an optimised build of the same chain of operator+.
  std::string shown = "'";
  if (term.size() <= kMostShown) {
    shown.append(quote_text(term));
    shown.append("'");
    return shown;
  }
  shown.append(quote_text(std::string_view(term).substr(0, kMostShown)));
  shown.append("...' (");
  shown.append(std::to_string(term.size()));
  shown.append(" characters)");
  return shown;
}

std::string with_param(const char* name, int value) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  char* r = tiparm(s, value);
  return r ? r : "";
}

std::string with_params(const char* name, int a, int b) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  char* r = tiparm(s, a, b);
  return r ? r : "";
}

}  // namespace

bool terminfo_setup(int fd, TerminfoStrings* strings, std::string* error) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    *error =
        "TERM is not set, so the terminal type is unknown (set it to the terminal's type, such as "
        "xterm-256color)";
    return false;
  }
  std::string name = term;
  if (name.size() > kMostTermName) {
    *error = "TERM is " + std::to_string(name.size()) +
             " characters long, longer than any terminal type's name can be (at most " +
             std::to_string(kMostTermName) +
             "): set it to the terminal's type, such as xterm-256color";
    return false;
  }
  int err = 0;
  TERMINAL* previous = cur_term;  // a backend started again loads it anew
  if (setupterm(nullptr, fd, &err) != OK) {
    *error = err == 0 ? "the terminal type " + shown_term(name) +
                            " is not in the terminfo database (install its entry, or set TERM "
                            "to a type it has, such as xterm-256color)"
                      : "the terminfo database cannot be found";
    return false;
  }
  if (previous && previous != cur_term) del_curterm(previous);
  std::string cup = str_cap("cup");
  if (cup.rfind("\x1b[", 0) != 0) {
    *error = "the terminal type " + shown_term(name) +
             " has no ANSI cursor addressing, which this program needs";
    return false;
  }
  strings->enter_screen = str_cap("smcup");
  strings->leave_screen = str_cap("rmcup");
  strings->keypad_on = str_cap("smkx");
  strings->keypad_off = str_cap("rmkx");
  return true;
}

TerminalProfile profile_from_terminfo(Palette palette) {
  TerminalProfile p;
  int colours = tigetnum("colors");
  const char* colorterm = std::getenv("COLORTERM");
  bool direct = flag_cap("RGB") || flag_cap("Tc") ||
                (colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                               std::strcmp(colorterm, "24bit") == 0));
  // NO_COLOR: the user wants no colour from any program; the picture keeps
  // what a terminal without colour shows. A palette asked of this program by
  // name (VEMRA_PALETTE) is the user's word for it and comes first.
  const char* asked_palette = std::getenv("VEMRA_PALETTE");
  if (const char* no_colour = std::getenv("NO_COLOR");
      no_colour && *no_colour && !(asked_palette && *asked_palette))
    p.colours = ColourDepth::none;
  else if (palette == Palette::terminal16)
    p.colours = colours >= 16 || direct ? ColourDepth::ansi16
                : colours >= 8          ? ColourDepth::ansi8
                                        : ColourDepth::none;
  else
    p.colours = direct           ? ColourDepth::direct
                : colours >= 256 ? ColourDepth::indexed256
                : colours >= 16  ? ColourDepth::ansi16
                : colours >= 8   ? ColourDepth::ansi8
                                 : ColourDepth::none;
  p.back_colour_erase = flag_cap("bce");
  p.erase_cells = !str_cap("ech").empty();
  p.auto_margin = flag_cap("am") && flag_cap("xenl");
  p.repeat = !str_cap("rep").empty();
  // The renderer writes these in their ECMA-48 form: each counts only when
  // the terminal's entry has exactly that.
  p.scroll_region = with_params("csr", 2, 19) == "\x1b[3;20r";
  p.scroll_lines = with_param("indn", 3) == "\x1b[3S" && with_param("rin", 3) == "\x1b[3T";
  p.index_lines = str_cap("ind") == "\n" && str_cap("ri") == "\x1bM";
  p.insert_delete_lines = with_param("il", 3) == "\x1b[3L" && with_param("dl", 3) == "\x1b[3M";
  p.keep_cursor = str_cap("sc") ==
                      "\x1b"
                      "7" &&
                  str_cap("rc") ==
                      "\x1b"
                      "8";
  p.show_cursor = str_cap("cnorm");
  p.hide_cursor = str_cap("civis");
  // The PC cursor blinks: DECSCUSR 3 is a blinking underline, 1 a blinking
  // block.
  p.cursor_underline = with_param("Ss", 3);
  p.cursor_block = with_param("Ss", 1);
  p.cursor_reset = str_cap("Se");
  return p;
}

}  // namespace vemra::pc
