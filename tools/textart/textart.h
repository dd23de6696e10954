// Screen records in and out of the text-art formats: BIN, XBin, ANSI (code
// page 437 and UTF-8), plain text and PNG pictures, with the SAUCE record
// those formats carry at their end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screensrc/screensrc.h"

namespace vemra::textart {

using screensrc::kCols;
using screensrc::kRecordSize;
using screensrc::kRows;
using screensrc::Record;

enum class Format { bin, xbin, ansi, utf8ansi, txt, png };

// "bin", "xbin" (or "xb"), "ansi" (or "ans"), "utf8ansi", "txt", "png".
std::optional<Format> format_named(std::string_view name);
// From a file name's extension: .bin, .xb, .ans, .utf8.ans, .txt, .png
// (any case).
std::optional<Format> format_of_path(std::string_view path);
// The same for a file to read, which may also be one of the text files of
// DOS: .asc, .nfo and .diz are text.
std::optional<Format> format_of_input_path(std::string_view path);
// What a file holds, told from its bytes alone: an XBin header, the data
// type of its SAUCE record, escape sequences (in UTF-8 or code page 437),
// the cells of binary text, or else text.
Format format_of_content(std::string_view file);
// "BIN", "XBin", "ANSI", "UTF-8 ANSI", "text", "PNG": for messages.
const char* format_title(Format format);
// The extension written for a format, with its dot.
std::string_view extension_of(Format format);
// The part of a path that names the format (".utf8.ans" counts whole), or 0.
size_t extension_length(std::string_view path);

// ---- SAUCE ----------------------------------------------------------------
constexpr int kSauceSize = 128;
constexpr uint8_t kEof = 0x1A;

enum SauceDataType : uint8_t { kSauceCharacter = 1, kSauceBinaryText = 5, kSauceXBin = 6 };
enum SauceFlags : uint8_t {
  kSauceIce = 0x01,     // bit 7 of an attribute is a bright background
  kSauce8Pixel = 0x02,  // letter spacing: 8-pixel font
  kSauce9Pixel = 0x04,  // letter spacing: 9-pixel font
};

struct Sauce {
  std::string title;   // at most 35 characters, code page 437
  std::string author;  // 20
  std::string group;   // 20
  std::string date;    // CCYYMMDD
  uint32_t file_size = 0;
  uint8_t data_type = 0;
  uint8_t file_type = 0;
  uint16_t tinfo[4] = {0, 0, 0, 0};
  uint8_t flags = 0;
  std::string font;                   // TInfoS, at most 22
  std::vector<std::string> comments;  // lines of 64 characters at most
};

// The EOF byte, the comment block (when there are comments) and the 128-byte
// record; text fields are cut to their widths and padded with blanks.
std::string encode_sauce(const Sauce& sauce);

struct SauceFound {
  bool present = false;
  Sauce sauce;
  // Bytes of the data the SAUCE describes: before the EOF byte and the
  // comment block (the whole file when there is no SAUCE).
  size_t content_size = 0;
  std::vector<std::string> notes;  // what was wrong with it and ignored
};
SauceFound find_sauce(std::string_view file);
// The same for the last bytes of a larger file, which start at byte `base`
// of it (the offsets and sizes found are the file's).
SauceFound find_sauce(std::string_view tail, size_t base);
// What a SAUCE record's text fields hold, in UTF-8.
std::string sauce_text(std::string_view cp437);
// A UTF-8 text in code page 437 bytes, '?' for what it lacks.
std::string cp437_text(std::string_view utf8);

// The bytes a SAUCE record and its comment block take at the end of a file
// at most: what a tool must read of a file to find them.
constexpr size_t kMaxSauceTail = 1 + 5 + 255 * 64 + kSauceSize;

// ---- export ------------------------------------------------------------------
struct ExportOptions {
  bool sauce = true;                       // BIN, XBin, ANSI: end with a SAUCE record
  bool nine = false;                       // 9-pixel glyphs (PNG; the SAUCE says so too)
  bool ice = false;                        // bit 7 is a bright background, not blink
  bool truecolor = true;                   // UTF-8 ANSI: 24-bit CGA colours, else 16 colours
  std::string title, author, group, date;  // SAUCE fields; an empty title
                                           // takes the screen's first text
};

std::string export_bin(const Record& record, const ExportOptions& options);
std::string export_xbin(const Record& record, const ExportOptions& options);
std::string export_ansi(const Record& record, const ExportOptions& options);
std::string export_utf8ansi(const Record& record, const ExportOptions& options);
std::string export_txt(const Record& record);
// Several records as one picture of 25 rows each, one under the other, in
// a format that can hold a taller picture (all but PNG). False with *error
// when it cannot.
bool export_tall(Format format, const std::vector<Record>& records, const ExportOptions& options,
                 std::string* out, std::string* error);
// The most records a tall picture takes: its rows fit the 16-bit height of
// a SAUCE record and an XBin header.
constexpr int kMaxTallRecords = 65535 / kRows;
// Renders the record with libansilove. False with *error on failure (or
// when this program was built without it).
bool export_png(const Record& record, const ExportOptions& options, std::string* png,
                std::string* error);
bool png_available();

// The SAUCE fields an export writes (without the size, type and flags).
Sauce sauce_for(const Record& record, const ExportOptions& options);

// ---- import ------------------------------------------------------------------
constexpr int kMaxImportRecords = 1000;

// The largest file an import of the format reads: kMaxImportRecords screens
// at the most bytes a cell takes in it, for a picture as wide as a BIN's
// SAUCE can describe (510 columns; the ANSI forms wrap at 80), with the
// largest SAUCE record and XBin header. A larger file is refused unread.
size_t max_import_bytes(Format format);

struct Imported {
  std::vector<Record> records;
  std::vector<std::string> notes;  // things taken in a way the user should know
  std::string error;               // set when nothing could be imported
  bool ice = false;                // the file says bit 7 is a bright background
};

// The largest width a SAUCE record can give a picture.
constexpr int kMaxColumns = 65535;

// Which part of a picture an import takes.
struct ImportOptions {
  // The width an ANSI or BIN picture's rows have: 0 for what its SAUCE
  // record says (else 80).
  int columns = 0;
  // The first of the 80 columns taken, from 1.
  int from_column = 1;
};

// Each turns a whole file into records of 25 rows; a picture taller than
// that becomes several records, the last filled with blanks.
bool import_bin(std::string_view file, Imported* out);
bool import_xbin(std::string_view file, Imported* out);
bool import_ansi(std::string_view file, Imported* out);
bool import_utf8ansi(std::string_view file, Imported* out);
// A text file: UTF-8, or the bytes of code page 437 when it is not UTF-8.
bool import_txt(std::string_view file, Imported* out);
bool import_art(Format format, std::string_view file, const ImportOptions& options,
                Imported* out);

// The blank cell pictures are padded with: a space, light grey on black.
constexpr uint8_t kBlankChar = 0x20;
constexpr uint8_t kBlankAttr = 0x07;

}  // namespace vemra::textart
