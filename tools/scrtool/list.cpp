// scrtool list FILE
#include <cstdio>

#include "scrtool/options.h"
#include "scrtool/scrtool.h"
#include "screensrc/screensrc.h"

namespace vemra::scrtool {

const char* const kListHelp =
    "Usage: scrtool list FILE\n"
    "Prints the number of records in FILE ('-' for standard input) and, per\n"
    "record, its number and its first line of text.\n";

int list_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, {});
  if (a.operands.size() != 1) usage_error("%s", "list takes one FILE");
  screensrc::ScreenInput in;
  if (!in.open(a.operands[0])) return 1;
  auto head = [&in] {
    return in.shown() + ": " + std::to_string(in.whole()) +
           (in.whole() == 1 ? " record\n" : " records\n");
  };
  // The count comes first: a stream's lines wait until it is known.
  const bool counted = in.counted();
  std::string out = counted ? head() : "";
  screensrc::Record r;
  // The loop has no upper bound because a stream's count may be unknown; the end of the records or
  // a failure stops it.
  for (long n = 1;; ++n) {
    screensrc::ScreenInput::Result got = in.read(n, &r);
    // For a stream nothing has been printed by now, but a long counted file may already have had
    // part of its list written.
    if (got == screensrc::ScreenInput::kFailed) return 1;
    if (got == screensrc::ScreenInput::kEnd) break;
    std::string text = shown(screensrc::first_text(r));
    char number[32];
    std::snprintf(number, sizeof number, "%4ld  ", n);
    out += number + (text.empty() ? std::string("(no text)") : text) + "\n";
    // Long lists go out in pieces of about 64 KB. A stream's lines must stay in memory, since the
    // heading with the count has to come before them.
    if (counted && out.size() >= 65536) {
      if (!write_stdout(out)) return 1;
      out.clear();
    }
  }
  if (!write_stdout(counted ? out : head() + out)) return 1;
  // Bytes left over after the last whole record do not suppress the list: it is printed first,
  // then the remainder is reported and the exit status is 1.
  if (in.partial()) {
    report_partial(in);
    return 1;
  }
  return 0;
}

}  // namespace vemra::scrtool
