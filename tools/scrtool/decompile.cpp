// scrtool decompile FILE [-r N] [--hex] [-o SOURCE]
#include "scrtool/options.h"
#include "scrtool/output.h"
#include "scrtool/scrtool.h"
#include "screensrc/screensrc.h"

namespace vemra::scrtool {

// Turns the records of a screen file back into source text. With -r a single record is fetched and
// written in one call; otherwise records are read in order from 1 and passed to an Output that is
// committed after the input has ended on a whole record. An incomplete tail is refused before the
// output is opened when the input's size is known, and after the last read when it is a stream.
const char* const kDecompileHelp =
    "Usage: scrtool decompile FILE [-r N] [--hex] [-o SOURCE]\n"
    "Writes the screen file FILE ('-' for standard input) as a screen source, to\n"
    "standard output or to SOURCE ('-' is standard output too).\n"
    "  -r N      only record N (written as screen 1, so it compiles on its own)\n"
    "  --hex     write attributes as hexadecimal digits instead of a legend\n"
    "  -o SOURCE write the source to SOURCE\n"
    "A file that ends in an incomplete record is refused; -r can still take\n"
    "one of its whole records.\n";

namespace {

const std::vector<OptionSpec> kOptions = {
    {'o', "output", true}, {'r', "record", true}, {0, "hex", false}};

}  // namespace

int decompile_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  if (a.operands.size() != 1) usage_error("%s", "decompile takes one FILE");
  std::optional<long> only;
  if (auto record = a.value("record"))
    only = record_number_or_exit(a.spelled("record") + " needs", *record);
  screensrc::ScreenInput in;
  if (!in.open(a.operands[0])) return 1;
  auto form = a.has("hex") ? screensrc::AttrForm::hex : screensrc::AttrForm::automatic;
  const std::string output = a.value("output").value_or("-");
  screensrc::Record r;
  if (only) {
    // No test for a partial tail on this path, so a whole record can be taken from a damaged file.
    if (!take_record(in, *only, &r)) return 1;
    std::string text = "# record " + std::to_string(*only) + "\n" +
                       screensrc::write_record(r, 1, screensrc::first_text(r), form);
    return write_output(output, text) ? 0 : 1;
  }
  // Returns the exit status, so both places that find a partial record can return its result
  // directly.
  auto refuse_partial = [&in] {
    report_partial(in);
    error("nothing decompiled; use -r N to take one of the whole records");
    return 1;
  };
  if (in.counted() && in.partial()) return refuse_partial();
  // A record at a time. From a stream a partial record can still come at its
  // end, so what goes in place (a terminal, a pipe) waits for the end.
  Output out;
  if (!out.open(output, !in.counted())) return 1;
  for (long n = 1;; ++n) {
    screensrc::ScreenInput::Result got = in.read(n, &r);
    if (got == screensrc::ScreenInput::kFailed) return 1;
    if (got == screensrc::ScreenInput::kEnd) break;
    // A blank line goes between records, not before the first.
    std::string text = n > 1 ? "\n" : "";
    text += screensrc::write_record(r, static_cast<int>(n), screensrc::first_text(r), form);
    if (!out.write(text)) return 1;
  }
  if (in.partial()) {
    // The output is dropped before the report, since text for the whole records has already gone
    // into it.
    out.abort();
    return refuse_partial();
  }
  return out.commit() ? 0 : 1;
}

}  // namespace vemra::scrtool
