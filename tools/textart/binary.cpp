// BIN (the cells as they lie in video memory) and XBin (the same with a
// header that gives the size, and an optional run-length compression).
#include <algorithm>
#include <cstring>

#include "textart/canvas.h"
#include "textart/textart.h"

namespace vemra::textart {
namespace {

// read_xbin tests these bits one by one. xbin_of writes only the non-blink one, so its output has
// no palette, no font and uncompressed cells.
constexpr uint8_t kXbinPalette = 0x01;
constexpr uint8_t kXbinFont = 0x02;
constexpr uint8_t kXbinCompress = 0x04;
constexpr uint8_t kXbinNonBlink = 0x08;
constexpr uint8_t kXbin512 = 0x10;
constexpr size_t kXbinHeader = 11;

// A Record already holds character and attribute bytes in pairs, so its raw bytes are the BIN
// form.
std::string cells(const Record& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// Lays a picture `width` cells wide into the canvas, which keeps its 80
// columns.
void lay_cells(std::string_view data, int width, int height, Canvas* canvas) {
  // Stops at the picture's own width or 80 columns past the first one taken, whichever is less.
  // With width 160 and from() 80, columns 80 to 159 are laid.
  const int to = std::min(width, canvas->from() + kCols);
  for (int row = 0; row < height; ++row)
    for (int col = canvas->from(); col < to; ++col) {
      // The stride is the picture's width, not kCols: row 1, column 0 of a 160-wide picture is at
      // byte 320. The caller must pass at least width * height * 2 bytes.
      size_t at =
          (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)) * 2;
      canvas->put(row, col, static_cast<uint8_t>(data[at]), static_cast<uint8_t>(data[at + 1]));
    }
  canvas->ensure_rows(height);
}

// Both readers ask this before a canvas grows, since Canvas itself would drop the excess rows
// without a message.
bool too_tall(int rows, Imported* out) {
  if (rows <= kMaxImportRecords * kRows) return false;
  out->error = std::to_string(rows) + " rows are more than the " +
               std::to_string(kMaxImportRecords) + " screens of 25 rows an import takes";
  return true;
}

void note_width(int width, std::vector<std::string>* notes) {
  if (width > kCols)
    notes->push_back("the picture is " + std::to_string(width) +
                     " columns wide: it is cut to 80 columns");
  else if (width < kCols)
    notes->push_back("the picture is " + std::to_string(width) +
                     " columns wide: the rest of each row is blank");
}

}  // namespace

namespace {

std::string cells_of(const std::vector<Record>& records) {
  std::string out;
  out.reserve(records.size() * kRecordSize);
  for (const Record& r : records) out += cells(r);
  return out;
}

// records must not be empty, since the SAUCE is built from records[0]; export_tall checks this
// first.
std::string bin_of(const std::vector<Record>& records, const ExportOptions& o) {
  std::string out = cells_of(records);
  if (!o.sauce) return out;
  Sauce s = sauce_for(records[0], o);
  // Taken before the SAUCE is appended, so it counts the cells alone: 4000 for one record.
  s.file_size = static_cast<uint32_t>(out.size());
  s.data_type = kSauceBinaryText;
  s.file_type = kCols / 2;  // the width in pairs of columns
  out += encode_sauce(s);
  return out;
}

// Two-byte numbers go low byte first, as read_xbin expects: a height of 300 rows (12 records) is
// written as 44, then 1.
std::string xbin_of(const std::vector<Record>& records, const ExportOptions& o) {
  const size_t height = records.size() * kRows;
  std::string out = "XBIN";
  out.push_back(static_cast<char>(kEof));
  out.push_back(static_cast<char>(kCols));
  out.push_back(0);
  out.push_back(static_cast<char>(height & 0xFF));
  out.push_back(static_cast<char>(height >> 8));
  out.push_back(16);  // font height
  // With the font flag clear no font follows, and the cells start right after this byte.
  out.push_back(static_cast<char>(o.ice ? kXbinNonBlink : 0));
  out += cells_of(records);
  if (!o.sauce) return out;
  Sauce s = sauce_for(records[0], o);
  s.file_size = static_cast<uint32_t>(out.size());
  s.data_type = kSauceXBin;
  s.tinfo[0] = kCols;  // the picture's width and height, as the header has them
  s.tinfo[1] = static_cast<uint16_t>(height);
  // XBin keeps its font and its iCE flag in its own header: the SAUCE's
  // flags and font name stay zero.
  s.flags = 0;
  s.font.clear();
  out += encode_sauce(s);
  return out;
}

}  // namespace

std::string export_bin(const Record& record, const ExportOptions& o) {
  return bin_of({record}, o);
}

std::string export_xbin(const Record& record, const ExportOptions& o) {
  return xbin_of({record}, o);
}

// *out is written only on success and *error only on failure. PNG leaves the switch by its break
// and ends in the error below.
bool export_tall(Format format, const std::vector<Record>& records, const ExportOptions& o,
                 std::string* out, std::string* error) {
  if (records.empty() || records.size() > static_cast<size_t>(kMaxTallRecords)) {
    *error = "a tall picture takes 1 to " + std::to_string(kMaxTallRecords) + " records";
    return false;
  }
  switch (format) {
    case Format::bin: *out = bin_of(records, o); return true;
    case Format::xbin: *out = xbin_of(records, o); return true;
    case Format::ansi: *out = export_tall_ansi(records, false, o); return true;
    case Format::utf8ansi: *out = export_tall_ansi(records, true, o); return true;
    case Format::txt:
      out->clear();
      for (const Record& r : records) *out += export_txt(r);
      return true;
    case Format::png: break;
  }
  *error = "a PNG picture is one record";
  return false;
}

// BIN has no header: the width comes from the caller's columns if given, else from a SAUCE of the
// binary text type, else it is 80. The row count follows from the size.
bool read_bin(std::string_view file, const ImportOptions& o, Imported* out) {
  SauceFound sauce = find_sauce(file);
  out->notes = sauce.notes;
  note_sauce(sauce, &out->notes, &out->ice);
  size_t size = sauce.content_size;
  // An EOF byte taken off an odd length was the attribute of the last cell
  // of a file written without one.
  if (sauce.present && size % 2 == 1 && size < file.size() &&
      static_cast<uint8_t>(file[size]) == kEof)
    ++size;
  int width = kCols;
  if (o.columns > 0) {
    width = o.columns;
  } else if (sauce.present && sauce.sauce.data_type == kSauceBinaryText) {
    if (sauce.sauce.file_type == 0) {
      out->notes.push_back("the SAUCE record gives a width of 0 columns: 80 are taken");
    } else {
      width = sauce.sauce.file_type * 2;
    }
  } else if (sauce.present) {
    out->notes.push_back("the SAUCE record does not describe binary text (data type " +
                         std::to_string(sauce.sauce.data_type) + "): read as 80 columns");
  }
  if (o.columns == 0) note_width(width, &out->notes);
  size_t row_bytes = static_cast<size_t>(width) * 2;
  if (size == 0) {
    out->error = "no cells: the file is empty";
    return false;
  }
  if (size % row_bytes != 0)
    out->notes.push_back(counted(size % row_bytes, "byte", "bytes") +
                         " after the last whole row of " + std::to_string(width) + " cells " +
                         (size % row_bytes == 1 ? "is" : "are") + " ignored");
  // Rounds down: 4100 bytes at 80 columns give 25 rows and leave over the 100 bytes noted above.
  size_t rows = size / row_bytes;
  if (rows == 0) {
    out->error = "less than one row of " + std::to_string(width) + " cells";
    return false;
  }
  // Clamped before the cast, as a size_t count may not fit in an int.
  if (too_tall(rows > 1000000 ? 1000000 : static_cast<int>(rows), out)) return false;
  if (!take_columns(o, width, out)) return false;
  Canvas canvas(o.from_column - 1);
  lay_cells(file.substr(0, rows * row_bytes), width, static_cast<int>(rows), &canvas);
  note_padding(canvas.rows(), &out->notes);
  out->records = canvas.records();
  return true;
}

// Data that stops among the cells is still accepted, with a note and blanks for the rest; a fault
// in the header or its blocks is an error.
bool read_xbin(std::string_view file, const ImportOptions& o, Imported* out) {
  if (file.size() < kXbinHeader || file.substr(0, 4) != "XBIN" ||
      static_cast<uint8_t>(file[4]) != kEof) {
    out->error = "not an XBin file (no XBIN header)";
    return false;
  }
  SauceFound sauce = find_sauce(file);
  out->notes = sauce.notes;
  note_sauce(sauce, &out->notes, &out->ice);
  // The header gives every size; a SAUCE record only bounds the data.
  std::string_view data =
      file.substr(0, sauce.present ? std::max(sauce.content_size, kXbinHeader) : file.size());
  // Low byte first. The casts to uint8_t keep a signed char above 0x7F from spreading its sign
  // bits into the result.
  int width = static_cast<uint8_t>(file[5]) | static_cast<uint8_t>(file[6]) << 8;
  int height = static_cast<uint8_t>(file[7]) | static_cast<uint8_t>(file[8]) << 8;
  int font_height = static_cast<uint8_t>(file[9]);
  uint8_t flags = static_cast<uint8_t>(file[10]);
  if (width == 0 || height == 0) {
    out->error = "the XBin header gives a picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " cells";
    return false;
  }
  if (too_tall(height, out)) return false;
  if (!take_columns(o, width, out)) return false;
  note_width(width, &out->notes);
  // Walks past the optional blocks, whose bytes would otherwise be read as cells. With a palette
  // and 256 glyphs of 16 lines, the cells begin at 11 + 48 + 4096 = 4155.
  size_t at = kXbinHeader;
  if (flags & kXbinPalette) {
    at += 48;
    out->notes.push_back("the file's own palette is ignored: screens use the CGA colours");
  }
  if (flags & kXbinFont) {
    at +=
        static_cast<size_t>(font_height == 0 ? 16 : font_height) * ((flags & kXbin512) ? 512 : 256);
    out->notes.push_back("the file's own font is ignored: screens use the PC's glyphs");
  }
  if (flags & kXbinNonBlink) {
    out->notes.push_back(ice_note("the XBin header"));
    out->ice = true;
  }
  if (at > data.size()) {
    out->error = "the file ends inside its XBin header";
    return false;
  }
  // Cells go straight into the canvas: only 80 columns of each row are kept,
  // however wide the picture says it is.
  const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
  size_t done = 0;
  Canvas canvas(o.from_column - 1);
  // Takes cells in reading order and derives their place from the running count: at width 160,
  // cell 170 is row 1, column 10. done must advance even for columns that put() drops.
  auto emit = [&](char ch, char attr) {
    canvas.put(static_cast<int>(done / static_cast<size_t>(width)),
               static_cast<int>(done % static_cast<size_t>(width)), static_cast<uint8_t>(ch),
               static_cast<uint8_t>(attr));
    ++done;
  };
  if (!(flags & kXbinCompress)) {
    while (done < total && at + 1 < data.size()) {
      emit(data[at], data[at + 1]);
      at += 2;
    }
  } else {
    while (at < data.size() && done < total) {
      // The top two bits choose the kind of run, the low six hold its length less one. 0xC4 is
      // type 3 with 5 cells: the one pair that follows is repeated five times.
      uint8_t head = static_cast<uint8_t>(data[at++]);
      int type = head >> 6;
      size_t count = (head & 0x3F) + 1u;
      // Type 0 has a pair for each cell, type 3 one pair for all, types 1 and 2 a shared byte and
      // then one per cell. A type 1 run of 3 cells needs 4 bytes.
      size_t need = type == 0 ? 2 * count : type == 3 ? 2 : 1 + count;
      // An incomplete run is dropped whole, so the reads below stay inside data.
      if (at + need > data.size()) break;
      // A run may hold more cells than the picture has left; those past total are skipped.
      for (size_t i = 0; i < count && done < total; ++i) {
        switch (type) {
          case 0: emit(data[at + 2 * i], data[at + 2 * i + 1]); break;
          case 1: emit(data[at], data[at + 1 + i]); break;
          case 2: emit(data[at + 1 + i], data[at]); break;
          default: emit(data[at], data[at + 1]); break;
        }
      }
      at += need;
    }
  }
  if (done < total)
    out->notes.push_back("the file ends after " + std::to_string(done) + " of its " +
                         std::to_string(total) + " cells: the rest are blank");
  canvas.ensure_rows(height);
  note_padding(canvas.rows(), &out->notes);
  out->records = canvas.records();
  return true;
}

}  // namespace vemra::textart
