// scrtool import IN -o FILE [--format F]: text-art files into records.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "scrtool/options.h"
#include "scrtool/scrtool.h"
#include "screensrc/screen_input.h"
#include "textart/textart.h"
#ifdef VEMRA_LAZY_ANSILOVE
#include "textart/lazy/ansilove_lazy.h"
#endif

namespace vemra::scrtool {

using screensrc::ScreenInput;
using namespace textart;

const char* const kImportHelp =
    "Usage: scrtool import IN -o FILE [--format F]\n"
    "Reads the text-art file IN ('-' for standard input, with --format) into\n"
    "the screen file FILE: 80 columns and 25 rows a record (a taller picture\n"
    "gives several records, the last filled with blanks). An ANSI picture's\n"
    "lines wrap after the 80th column, as on a terminal, or at the width its\n"
    "SAUCE record gives, past 80 columns cut; a BIN or XBin picture wider\n"
    "than 80 columns and a text line longer than 80 characters are cut.\n"
    "Narrower pictures are filled with blanks.\n"
    "  -o FILE       the screen file to write ('-' for standard output)\n"
    "  --format F    bin, xbin, ansi, utf8ansi or txt; without it the extension\n"
    "                of IN decides: .bin .xb .ans .utf8.ans .txt\n"
    "BIN files are read with or without their SAUCE record (without: 80\n"
    "columns); XBin files compressed or not; ANSI files with the cursor\n"
    "movements and colours of ANSI art. What is taken in a way worth knowing\n"
    "is noted on standard error. FILE is written whole or not at all.\n";

namespace {

const std::vector<OptionSpec> kOptions = {{'o', "output", true}, {0, "format", true}};

// The message and exit status 2, with the pointer to the command's help.
[[noreturn]] void usage(const std::string& message) { usage_error("%s", message.c_str()); }

}  // namespace

int import_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  const std::optional<std::string> output = a.value("output");
  if (a.operands.size() != 1) usage("import takes one IN");
  if (!output) usage("import needs -o FILE");
  const std::string& name = a.operands[0];
  Format format = pick_format(a.value("format"), name, false);
  std::string bytes;
  if (!read_text_art(name, max_import_bytes(format), &bytes)) return 1;
  Imported got;
  bool ok = false;
  switch (format) {
    case Format::bin: ok = import_bin(bytes, &got); break;
    case Format::xbin: ok = import_xbin(bytes, &got); break;
    case Format::ansi: ok = import_ansi(bytes, &got); break;
    case Format::utf8ansi: ok = import_utf8ansi(bytes, &got); break;
    case Format::txt: ok = import_txt(bytes, &got); break;
    case Format::png: break;
  }
  const std::string where = name == "-" ? "<stdin>" : shown(name);
  for (const std::string& note : got.notes) error("%s", (where + ": note: " + shown(note)).c_str());
  if (!ok) {
    error("%s", (where + ": " + shown(got.error)).c_str());
    return 1;
  }
  std::string out;
  out.reserve(got.records.size() * kRecordSize);
  for (const Record& r : got.records) out.append(reinterpret_cast<const char*>(r.data()), r.size());
  return write_output(*output, out) ? 0 : 1;
}

}  // namespace vemra::scrtool
