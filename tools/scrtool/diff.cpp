// scrtool diff A B [-r N] [--color[=WHEN]]: what differs between two files
// of screens, record by record, in the form of a screen source.
#include <unistd.h>

#include <string>
#include <vector>

#include "scrtool/options.h"
#include "scrtool/records.h"
#include "scrtool/scrtool.h"
#include "screensrc/screensrc.h"

namespace vemra::scrtool {

using screensrc::kCols;
using screensrc::kRows;

// Reads two inputs in step by record number and prints what differs. compare marks the changed
// rows and counts the cells, and record_difference turns the marks into text: glyph rows followed
// by attribute rows with a legend, or, in colour, each changed row once per version with carets
// below. diff_command collects the text through emit, which puts the two file names before the
// first difference and sets the flag that decides the exit status. Records found in one file alone
// are gathered apart and printed last.
const char* const kDiffHelp =
    "Usage: scrtool diff A B [-r N] [--color[=WHEN]]\n"
    "Compares two screen files record by record and prints what differs in the\n"
    "form of a screen source: per record a header '@@ screen N: K cells\n"
    "differ @@', then each character row that differs (- as in A, + as in B)\n"
    "and each attribute row that differs, with the keys those rows use.\n"
    "Records that only one file has are listed at the end.\n"
    "A and B may also be screen sources or text-art files (what import reads);\n"
    "one of them may be '-', standard input.\n"
    "  -r N            compare record N only\n"
    "  --color[=WHEN]  show the two versions of each changed row in their\n"
    "                  colours: auto (the default: when the output is a\n"
    "                  terminal), always or never\n"
    "Exit status: 0 when the files hold the same screens, 1 when they differ,\n"
    "2 on trouble.\n";

namespace {

const std::vector<OptionSpec> kOptions = {{'r', "record", true},
                                          {0, "color", false, nullptr, true},
                                          {0, "colour", false, "color", true}};

// Rows are flagged separately for glyphs and attributes, because the plain form prints them in
// separate sections.
struct Differences {
  bool glyph_row[kRows] = {};
  bool attr_row[kRows] = {};
  int cells = 0;
};

Differences compare(const Record& a, const Record& b) {
  Differences d;
  for (int row = 0; row < kRows; ++row)
    for (int c = 0; c < kCols; ++c) {
      // A cell is two bytes, glyph then attribute, and a row is 160 bytes. Row 3, column 10, both
      // from 0, is at 3 * 160 + 20 = 500, with its attribute at 501.
      const int at = row * 160 + c * 2;
      const bool glyph = a[at] != b[at], attr = a[at + 1] != b[at + 1];
      d.glyph_row[row] |= glyph;
      d.attr_row[row] |= attr;
      // Adds 1 at most, so a cell whose glyph and attribute both differ counts once.
      d.cells += glyph || attr;
    }
  return d;
}

// "column 10", "columns 1-4, 9": the cells of a row where `differs` holds.
template <typename Differs>
std::string columns(Differs differs) {
  std::string out;
  int count = 0;
  for (int c = 0; c < kCols;) {
    if (!differs(c)) {
      ++c;
      continue;
    }
    // Extends the run to its last differing cell. With cells 0 to 3 and 8 differing, the first run
    // has end = 3 and prints 1-4, the scan resumes at 4, and 8 prints as 9.
    int end = c;
    while (end + 1 < kCols && differs(end + 1)) ++end;
    if (!out.empty()) out += ", ";
    out += std::to_string(c + 1);
    if (end > c) out += cat("-", std::to_string(end + 1));
    // Counts cells, not runs, so a lone run such as 1-4 still gets the plural.
    count += end - c + 1;
    c = end + 1;
  }
  return cat(count == 1 ? "column " : "columns ", out);
}

std::string glyph_row(const Record& r, int row) {
  // The bars keep blanks at either end of the row visible.
  std::string out = "|";
  for (int c = 0; c < kCols; ++c) out += glyph_text(r[row * 160 + c * 2]);
  return out + "|";
}

// The cells of a row as they look: in their colours.
std::string coloured_row(const Record& r, int row) {
  std::string out = "|";
  // No attribute byte equals -1, so the first cell sets its colours; after that a sequence is
  // written just where the attribute changes.
  int last = -1;
  for (int c = 0; c < kCols; ++c) {
    const uint8_t attr = r[row * 160 + c * 2 + 1];
    if (attr != last) out += sgr_of(attr);
    last = attr;
    out += shown_glyph(r[row * 160 + c * 2]);
  }
  // Resets before the closing bar, so the row's last colours do not run on into the following
  // text.
  return out + "\x1b[0m|";
}

// The changed attribute rows of both versions with one legend, so a key
// means the same on the - and the + row.
void attribute_rows(const Record& a, const Record& b, const Differences& d, std::string* out) {
  // Maps an attribute to its place in order, or -1 while unseen. Keys are given by first
  // appearance, going through A's row and then B's for each changed row.
  int key_of[256];
  std::fill(std::begin(key_of), std::end(key_of), -1);
  std::vector<uint8_t> order;
  for (int row = 0; row < kRows; ++row) {
    if (!d.attr_row[row]) continue;
    for (const Record* r : {&a, &b})
      for (int c = 0; c < kCols; ++c) {
        const uint8_t attr = (*r)[row * 160 + c * 2 + 1];
        if (key_of[attr] < 0) {
          key_of[attr] = static_cast<int>(order.size());
          order.push_back(attr);
        }
      }
  }
  // One set of keys serves the whole record, so too many attributes in all switches every row to
  // hex.
  const bool hex = static_cast<int>(order.size()) > screensrc::legend_capacity();
  auto row_text = [&](const Record& r, int row) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "|";
    for (int c = 0; c < kCols; ++c) {
      const uint8_t attr = r[row * 160 + c * 2 + 1];
      if (hex) {
        // Two digits per cell, high half first: 0x1F prints as 1F.
        s += kDigits[attr >> 4];
        s += kDigits[attr & 15];
      } else {
        s += screensrc::legend_key(key_of[attr]);
      }
    }
    return s + "|";
  };
  for (int row = 0; row < kRows; ++row) {
    if (!d.attr_row[row]) continue;
    *out += cat(hex ? " attr hex row " : " attr row ", std::to_string(row + 1), ": ",
                columns([&](int c) { return a[row * 160 + c * 2 + 1] != b[row * 160 + c * 2 + 1]; }),
                "\n-", row_text(a, row), "\n+", row_text(b, row), "\n");
  }
  // Hex rows state the attributes themselves and need no legend.
  if (hex) return;
  for (size_t k = 0; k < order.size(); ++k) {
    // A line takes 10 characters and the terminating null, which fits in 16.
    char line[16];
    std::snprintf(line, sizeof line, " key %c %02X\n", screensrc::legend_key(static_cast<int>(k)),
                  order[k]);
    *out += line;
  }
}

std::string record_difference(long n, const Record& a, const Record& b, const Differences& d,
                              bool colour) {
  std::string out = "@@ screen " + std::to_string(n) + ": " + std::to_string(d.cells) +
                    (d.cells == 1 ? " cell differs @@\n" : " cells differ @@\n");
  if (colour) {
    const std::string minus = "\x1b[0;31m-\x1b[0m", plus = "\x1b[0;32m+\x1b[0m";
    for (int row = 0; row < kRows; ++row) {
      // In colour a row is printed once whichever half of its cells changed, as both show in the
      // same text.
      if (!d.glyph_row[row] && !d.attr_row[row]) continue;
      auto differs = [&](int c) {
        const int at = row * 160 + c * 2;
        return a[at] != b[at] || a[at + 1] != b[at + 1];
      };
      // The two spaces at the end stand under the sign and the bar, so the first caret falls under
      // column 1.
      out += cat(" row ", std::to_string(row + 1), ": ", columns(differs), "\n", minus,
                 coloured_row(a, row), "\n", plus, coloured_row(b, row), "\n  ");
      std::string marks;
      for (int c = 0; c < kCols; ++c) marks += differs(c) ? '^' : ' ';
      // This row has a differing cell, so a caret is found and the cut removes just the trailing
      // blanks.
      out += marks.substr(0, marks.find_last_not_of(' ') + 1) + "\n";
    }
    return out;
  }
  for (int row = 0; row < kRows; ++row) {
    if (!d.glyph_row[row]) continue;
    out += cat(" row ", std::to_string(row + 1), ": ",
               columns([&](int c) { return a[row * 160 + c * 2] != b[row * 160 + c * 2]; }), "\n-",
               glyph_row(a, row), "\n+", glyph_row(b, row), "\n");
  }
  attribute_rows(a, b, d, &out);
  return out;
}

bool want_colour(const ParsedArgs& a) {
  // Without the option there is no colour, even on a terminal; auto applies once --color is given.
  if (!a.has("color")) return false;
  const std::string when = *a.value("color");
  if (when == "always") return true;
  if (when == "never") return false;
  if (when.empty() || when == "auto") return ::isatty(1);
  usage_error("--color takes auto, always or never, not '%s'", shown(when).c_str());
}

}  // namespace

