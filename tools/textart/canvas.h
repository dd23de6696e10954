// The picture an import builds: 80 columns of the file's picture (from its
// `from`th, 0-based) and as many rows as the file draws, cut into records of
// 25 rows.
#pragma once

#include <string>
#include <vector>

#include "textart/textart.h"

namespace vemra::textart {

class Canvas {
 public:
  explicit Canvas(int from = 0) : from_(from) {}

  // Cells outside the 80 columns kept are dropped; rows past the largest
  // import are refused (put() returns false once, and full() stays true).
  bool put(int row, int col, uint8_t character, uint8_t attribute) {
    col -= from_;
    if (row < 0 || col < 0 || col >= kCols) return true;
    if (row >= kMaxImportRecords * kRows) {
      full_ = true;
      return false;
    }
    ensure_rows(row + 1);
    size_t at = (static_cast<size_t>(row) * kCols + static_cast<size_t>(col)) * 2;
    cells_[at] = character;
    cells_[at + 1] = attribute;
    return true;
  }
  void ensure_rows(int rows) {
    if (rows > kMaxImportRecords * kRows) {
      full_ = true;
      rows = kMaxImportRecords * kRows;
    }
    if (rows <= rows_) return;
    size_t from = cells_.size();
    cells_.resize(static_cast<size_t>(rows) * kCols * 2);
    for (size_t i = from; i < cells_.size(); i += 2) {
      cells_[i] = kBlankChar;
      cells_[i + 1] = kBlankAttr;
    }
    rows_ = rows;
  }
  int rows() const { return rows_; }
  bool full() const { return full_; }
  int from() const { return from_; }

  // Records of 25 rows; at least one, so that an empty picture gives a
  // blank screen.
  std::vector<Record> records() const {
    int count = rows_ == 0 ? 1 : (rows_ + kRows - 1) / kRows;
    std::vector<Record> out(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
      Record& rec = out[static_cast<size_t>(r)];
      for (int i = 0; i < kRecordSize; i += 2) {
        size_t at = static_cast<size_t>(r) * kRecordSize + static_cast<size_t>(i);
        rec[static_cast<size_t>(i)] = at < cells_.size() ? cells_[at] : kBlankChar;
        rec[static_cast<size_t>(i) + 1] = at < cells_.size() ? cells_[at + 1] : kBlankAttr;
      }
    }
    return out;
  }

 private:
  std::vector<uint8_t> cells_;
  int from_ = 0;
  int rows_ = 0;
  bool full_ = false;
};

// "1 row", "2 rows": a count in the notes, with its noun.
inline std::string counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A note on rows that do not fill the last record, shared by the imports.
inline void note_padding(int rows, std::vector<std::string>* notes) {
  if (rows % kRows != 0)
    notes->push_back(
        counted(rows, "row is", "rows are") +
        " not a whole number of 25-row screens: the last screen is filled with blanks");
}

// What the imports share (import.cpp).

// That `who` says bit 7 is a bright background, and how to see it so.
std::string ice_note(const std::string& who);

// The SAUCE record's title, author and group, and its iCE flag (*ice), as
// notes.
void note_sauce(const SauceFound& sauce, std::vector<std::string>* notes, bool* ice);

// Whether the first column taken lies inside a picture `width` columns
// wide (else out->error says not); notes which columns are taken.
bool take_columns(const ImportOptions& options, int width, Imported* out);

// The records one under the other as one ANSI picture (ansi.cpp).
std::string export_tall_ansi(const std::vector<Record>& records, bool utf8,
                             const ExportOptions& options);

// The readers, with the part of the picture to take.
bool read_ansi(std::string_view file, bool utf8, const ImportOptions& options, Imported* out);
bool read_bin(std::string_view file, const ImportOptions& options, Imported* out);
bool read_xbin(std::string_view file, const ImportOptions& options, Imported* out);
bool read_txt(std::string_view file, const ImportOptions& options, Imported* out);

}  // namespace vemra::textart
