// qor: the screen painter as a command of its own.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "painter/painter_main.h"
#include "pc/pc.h"
#include "pc/quote.h"
#include "pc/version.h"
#include "screenlib/video.h"
#include "terminal/host.h"

namespace {

void print_usage(std::FILE* out) {
  std::fputs(
      "Usage: qor [--pixels] [FILE [N]] [/B] [/S] [/M]\n"
      "       qor --help | --version\n"
      "\n"
      "The screen painter: draw 80 x 25 text screens straight on the screen and\n"
      "keep them as records of a screen file. FILE is the screen file to open and\n"
      "N the screen (record) in it to start on, 1 when not given; with no FILE the\n"
      "painter starts on a blank \"New File\". F1 in the painter shows its help,\n"
      "Escape leaves it.\n"
      "\n"
      "Switches (from the first /switch on, every argument is read as switches;\n"
      "-b, -s and -m may stand anywhere):\n"
      "  /B, -b   black-and-white windows (QOR.BW)\n"
      "  /S, -s   wait for the display's retrace on every screen write\n"
      "  /M, -m   play the keys recorded in macro.dat (Alt-F9 records them)\n"
      "\n"
      "Options:\n"
      "  --ice    start with bright backgrounds: attribute bit 7 gives background\n"
      "           colours 8-15 instead of blinking (Alt-V switches it)\n"
      "  --pixels draw the screen as a picture in the VGA glyphs where the\n"
      "           terminal can show one (as VEMRA_DISPLAY=pixels)\n"
      "Any other word that begins with '-' is an error; a file whose name begins\n"
      "with '-' is given with its directory, as ./-name.\n"
      "\n"
      "Environment:\n"
      "  VEMRA_ADAPTER=mono     emulate a monochrome display adapter\n"
      "  VEMRA_PACE=fast        drop the emulated machine's screen-write time\n"
      "  VEMRA_PALETTE=terminal use the terminal's own 16 colours\n"
      "  VEMRA_DISPLAY=pixels   a picture where the terminal can show one (auto:\n"
      "                         the same, without a note where it cannot)\n"
      "  VEMRA_MOUSE=off        no mouse, even where the terminal reports one (on:\n"
      "                         the mouse though terminfo names none)\n"
      "  VEMRA_DATA_DIR=DIR     where QOR.SCR, QOR.BW and macro.dat are looked for\n"
      "  NO_COLOR=1             no colours (unless VEMRA_PALETTE is set)\n",
      out);
}

// "-b", "-sm": the Unix spelling of a switch argument.
bool is_unix_switch(const char* arg) {
  if (arg[0] != '-' || arg[1] == '\0') return false;
  for (const char* p = arg + 1; *p; ++p)
    if (*p != 'b' && *p != 's' && *p != 'm' && *p != 'B' && *p != 'S' && *p != 'M') return false;
  return true;
}

// "/B", "/sm": the DOS spelling, from which on every word is read for
// switch letters. "/tmp/x.scr" is a path.
bool is_dos_switch(const char* arg) {
  if (arg[0] != '/' || arg[1] == '\0') return false;
  for (const char* p = arg + 1; *p; ++p)
    if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) return false;
  return true;
}

// "-1", "-20": a screen number with a minus sign.
bool is_negative_number(const char* arg) {
  if (arg[0] != '-' || arg[1] == '\0') return false;
  bool nonzero = false;
  for (const char* p = arg + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    nonzero = nonzero || *p != '0';
  }
  return nonzero;
}

// The screen file named on the command line, looked at before the terminal
// is taken: a FIFO would hold the painter in open() with no key getting
// out, and a name the host cannot take opens nothing. Status 1, as when a
// screen file cannot be opened.
int check_screen_file(const char* name) {
  if (std::strlen(name) >= PATH_MAX) {
    std::fprintf(stderr,
                 "qor: the screen file cannot be opened: its name is longer than the %d "
                 "characters this system takes\n",
                 PATH_MAX - 1);
    return 1;
  }
  if (const char* kind = vemra::pc::dos_not_regular(name)) {
    std::fprintf(stderr,
                 "qor: the screen file '%s' cannot be opened: it is %s, not a regular file\n",
                 vemra::pc::quote_text(name).c_str(), kind);
    return 1;
  }
  return 0;
}

// --help and --version written to a full disk or a closed pipe are no
// success.
int finish_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "qor: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --pixels is for the host's display, not one of the painter's words.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pixels") == 0)
      vemra::pc::request_pixels();
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  std::vector<std::vector<char>> text;
  // Every word is checked before the terminal is touched, so a mistake gets
  // a plain message.
  int plain_words = 0;  // the file name and the screen number, so far
  bool in_switches = false;
  bool ice = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ice") == 0) {
      ice = true;
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage(stdout);
      return finish_output();
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(vemra::version_text("qor").c_str(), stdout);
      return finish_output();
    }
    if (is_dos_switch(argv[i])) in_switches = true;
    if (argv[i][0] == '-' && !is_unix_switch(argv[i])) {
      if (!in_switches && plain_words == 1 && is_negative_number(argv[i])) {
        std::fprintf(stderr,
                     "qor: screen number '%s': a screen number cannot be negative; screens "
                     "are numbered from 1 (try 'qor --help')\n",
                     argv[i]);
        return 2;
      }
      std::fprintf(stderr, "qor: unknown option '%s' (try 'qor --help')\n",
                   vemra::pc::quote_text(argv[i]).c_str());
      return 2;
    }
    if (!in_switches && !is_unix_switch(argv[i])) ++plain_words;
  }
  if (argc > 32767) {
    std::fprintf(stderr, "qor: too many arguments\n");
    return 2;
  }
  // The painter reads its switches in their DOS spelling. From a DOS
  // switch on every word is a switch, so "qor -b menu.scr" would read the
  // file name for switch letters (M: macro playback) and load nothing; the
  // Unix spellings go after the other words instead, wherever they stand.
  std::vector<char*> args;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < argc; ++i) {
      if (i > 0 && std::strcmp(argv[i], "--ice") == 0) continue;  // not the painter's
      bool unix_switch = i > 0 && is_unix_switch(argv[i]);
      if (unix_switch != (pass == 1)) continue;
      std::vector<char> copy(argv[i], argv[i] + std::strlen(argv[i]) + 1);
      if (unix_switch) copy[0] = '/';
      text.push_back(std::move(copy));
    }
  }
  for (auto& t : text) args.push_back(t.data());
  args.push_back(nullptr);
  if (args.size() > 2 && !is_dos_switch(args[1]))
    if (int status = check_screen_file(args[1])) return status;

  // A save that meets the file-size limit must fail like a full disk, not
  // end the program and lose the picture.
  std::signal(SIGXFSZ, SIG_IGN);
  vemra::pc::start_host("qor");
  if (ice) vemra::set_bright_backgrounds(1);
  vemra::painter_main(static_cast<int16_t>(args.size() - 1), args.data());
  vemra::pc::dos_exit(0);
}
