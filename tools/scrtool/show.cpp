// scrtool show FILE [N]
#include <cstdlib>

#include "screensrc/show.h"
#include "scrtool/options.h"
#include "scrtool/scrtool.h"
#include "terminal/host.h"

namespace vemra::scrtool {

const char* const kShowHelp =
    "Usage: scrtool show [--pixels] FILE [N]\n"
    "Shows record N (default 1) of FILE on the whole terminal until a key is\n"
    "pressed.\n"
    "  --pixels   draw it as a picture in the VGA glyphs where the terminal\n"
    "             can show one (as VEMRA_DISPLAY=pixels)\n";

int show_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, {{0, "pixels", false}});
  if (a.operands.empty() || a.operands.size() > 2)
    usage_error("%s", "show takes FILE and an optional N");
  long number = 1;
  if (a.operands.size() == 2) number = record_number_or_exit("N must be", a.operands[1]);
  // Everything is checked before the terminal is taken over, so a mistake
  // gets a plain message.
  const std::string& name = a.operands[0];
  if (name == "-") usage_error("%s", "show reads keys from standard input: FILE cannot be '-'");
  screensrc::Record image;
  {
    screensrc::ScreenInput in;
    if (!in.open(name) || !take_record(in, number, &image)) return 1;
  }
  // A record shown is no animation: it goes on the screen at once, not at
  // the pace of the original machine copying it, unless the user asks.
  if (!std::getenv("VEMRA_PACE")) ::setenv("VEMRA_PACE", "fast", 1);
  if (a.has("pixels")) pc::request_pixels();
  pc::start_host(kProgram);
  screensrc::show_record(image.data());
}

}  // namespace vemra::scrtool