int diff_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  if (a.operands.size() != 2) usage_error("%s", "diff takes two files, A and B");
  if (a.operands[0] == "-" && a.operands[1] == "-")
    usage_error("%s", "only one of A and B can be '-', standard input");
  std::optional<long> only;
  if (auto record = a.value("record"))
    only = record_number_or_exit(a.spelled("record") + " needs", *record);
  const bool colour = want_colour(a);
  RecordReader files[2];
  for (int i = 0; i < 2; ++i)
    if (!files[i].open(a.operands[i])) return 2;
  const std::string head = "--- " + files[0].shown() + "\n+++ " + files[1].shown() + "\n";
  bool differ = false;
  std::string out;
  auto emit = [&](const std::string& text) {
    // The head goes out before the first difference, so equal files print nothing.
    if (!differ) out += head;
    differ = true;
    out += text;
  };
  auto flush = [&]() {
    bool ok = out.empty() || write_stdout(out);
    out.clear();
    return ok;
  };
  Record r[2];
  // Records only one file has: listed after the last record both have.
  long only_from = 0, only_to = 0;
  // The index of the file that has the extra records, or -1 while none are found.
  int only_in = -1;
  std::string only_lines;
  for (long n = only.value_or(1);; ++n) {
    RecordReader::Result got[2];
    for (int i = 0; i < 2; ++i) {
      got[i] = files[i].read(n, &r[i]);
      if (got[i] == RecordReader::kFailed) return 2;
    }
    // Reading goes on until both have ended, so the longer file is listed to its last record.
    if (got[0] == RecordReader::kEnd && got[1] == RecordReader::kEnd) break;
    if (got[0] == RecordReader::kRecord && got[1] == RecordReader::kRecord) {
      Differences d = compare(r[0], r[1]);
      if (d.cells) emit(record_difference(n, r[0], r[1], d, colour));
    } else {
      // Failure, two ends and two records are ruled out by now, so exactly one file has record n.
      const int i = got[0] == RecordReader::kRecord ? 0 : 1;
      if (only_in < 0) only_from = n;
      only_in = i;
      only_to = n;
      const std::string label = screensrc::first_text(r[i]);
      only_lines += cat(i == 0 ? "-screen " : "+screen ", std::to_string(n),
                        label.empty() ? "" : " ", shown(label), "\n");
    }
    // Written out in pieces of about 64 KiB, so a long comparison does not hold all its text.
    if (out.size() >= 65536 && !flush()) return 2;
    if (only) break;
  }
  // With -r, a record that neither file has is trouble; without this test the result would read as
  // no difference.
  if (only && files[0].count() < *only && files[1].count() < *only &&
      only_in < 0) {
    error("neither file has a record %ld", *only);
    return 2;
  }
  if (only_in >= 0) {
    // If A has 3 records and B has 5, the range is 4 to 5 and the header says screens 4-5, with
    // B's name.
    std::string range = only_from == only_to
                            ? "screen " + std::to_string(only_from)
                            : "screens " + std::to_string(only_from) + "-" + std::to_string(only_to);
    emit("@@ " + range + ": only in " + files[only_in].shown() + " @@\n" + only_lines);
  }
  if (!flush()) return 2;
  return differ ? 1 : 0;
}

}  // namespace vemra::scrtool
