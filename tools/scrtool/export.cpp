// scrtool export FILE [-r N] -o OUT [--format F] [OPTIONS]: records in the
// text-art formats or as PNG pictures.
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

// Converts records to a text-art or PNG form and writes one output per record, or a single picture
// with --tall. export_command settles the format and options, then reads records in order and
// either renders each at once or, for --tall, collects them for export_tall. The rendered outputs
// stay in memory until the input has ended well, and are then written under OUT itself or under
// names made by numbered. Limits that depend on the number of records are tested early when the
// input's size is known, and again once a stream has been read.
const char* const kExportHelp =
    "Usage: scrtool export FILE [-r N] -o OUT [--format F] [OPTIONS]\n"
    "Writes the records of the screen file FILE in a text-art format or as PNG\n"
    "pictures, one output per record: OUT itself for one record (a file of one\n"
    "record, or -r N), otherwise OUT with the record number before its\n"
    "extension (title.png -> title-01.png, title-02.png, ...).\n"
    "  -o OUT        the output ('-' for standard output, one record only)\n"
    "  -r N          only record N\n"
    "  --tall        all the records as one picture of 25 rows each, one under\n"
    "                the other, in OUT itself (not PNG)\n"
    "  --format F    bin, xbin, ansi, utf8ansi, txt or png; without it the\n"
    "                extension of OUT decides: .bin .xb .ans .utf8.ans .txt .png\n"
    "  --no-sauce    BIN, XBin, ANSI: leave out the SAUCE record at the end\n"
    "  --ice         bit 7 is a bright background: the SAUCE or XBin flag says\n"
    "                so, UTF-8 ANSI writes bright backgrounds, and a picture\n"
    "                shows it (else blinking cells show their foreground on\n"
    "                the dark background)\n"
    "  --nine        PNG: 9-pixel glyphs, 720 x 400 (else 8 pixels, 640 x 400)\n"
    "  --colours N   UTF-8 ANSI: 24 (default) for the exact CGA colours in\n"
    "                24-bit SGR, 16 for the terminal's own 16 colours\n"
    "  --title T, --author A, --group G\n"
    "                SAUCE fields (the title defaults to the screen's first text)\n"
    "An output is written whole or not at all.\n";

namespace {

const std::vector<OptionSpec> kOptions = {
    {'o', "output", true},
    {'r', "record", true},
    {0, "format", true},
    {0, "colours", true},
    {0, "colors", true, "colours"},
    {0, "title", true},
    {0, "author", true},
    {0, "group", true},
    {0, "no-sauce", false},
    {0, "ice", false},
    {0, "nine", false},
    {0, "tall", false},
};

// The message and exit status 2, with the pointer to the command's help.
[[noreturn]] void usage(const std::string& message) { usage_error("%s", message.c_str()); }

// OUT with the record number before the format's extension.
std::string numbered(const std::string& out, long number, long count) {
  // For title.png, record 3 of 12 gives width 2 and title-03.png; of 150 records it gives
  // title-003.png. The shared width makes the names sort in record order, and fewer than ten
  // records still get two digits.
  size_t ext = extension_length(out);
  int width = static_cast<int>(std::to_string(count).size());
  width = std::clamp(width, 2, 5);  // record numbers have at most 5 digits
  char digits[32];
  std::snprintf(digits, sizeof digits, "-%0*ld", width, number);
  return out.substr(0, out.size() - ext) + digits + out.substr(out.size() - ext);
}

// PNG is the one format here that can fail, and the one that sets why; the others return true.
bool render(const Record& record, Format format, const ExportOptions& eo, std::string* out,
            std::string* why) {
  switch (format) {
    case Format::bin: *out = export_bin(record, eo); return true;
    case Format::xbin: *out = export_xbin(record, eo); return true;
    case Format::ansi: *out = export_ansi(record, eo); return true;
    case Format::utf8ansi: *out = export_utf8ansi(record, eo); return true;
    case Format::txt: *out = export_txt(record); return true;
    case Format::png: return export_png(record, eo, out, why);
  }
  return false;
}

}  // namespace

int export_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  const std::optional<std::string> output = a.value("output"), colours = a.value("colours");
  if (a.operands.size() != 1) usage("export takes one FILE");
  if (!output) usage("export needs -o OUT");
  Format format = pick_format(a.value("format"), *output, true);
  std::optional<long> only;
  if (auto record = a.value("record"))
    only = record_number_or_exit(a.spelled("record") + " needs", *record);
  ExportOptions eo;
  // These switches apply to some formats only; they are passed on whatever the format is, without
  // a complaint here.
  eo.sauce = !a.has("no-sauce");
  eo.ice = a.has("ice");
  eo.nine = a.has("nine");
  if (colours) {
    // 24 leaves truecolor at its default, and any other value but 16 is refused.
    if (*colours == "16")
      eo.truecolor = false;
    else if (*colours != "24")
      usage("--colours takes 16 or 24, not '" + shown(*colours) + "'");
  }
  if (auto title = a.value("title")) eo.title = *title;
  if (auto author = a.value("author")) eo.author = *author;
  if (auto group = a.value("group")) eo.group = *group;

