// scrtool merge BASE OURS THEIRS [-o OUT]: a three-way merge of screen
// files, cell by cell, as git's merge driver.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scrtool/options.h"
#include "scrtool/output.h"
#include "scrtool/records.h"
#include "scrtool/scrtool.h"

namespace vemra::scrtool {

using screensrc::kCols;
using screensrc::kRecordSize;

const char* const kMergeHelp =
    "Usage: scrtool merge BASE OURS THEIRS [-o OUT]\n"
    "Merges the changes that OURS and THEIRS each made to the screen file BASE,\n"
    "cell by cell: a character or attribute changed on one side only is taken;\n"
    "one changed on both sides to different values is a conflict. The merged\n"
    "file goes to OUT (a regular file, written whole or not at all) or to\n"
    "standard output; in a conflict it keeps what OURS has, and the conflicting\n"
    "cells are listed on standard error (record, row, column, and the three\n"
    "values: the character and the attribute in hexadecimal).\n"
    "Records added at the end by one side are taken. An empty BASE has no\n"
    "records (git gives one when the two sides added the file each).\n"
    "  -o OUT    write the merged file to OUT (git: -o %A)\n"
    "Exit status: 0 merged clean, 1 conflicts, 2 trouble (nothing written).\n";

namespace {

const std::vector<OptionSpec> kOptions = {{'o', "output", true}};

// Conflicting cells listed per record before the rest are only counted.
constexpr int kListedPerRecord = 100;

std::string cell_value(const Record* r, int at) {
  if (!r) return "none";
  char attr[8];
  std::snprintf(attr, sizeof attr, " %02X", (*r)[at + 1]);
  return cat("'", glyph_text((*r)[at]), "'", attr);
}

struct Tally {
  long cells = 0, records = 0, notes = 0;
};

// Merges one record into *out (which starts as ours); returns the
// conflicting cells. `base` is null where neither side had the record.
long merge_record(long n, const Record* base, const Record& ours, const Record& theirs,
                  Record* out) {
  *out = ours;
  long conflicts = 0;
  for (int at = 0; at < kRecordSize; at += 2) {
    bool conflict = false;
    for (int i = at; i < at + 2; ++i) {
      if (ours[i] == theirs[i]) continue;
      if (base && ours[i] == (*base)[i]) {
        (*out)[i] = theirs[i];
      } else if (!base || theirs[i] != (*base)[i]) {
        conflict = true;
      }
    }
    if (!conflict) continue;
    // A conflicting cell stays ours whole, its other byte too.
    (*out)[at] = ours[at];
    (*out)[at + 1] = ours[at + 1];
    if (++conflicts <= kListedPerRecord)
      error("conflict in record %ld, row %d, column %d: base %s, ours %s, theirs %s", n,
            at / 160 + 1, at % 160 / 2 + 1, cell_value(base, at).c_str(),
            cell_value(&ours, at).c_str(), cell_value(&theirs, at).c_str());
  }
  if (conflicts > kListedPerRecord)
    error("conflict in record %ld: %ld more conflicting cells", n, conflicts - kListedPerRecord);
  return conflicts;
}

bool read_or_fail(RecordReader& in, long n, Record* r) {
  return in.read(n, r) == RecordReader::kRecord;
}

}  // namespace

int merge_command(int argc, char** argv) {
  ParsedArgs a = parse_options(argc, argv, kOptions);
  if (a.operands.size() != 3) usage_error("%s", "merge takes three files: BASE OURS THEIRS");
  if (std::count(a.operands.begin(), a.operands.end(), "-") > 1)
    usage_error("%s", "only one of BASE, OURS and THEIRS can be '-', standard input");
  const std::string output = a.value("output").value_or("-");
  if (output == "-" && ::isatty(1))
    usage_error("%s", "the merged screen file would go to the terminal: give -o OUT");
  RecordReader in[3];  // base, ours, theirs
  for (int i = 0; i < 3; ++i) {
    if (!in[i].open(a.operands[i], i == 0)) return 2;
    if (in[i].kind() != RecordsKind::screen_file) {
      error("%s is not a screen file: merge takes screen files (merge sources as text)",
            in[i].shown().c_str());
      return 2;
    }
  }
  const long b = in[0].count(), o = in[1].count(), t = in[2].count();
  Output out;
  if (!out.open(output, false)) return 2;
  Record base, ours, theirs, merged;
  Tally tally;
  auto put = [&](const Record& r) {
    return out.write(std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
  };
  auto trouble = [&] {
    out.abort();
    return 2;
  };
  auto note = [&](const std::string& text) {
    error("%s", text.c_str());
    ++tally.notes;
  };
  // Records both sides have.
  for (long n = 1; n <= std::min(o, t); ++n) {
    const bool has_base = n <= b;
    if ((has_base && !read_or_fail(in[0], n, &base)) || !read_or_fail(in[1], n, &ours) ||
        !read_or_fail(in[2], n, &theirs))
      return trouble();
    long c = merge_record(n, has_base ? &base : nullptr, ours, theirs, &merged);
    if (c) {
      tally.cells += c;
      ++tally.records;
    }
    if (!put(merged)) return trouble();
  }
  // Records one side has past the other's end: that side added them, or the
  // other removed them. Records are found by number, so a record can only go
  // in where every record before it does.
  const long shorter = std::min(o, t), longer = std::max(o, t);
  const int side = o > t ? 1 : 2;
  std::vector<bool> changed;  // the longer side's tail against the base
  for (long n = shorter + 1; n <= std::min(longer, b); ++n) {
    Record r;
    if (!read_or_fail(in[0], n, &base) || !read_or_fail(in[side], n, &r)) return trouble();
    changed.push_back(r != base);
  }
  auto is_changed = [&](long n) { return changed[static_cast<size_t>(n - shorter - 1)]; };
  long keep = shorter;
  if (side == 1) {
    // Ours goes on; theirs ends sooner.
    for (long n = longer; n > shorter; --n)
      if (n > b || is_changed(n)) {
        keep = n;
        break;
      }
    for (long n = shorter + 1; n <= keep && n <= b; ++n) {
      note(is_changed(n) ? "conflict in record " + std::to_string(n) +
                               ": changed in ours, removed in theirs; kept as ours"
                         : "conflict in record " + std::to_string(n) +
                               ": removed in theirs, but ours keeps records after it; kept");
    }
  } else if (longer > shorter) {
    // Theirs goes on: what it added is taken unless ours removed records
    // before it; what ours removed stays removed.
    if (o >= b) {
      keep = longer;
    } else {
      for (long n = shorter + 1; n <= std::min(longer, b); ++n)
        if (is_changed(n))
          note("conflict in record " + std::to_string(n) +
               ": changed in theirs, removed in ours; left out, as in ours");
      if (longer > b)
        note("conflict in records " + std::to_string(b + 1) + "-" + std::to_string(longer) +
             ": added in theirs after records ours removed; left out, as in ours");
    }
  }
  for (long n = shorter + 1; n <= keep; ++n) {
    Record r;
    if (!read_or_fail(in[side], n, &r) || !put(r)) return trouble();
  }
  if (tally.cells || tally.notes) {
    if (tally.cells)
      error("%ld conflicting cell%s in %ld record%s; the merged file has ours there", tally.cells,
            tally.cells == 1 ? "" : "s", tally.records, tally.records == 1 ? "" : "s");
    return out.commit() ? 1 : 2;
  }
  return out.commit() ? 0 : 2;
}

}  // namespace vemra::scrtool
