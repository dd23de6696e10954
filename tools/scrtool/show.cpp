// scrtool show [--ice] [--pixels] FILE [N]
#include <cstdlib>

#include "screenlib/video.h"
#include "screensrc/show.h"
#include "scrtool/options.h"
#include "scrtool/scrtool.h"
#include "terminal/host.h"

namespace vemra::scrtool {

const char* const kShowHelp =
    "Usage: scrtool show [--ice] [--pixels] FILE [N]\n"
    "Shows record N (default 1) of FILE on the whole terminal until a key is\n"
    "pressed. Text art (.ans .utf8.ans .bin .xb .txt .asc .nfo .diz, or '-'\n"
    "for standard input, its format told from its content) is shown as\n"
    "'scrtool import' would take it, screen N of a taller picture; nothing is\n"
    "written.\n"
    "  --ice   bit 7 of an attribute is a bright background (iCE colours), not\n"
    "          blink (art whose SAUCE says iCE is shown so without it)\n"
    "  --pixels   draw it as a picture in the VGA glyphs where the terminal\n"
    "             can show one (as VEMRA_DISPLAY=pixels)\n";

int show_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, {{0, "ice", false}, {0, "pixels", false}});
  if (a.operands.empty() || a.operands.size() > 2)
    usage_error("%s", "show takes FILE and an optional N");
  long number = 1;
  if (a.operands.size() == 2) number = record_number_or_exit("N must be", a.operands[1]);
  // Everything is checked before the terminal is taken over, so a mistake
  // gets a plain message.
  const std::string& name = a.operands[0];
  screensrc::Record image;
  bool ice = false;
  if (name == "-" || textart::format_of_input_path(name)) {
    if (!art_record(name, number, &image, &ice)) return 1;
  } else {
    screensrc::ScreenInput in;
    if (!in.open(name) || !take_record(in, number, &image)) {
      hint_not_screen_file(name);
      return 1;
    }
  }
  // A record shown is no animation: it goes on the screen at once, not at
  // the pace of the original machine copying it, unless the user asks.
  if (!std::getenv("VEMRA_PACE")) ::setenv("VEMRA_PACE", "fast", 1);
  if (a.has("pixels")) pc::request_pixels();
  pc::start_host(kProgram);
  if (a.has("ice") || ice) set_bright_backgrounds(1);  // asked for, or the art's own
  screensrc::show_record(image.data());
}

}  // namespace vemra::scrtool