#ifdef VEMRA_LAZY_ANSILOVE
  // The picture library is loaded only for a picture.
  if (format == Format::png) {
    std::string why;
    // Done before the input is opened, so a library that cannot be loaded is reported before any
    // record is read.
    if (!load_ansilove(&why)) {
      error("%s", why.c_str());
      return 1;
    }
  }
#endif

  ScreenInput in;
  if (!in.open(a.operands[0])) return 1;
  const std::string& name = in.shown();
  // Shared by the early test for inputs of known size and the later one for streams.
  auto refuse_partial = [&] {
    error("%s", (name + ": " + std::to_string(in.bytes()) +
                 " bytes is not a whole number of 4000-byte records; use -r N to take one of its " +
                 std::to_string(in.whole()) + " whole records")
                    .c_str());
    return 1;
  };
  // With -r there is one record to write, so --tall has no effect and the record takes the
  // ordinary path, PNG included.
  const bool tall = a.has("tall") && !only;
  if (tall && format == Format::png)
    usage("--tall writes BIN, XBin, ANSI, UTF-8 ANSI or text: a PNG picture is one record");
  // Does not return when it refuses, because usage ends the program; callers can go on as if the
  // count were good.
  auto check_outputs = [&](long count) {
    if (tall) {
      if (count > kMaxTallRecords)
        usage("--tall takes at most " + std::to_string(kMaxTallRecords) + " records (" +
              std::to_string(kMaxTallRecords * kRows) + " rows), not " + std::to_string(count));
      return;
    }
    if (count > 1 && *output == "-") usage("standard output takes one record: give -r N");
    // The number goes before the extension, so several outputs need one; a single output may do
    // without.
    if (count > 1 && extension_length(*output) == 0)
      usage("OUT needs an extension (" + std::string(extension_of(format)) +
            ") for the numbered outputs of several records");
  };
  // With -r the partial test is skipped, so a whole record can still be taken from a file with an
  // incomplete tail.
  if (!only && in.counted()) {
    if (in.partial()) return refuse_partial();
    check_outputs(in.whole());
  }

  // Everything is rendered before anything is written, so a fault in one
  // record writes nothing at all. One record is read at a time.
  std::vector<std::string> outputs;
  std::vector<Record> all;  // --tall: every record, for the one picture
  Record record;
  for (long n = only ? *only : 1;; ++n) {
    ScreenInput::Result got = in.read(n, &record);
    if (got == ScreenInput::kFailed) return 1;
    if (got == ScreenInput::kEnd) {
      // The end of the input is the normal way out of the loop, but with -r it means record N does
      // not exist.
      if (only) {
        in.no_record(n);
        return 1;
      }
      break;
    }
    std::string data, why;
    if (tall) {
      all.push_back(record);
      // Stops at the first record over the limit, so a long stream is not collected in full before
      // being refused. Reading began at 1, so n equals the number collected.
      if (static_cast<long>(all.size()) > kMaxTallRecords) check_outputs(n);
      continue;
    }
    if (!render(record, format, eo, &data, &why)) {
      error("%s", (name + ": record " + std::to_string(n) + ": " + why).c_str());
      return 1;
    }
    outputs.push_back(std::move(data));
    if (only) break;
  }
  // What a stream turned out to hold.
  if (!only && in.partial()) return refuse_partial();
  if (tall) {
    std::string data, why;
    // The rows of all the records become one picture, so the format's own limits can still make
    // this fail.
    if (!export_tall(format, all, eo, &data, &why)) {
      error("%s", (name + ": " + why).c_str());
      return 1;
    }
    return write_output(*output, data) ? 0 : 1;
  }
  // For a stream the count is first known here; nothing has been written yet, so a refusal leaves
  // no output behind.
  check_outputs(static_cast<long>(outputs.size()));
  for (size_t i = 0; i < outputs.size(); ++i) {
    // More than one output means reading began at record 1, so index i holds record i + 1. A
    // single output keeps OUT unchanged, also with -r.
    std::string out =
        outputs.size() == 1 ? *output : numbered(*output, static_cast<long>(i) + 1, in.whole());
    // The first failed write ends the run; outputs written before it stay.
    if (!write_output(out, outputs[i])) return 1;
  }
  return 0;
}

}  // namespace vemra::scrtool
