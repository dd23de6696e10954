/*
 * Runs the export and import commands: one turns the records of a screen file into text-art or PNG
 * outputs, the other turns a text-art file into records. Both parse the command line into Options,
 * settle the format with pick_format, convert in memory and write last, through the callbacks in
 * Io. Export holds all its rendered outputs before the first write, while import reads its input
 * under a size cap chosen by format and writes a single file. A wrong command line ends the
 * process with status 2 inside the helpers; other failures return 1.
 */
#include "textart/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/quote.h"
#include "screensrc/screen_input.h"
#include "textart/textart.h"

namespace vemra::textart {

const char* const kExportHelp =
    "Usage: scrtool export FILE [-r N] -o OUT [--format F] [OPTIONS]\n"
    "Writes the records of the screen file FILE in a text-art format or as PNG\n"
    "pictures, one output per record: OUT itself for one record (a file of one\n"
    "record, or -r N), otherwise OUT with the record number before its\n"
    "extension (title.png -> title-01.png, title-02.png, ...).\n"
    "  -o OUT        the output ('-' for standard output, one record only)\n"
    "  -r N          only record N\n"
    "  --format F    bin, xbin, ansi, utf8ansi, txt or png; without it the\n"
    "                extension of OUT decides: .bin .xb .ans .utf8.ans .txt .png\n"
    "  --no-sauce    BIN, XBin, ANSI: leave out the SAUCE record at the end\n"
    "  --ice         bit 7 is a bright background: the SAUCE or XBin flag says\n"
    "                so, and a picture shows it (else blinking cells show\n"
    "                their foreground on the dark background)\n"
    "  --nine        PNG: 9-pixel glyphs, 720 x 400 (else 8 pixels, 640 x 400)\n"
    "  --colours N   UTF-8 ANSI: 24 (default) for the exact CGA colours in\n"
    "                24-bit SGR, 16 for the terminal's own 16 colours\n"
    "  --title T, --author A, --group G\n"
    "                SAUCE fields (the title defaults to the screen's first text)\n"
    "An output is written whole or not at all.\n";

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

// Since this never returns, callers can use a value right after checking it, as pick_format does
// with its optional.
[[noreturn]] void usage(const char* command, const std::string& message) {
  std::fprintf(stderr, "scrtool: %s\nRun 'scrtool %s --help' for more.\n", message.c_str(), command);
  std::exit(2);
}

void error(const std::string& message) { std::fprintf(stderr, "scrtool: %s\n", message.c_str()); }

// Names and texts from outside, as messages show them.
std::string shown(const std::string& text) { return pc::quote_text(text); }

// An option that was not given stays nullopt, which keeps it apart from one given with an empty
// value.
struct Options {
  std::vector<std::string> operands;
  std::optional<std::string> output, record, format, colours, title, author, group;
  bool no_sauce = false, ice = false, nine = false;
};

// argv[0] is already an argument here, not the program's name. A repeated option keeps its last
// value, and with exporting false the export-only options count as unknown.
Options parse(const char* command, int argc, char** argv, bool exporting) {
  Options o;
  bool options = true;
  struct Valued {
    const char* name;
    std::optional<std::string> Options::*field;
    bool export_only;
  };
  // Pointers to members let one loop fill all the options that take a value; both spellings of
  // colours lead to the same field.
  static const Valued kValued[] = {
      {"-o", &Options::output, false},        {"-r", &Options::record, true},
      {"--format", &Options::format, false},  {"--colours", &Options::colours, true},
      {"--colors", &Options::colours, true},  {"--title", &Options::title, true},
      {"--author", &Options::author, true},   {"--group", &Options::group, true},
  };
  struct Flag {
    const char* name;
    bool Options::*field;
  };
  static const Flag kFlags[] = {
      {"--no-sauce", &Options::no_sauce}, {"--ice", &Options::ice}, {"--nine", &Options::nine}};
  for (int i = 0; i < argc; ++i) {
    std::string w = argv[i];
    // A lone '-' is an operand, as it names a standard stream, and so is everything after '--'.
    if (!options || w == "-" || w.empty() || w[0] != '-') {
      o.operands.push_back(w);
      continue;
    }
    if (w == "--") {
      options = false;
      continue;
    }
    bool known = false;
    std::string name = w, value;
    bool inline_value = false;
    // Only long options take '='. The first one splits the word, so --title=A=B gives the value
    // A=B, while -o=x stays whole and is unknown.
    if (size_t eq = w.find('='); w.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = w.substr(0, eq);
      value = w.substr(eq + 1);
      inline_value = true;
    }
    for (const Valued& v : kValued) {
      if (name != v.name || (v.export_only && !exporting)) continue;
      if (!inline_value) {
        if (i + 1 >= argc) usage(command, "option " + name + " needs a value");
        // The next argument is taken whatever it looks like, which lets '-o -' work.
        value = argv[++i];
      }
      o.*(v.field) = value;
      known = true;
    }
    for (const Flag& f : kFlags) {
      // Compares the whole word, not the part before '=', so --ice=1 is refused as unknown.
      if (w != f.name || !exporting) continue;
      o.*(f.field) = true;
      known = true;
    }
    if (!known) usage(command, "unknown option " + shown(w));
  }
  return o;
}

// Takes digits only, so a sign or a space is refused. At most five characters keep v below 100000,
// well inside a long: 00012 gives 12, and 32768 fails the range check.
std::optional<long> parse_record(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 32767) return std::nullopt;
  return v;
}

