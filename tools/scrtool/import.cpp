// scrtool import IN... -o FILE [--append] [--format F] [--columns N]
// [--from-column C]: text-art files into records.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "scrtool/options.h"
#include "scrtool/output.h"
#include "scrtool/scrtool.h"
#include "screensrc/screen_input.h"
#include "textart/textart.h"

namespace vemra::scrtool {

using namespace textart;

const char* const kImportHelp =
    "Usage: scrtool import IN... -o FILE [--append] [--format F] [OPTIONS]\n"
    "Reads the text-art files IN ('-' for standard input) into the screen file\n"
    "FILE, one after the other: 80 columns and 25 rows a record (a taller\n"
    "picture gives several records, the last filled with blanks). An ANSI\n"
    "picture's lines wrap after the 80th column, as on a terminal, or at the\n"
    "width its SAUCE record gives; a wider picture is cut to 80 columns, a\n"
    "narrower one filled with blanks.\n"
    "  -o FILE          the screen file to write ('-' for standard output)\n"
    "  --append         add the records to the end of FILE, whose own records\n"
    "                   stay as they are\n"
    "  --format F       bin, xbin, ansi, utf8ansi or txt; without it the\n"
    "                   extension of IN decides (.bin .xb .ans .utf8.ans .txt,\n"
    "                   and .asc .nfo .diz for text), and for '-' its content\n"
    "  --columns N      ANSI, BIN: the picture is N columns wide (1 to 65535),\n"
    "                   whatever its SAUCE record says\n"
    "  --from-column C  take the 80 columns from column C (default 1)\n"
    "Text files are read as UTF-8, or as code page 437 when they are not\n"
    "UTF-8. BIN files are read with or without their SAUCE record (without:\n"
    "80 columns); XBin files compressed or not; ANSI files with the cursor\n"
    "movements, erases and colours of ANSI art (24-bit and 256 colours become\n"
    "the nearest of the 16). What is taken in a way worth knowing, and the\n"
    "SAUCE record's title, author and group, are noted on standard error.\n"
    "FILE is written whole or not at all.\n";

namespace {

// A letter of 0 gives an option no short form, since the parser tests the letter before comparing
// it. The code below looks options up by their long names.
const std::vector<OptionSpec> kOptions = {
    {'o', "output", true},  {0, "format", true},      {0, "columns", true},
    {0, "from-column", true}, {0, "append", false},
};

// The message and exit status 2, with the pointer to the command's help.
[[noreturn]] void usage(const std::string& message) { usage_error("%s", message.c_str()); }

// A number of columns given as OPTION: digits only, 1 to kMaxColumns.
int columns_or_exit(const ParsedArgs& a, const char* key, const char* what) {
  const std::optional<std::string> text = a.value(key);
  // 0 stands for an option that was not given. It cannot be confused with a typed number, because
  // anything below 1 ends the program further down.
  if (!text) return 0;
  // An empty text, as from "--columns=", starts at 0 and skips the loop, so the range check
  // refuses it like any other bad number.
  long value = text->empty() ? 0 : 1;
  if (value) {
    value = 0;
    for (char c : *text) {
      // Testing the value before another digit is taken in keeps a long run of digits from
      // overflowing. With the 65535 of the help text, 700001 reaches 70000 after five digits and
      // is reset to 0 at the sixth.
      if (c < '0' || c > '9' || value > kMaxColumns) {
        value = 0;
        break;
      }
      value = value * 10 + (c - '0');
    }
  }
  // The loop tests only what came before each digit, so a number whose last digit takes it past
  // the maximum, such as 70000, is caught here. The message repeats the option as the user typed
  // it.
  if (value < 1 || value > kMaxColumns)
    usage(a.spelled(key) + " takes " + what + " from 1 to " + std::to_string(kMaxColumns) +
          ", not '" + shown(*text) + "'");
  return static_cast<int>(value);
}

// Copies the records already in the screen file `name` to `out`, a block at
// a time; a file that is not whole records is refused, so nothing of it is
// lost or shifted.
bool copy_existing(const std::string& name, Output* out, long* records) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    error("cannot open %s: %s", shown(name).c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  // With 4000-byte records, a file of 8000 bytes passes as two records and one of 8001 is refused
  // before a byte is copied. An empty file passes with no records.
  if (::fstat(::fileno(f), &st) != 0 || st.st_size % kRecordSize != 0) {
    error("%s: %jd bytes is not a whole number of %d-byte records: nothing is appended",
          shown(name).c_str(), static_cast<intmax_t>(st.st_size), kRecordSize);
    std::fclose(f);
    return false;
  }
  *records = static_cast<long>(st.st_size / kRecordSize);
  char buf[65536];
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) ok = out->write({buf, n});
  // A failed write has already cleared ok, so a read error is looked for only when the loop ended
  // because fread gave nothing more.
  if (ok && std::ferror(f)) {
    error("cannot read %s: %s", shown(name).c_str(), std::strerror(errno));
    ok = false;
  }
  std::fclose(f);
  return ok;
}

}  // namespace

