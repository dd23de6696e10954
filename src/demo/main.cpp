// vemra: the demonstration of the screen toolkit.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "demo/demo.h"
#include "pc/quote.h"
#include "pc/version.h"
#include "terminal/host.h"

namespace {

void print_usage() {
  std::fputs(
      "Usage: vemra [--pixels] | --help | --version\n"
      "\n"
      "Interactive demonstration of the vemra text-screen toolkit: an animated\n"
      "title, guided tours of the screen library, and a mailing-list form that\n"
      "shows the field routines. It asks two questions at start-up (colour or\n"
      "black and white, and whether the screen flickers) and then offers a menu.\n"
      "The only way out is the menu's E (Exit), which plays the closing sequence;\n"
      "Ctrl-C, q and Escape do not end the demonstration.\n"
      "\n"
      "  --pixels  draw the screen as a picture in the VGA glyphs where the\n"
      "            terminal can show one (as VEMRA_DISPLAY=pixels)\n"
      "\n"
      "Environment:\n"
      "  VEMRA_ADAPTER=mono     emulate a monochrome display adapter\n"
      "  VEMRA_PACE=fast        drop the emulated machine's screen-write time\n"
      "  VEMRA_PALETTE=terminal use the terminal's own 16 colours\n"
      "  VEMRA_DISPLAY=pixels   a picture where the terminal can show one (auto:\n"
      "                         the same, without a note where it cannot)\n"
      "  VEMRA_MOUSE=off        no mouse, even where the terminal reports one (on:\n"
      "                         the mouse though terminfo names none)\n"
      "  VEMRA_DATA_DIR=DIR     where the screen files are looked for\n"
      "  NO_COLOR=1             no colours (unless VEMRA_PALETTE is set)\n",
      stdout);
}

// What was asked for is on standard output, or the program says why not:
// a full disk or a closed pipe is no success.
int finish_output() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vemra: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      print_usage();
      return finish_output();
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(vemra::version_text("vemra").c_str(), stdout);
      return finish_output();
    }
    if (std::strcmp(argv[i], "--pixels") == 0) {
      vemra::pc::request_pixels();
      continue;
    }
    std::fprintf(stderr,
                 "vemra: unknown argument '%s': vemra takes no arguments (try 'vemra --help')\n",
                 vemra::pc::quote_text(argv[i]).c_str());
    return 2;
  }
  // A save in the screen tour's painter that meets the file-size limit must
  // fail like a full disk, not end the program and lose the picture.
  std::signal(SIGXFSZ, SIG_IGN);
  vemra::pc::start_host("vemra");
  vemra::demo_main();
}