// --format wins over the extension of path. Only a usable format is returned: an unknown one, or
// PNG for an import, ends in usage().
Format pick_format(const char* command, const Options& o, const std::string& path, bool exporting) {
  if (o.format) {
    auto f = format_named(*o.format);
    if (!f) usage(command, "unknown format '" + shown(*o.format) + "' (bin, xbin, ansi, utf8ansi, txt, png)");
    if (!exporting && *f == Format::png) usage(command, "a PNG picture cannot be imported");
    return *f;
  }
  auto f = format_of_path(path);
  if (f && !exporting && *f == Format::png) usage(command, "a PNG picture cannot be imported");
  if (!f) usage(command, "cannot tell the format from the name '" + shown(path) + "': give --format");
  return *f;
}

// OUT with the record number before the format's extension.
std::string numbered(const std::string& out, long number, long count) {
  size_t ext = extension_length(out);
  int width = static_cast<int>(std::to_string(count).size());
  // Zero padding to one width makes the names sort in record order. Record 1 of 12 turns title.png
  // into title-01.png, and record 1 of 120 into title-001.png.
  width = std::clamp(width, 2, 5);  // record numbers have at most 5 digits
  char digits[32];
  std::snprintf(digits, sizeof digits, "-%0*ld", width, number);
  return out.substr(0, out.size() - ext) + digits + out.substr(out.size() - ext);
}

// Only the PNG export can report a failure, through *why; the other formats fill *out and return
// true.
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

int export_main(int argc, char** argv, const Io& io) {
  const char* cmd = "export";
  Options o = parse(cmd, argc, argv, true);
  if (o.operands.size() != 1) usage(cmd, "export takes one FILE");
  if (!o.output) usage(cmd, "export needs -o OUT");
  Format format = pick_format(cmd, o, *o.output, true);
  std::optional<long> only;
  if (o.record) {
    only = parse_record(*o.record);
    if (!only) usage(cmd, "-r needs a record number from 1 to 32767, not '" + shown(*o.record) + "'");
  }
  ExportOptions eo;
  eo.sauce = !o.no_sauce;
  eo.ice = o.ice;
  eo.nine = o.nine;
  if (o.colours) {
    // 24 is accepted but sets nothing, so truecolor keeps its default.
    if (*o.colours == "16") eo.truecolor = false;
    else if (*o.colours != "24") usage(cmd, "--colours takes 16 or 24, not '" + shown(*o.colours) + "'");
  }
  if (o.title) eo.title = *o.title;
  if (o.author) eo.author = *o.author;
  if (o.group) eo.group = *o.group;

  // Comes before the input is opened, so a failure here ends the command with nothing read. An
  // empty load_pictures is skipped.
  if (format == Format::png && io.load_pictures) {
    std::string why;
    if (!io.load_pictures(&why)) {
      error(why);
      return 1;
    }
  }

  screensrc::ScreenInput in;
  if (!in.open(o.operands[0])) return 1;
  const std::string& name = in.shown();
  // Called only when all records are wanted; with -r N, leftover bytes at the end of the file do
  // not matter.
  auto refuse_partial = [&] {
    error(name + ": " + std::to_string(in.bytes()) +
          " bytes is not a whole number of 4000-byte records; use -r N to take one of its " +
          std::to_string(in.whole()) + " whole records");
    return 1;
  };
  // Several outputs cannot share standard output, and their numbers go before an extension, so OUT
  // must have one. A count of 1 passes with no demands.
  auto check_outputs = [&](long count) {
    if (count > 1 && *o.output == "-") usage(cmd, "standard output takes one record: give -r N");
    if (count > 1 && extension_length(*o.output) == 0)
      usage(cmd, "OUT needs an extension (" + std::string(extension_of(format)) +
                     ") for the numbered outputs of several records");
  };
  // When the number of records is known beforehand, a bad size or a bad OUT is refused before any
  // rendering. A stream gets the same checks after the loop.
  if (!only && in.counted()) {
    if (in.partial()) return refuse_partial();
    check_outputs(in.whole());
  }

  // Everything is rendered before anything is written, so a fault in one
  // record writes nothing at all. One record is read at a time.
  std::vector<std::string> outputs;
  Record record;
  for (long n = only ? *only : 1;; ++n) {
    screensrc::ScreenInput::Result got = in.read(n, &record);
    if (got == screensrc::ScreenInput::kFailed) return 1;
    // Reaching the end is an error only if a record was asked for by number; otherwise it is how
    // the loop finishes.
    if (got == screensrc::ScreenInput::kEnd) {
      if (only) {
        in.no_record(n);
        return 1;
      }
      break;
    }
    std::string data, why;
    if (!render(record, format, eo, &data, &why)) {
      error(name + ": record " + std::to_string(n) + ": " + why);
      return 1;
    }
    outputs.push_back(std::move(data));
    if (only) break;
  }
  // What a stream turned out to hold.
  if (!only && in.partial()) return refuse_partial();
  // For a stream this is the first moment the number of outputs is known; it must still come
  // before the first write.
  check_outputs(static_cast<long>(outputs.size()));
  for (size_t i = 0; i < outputs.size(); ++i) {
    // A single output uses OUT unchanged, also when -r took it from the middle of a file.
    std::string out = outputs.size() == 1
                          ? *o.output
                          : numbered(*o.output, static_cast<long>(i) + 1, in.whole());
    // The outputs are written in record order, and the first failed write ends the command without
    // trying the rest.
    if (!io.write_file(out, outputs[i])) return 1;
  }
  return 0;
}