int import_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  // Both stay empty when the option is missing. That is an error for the output, while a missing
  // format is worked out for each input in turn.
  const std::optional<std::string> output = a.value("output"), named = a.value("format");
  if (a.operands.empty()) usage("import takes IN");
  if (!output) usage("import needs -o FILE");
  ImportOptions io;
  io.columns = columns_or_exit(a, "columns", "a width");
  // An option that was not given comes back as 0, which max turns into the default first column.
  io.from_column = std::max(1, columns_or_exit(a, "from-column", "a column"));
  // This can be tested early only when --columns gives the width; otherwise the width is not known
  // until a picture has been read.
  if (io.columns > 0 && io.from_column > io.columns)
    usage("--from-column " + std::to_string(io.from_column) + " is past the width of " +
          std::to_string(io.columns) + " columns that --columns gives");

  // Every name is checked before anything is read.
  std::vector<std::optional<Format>> formats;
  int stdin_count = 0;
  for (const std::string& name : a.operands) {
    if (name == "-") {
      // The first '-' reads standard input to its end, so a second one would have nothing left to
      // read.
      if (++stdin_count > 1) usage("standard input ('-') can be read only once");
      if (::isatty(STDIN_FILENO))
        usage("standard input is a terminal: redirect or pipe the text art into it "
              "(scrtool import - -o FILE < art.ans)");
      // An empty entry means that the content decides once the bytes are in. A format given by
      // name is still checked now, so an unknown one ends the program before any reading.
      formats.push_back(named ? std::optional(pick_format(named, name, false)) : std::nullopt);
    } else {
      formats.push_back(pick_format(named, name, false));
    }
  }

  // The records of all inputs are gathered in memory before the output is opened, so an input that
  // fails, even the last one, leaves FILE as it was.
  std::vector<Record> records;
  for (size_t k = 0; k < a.operands.size(); ++k) {
    const std::string& name = a.operands[k];
    const std::string where = name == "-" ? "<stdin>" : shown(name);
    std::string bytes;
    // Standard input's format is seen once it is read: it may be as large as
    // the largest format allows.
    if (!read_text_art(name, max_import_bytes(formats[k].value_or(Format::utf8ansi)), &bytes))
      return 1;
    const Format format = formats[k].value_or(format_of_content(bytes));
    // Only a format guessed from the content is announced; one that came from --format or an
    // extension is taken silently.
    if (!formats[k]) error("%s: note: read as %s", where.c_str(), format_title(format));
    // This check has to wait until the input is read, because the format of '-' may not be known
    // sooner. It still comes before the conversion and before the output is opened.
    if (io.columns > 0 && format != Format::ansi && format != Format::utf8ansi &&
        format != Format::bin)
      usage(std::string("--columns is for ANSI and BIN pictures; ") + where + " is " +
            format_title(format) +
            (format == Format::xbin ? ", whose header gives its width" : ""));
    Imported got;
    const bool ok = import_art(format, bytes, io, &got);
    // Notes are printed before the result is looked at, so those gathered ahead of a failure are
    // shown too.
    for (const std::string& note : got.notes)
      error("%s", (where + ": note: " + shown(note)).c_str());
    if (!ok) {
      error("%s", (where + ": " + shown(got.error)).c_str());
      return 1;
    }
    // Operand order becomes record order: if the first picture gives two records, the second
    // picture starts at the third.
    records.insert(records.end(), got.records.begin(), got.records.end());
  }

  Output out;
  if (!out.open(*output, false)) return 1;
  long existing = 0;
  struct stat st;
  // Appending to a name that does not exist, or is not a regular file, starts with no old records.
  // The old ones are read by name after open, so this relies on open leaving the file's content
  // alone until commit.
  if (a.has("append") && *output != "-" && ::stat(output->c_str(), &st) == 0 &&
      S_ISREG(st.st_mode) && !copy_existing(*output, &out, &existing))
    return 1;
  // The limit covers old and new records together, and is tested before a new record is written.
  // Returning here skips commit, as every other failure does.
  if (existing + static_cast<long>(records.size()) > screensrc::kMaxRecords) {
    error("%s would hold %ld records: a screen file holds at most %ld", shown(*output).c_str(),
          existing + static_cast<long>(records.size()), screensrc::kMaxRecords);
    return 1;
  }
  for (const Record& r : records)
    if (!out.write({reinterpret_cast<const char*>(r.data()), r.size()})) return 1;
  return out.commit() ? 0 : 1;
}

}  // namespace vemra::scrtool