// The cap import_main hands to read_text_art, sized for the tallest picture an import takes. It
// bounds only the bytes; the limit on rows is checked apart from it, for BIN and XBin in their
// readers.
size_t max_import_bytes(Format format) {
  constexpr size_t kRowsMax = size_t{kMaxImportRecords} * kRows;
  constexpr size_t kWidest = 255 * 2;  // a BIN's SAUCE gives its width in pairs of columns
  // EOF byte, "COMNT" and 255 comment lines of 64 bytes, the record itself.
  constexpr size_t kSauceMax = 1 + 5 + 255 * 64 + kSauceSize;
  switch (format) {
    // At 510 columns of two bytes each, a row takes at most 1020 bytes.
    case Format::bin: return kRowsMax * kWidest * 2 + kSauceMax;
    case Format::xbin:
      // Header, palette, a font of 512 glyphs of up to 255 lines, the cells
      // uncompressed.
      return 11 + 48 + 512 * 255 + kRowsMax * kWidest * 2 + kSauceMax;
    case Format::ansi:
      // A glyph and a full colour change ("ESC[0;1;5;37;47m") in every cell.
      return kRowsMax * (size_t{kCols} * 16 + 2) + kSauceMax;
    case Format::utf8ansi:
      // The same with 24-bit colours and a three-byte glyph: what this
      // program's own export writes for its most colourful screens.
      return kRowsMax * (size_t{kCols} * 36 + 2) + kSauceMax;
    case Format::txt:
      // A glyph of code page 437 takes at most three bytes of UTF-8.
      return 3 + kRowsMax * (kWidest * 3 + 2);
    case Format::png: break;
  }
  // Only PNG gets here, and pick_format refuses that for an import before the cap is asked for.
  return 0;
}

int import_main(int argc, char** argv, const Io& io) {
  const char* cmd = "import";
  Options o = parse(cmd, argc, argv, false);
  if (o.operands.size() != 1) usage(cmd, "import takes one IN");
  if (!o.output) usage(cmd, "import needs -o FILE");
  const std::string& name = o.operands[0];
  Format format = pick_format(cmd, o, name, false);
  std::string bytes;
  if (!io.read_text_art(name, max_import_bytes(format), &bytes)) return 1;
  Imported got;
  bool ok = false;
  // PNG leaves ok false; the case is there to complete the switch, as pick_format has already
  // ruled it out.
  switch (format) {
    case Format::bin: ok = import_bin(bytes, &got); break;
    case Format::xbin: ok = import_xbin(bytes, &got); break;
    case Format::ansi: ok = import_ansi(bytes, &got); break;
    case Format::utf8ansi: ok = import_utf8ansi(bytes, &got); break;
    case Format::txt: ok = import_txt(bytes, &got); break;
    case Format::png: break;
  }
  const std::string where = name == "-" ? "<stdin>" : shown(name);
  // Printed before ok is looked at, so a failed import still shows its notes. They can carry text
  // from the file, such as a SAUCE title, and so go through shown().
  for (const std::string& note : got.notes) error(where + ": note: " + shown(note));
  if (!ok) {
    error(where + ": " + shown(got.error));
    return 1;
  }
  // A screen file is its records back to back with no header, so joining their bytes is the whole
  // conversion: 3 records give 12000 bytes.
  std::string out;
  out.reserve(got.records.size() * kRecordSize);
  for (const Record& r : got.records) out.append(reinterpret_cast<const char*>(r.data()), r.size());
  return io.write_file(*o.output, out) ? 0 : 1;
}

}  // namespace vemra::textart
