// What real text-art files hold: code page 437 text, erases and cursor
// moves, 24-bit colours, pictures wider than 80 columns, SAUCE fields and
// flags, formats told from content, and tall pictures out and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "textart/textart.h"

namespace vemra::textart {
namespace {

uint16_t cell(const Record& r, int row, int col) {
  size_t at = static_cast<size_t>((row - 1) * 160 + (col - 1) * 2);
  return static_cast<uint16_t>(r[at] | r[at + 1] << 8);
}

bool has_note(const Imported& got, const std::string& part) {
  for (const std::string& n : got.notes)
    if (n.find(part) != std::string::npos) return true;
  return false;
}

std::string all_notes(const Imported& got) {
  std::string out;
  for (const std::string& n : got.notes) out += n + "\n";
  return out;
}

std::string with_sauce(const std::string& data, uint8_t type, uint8_t file_type, uint16_t width,
                       uint8_t flags = 0) {
  Sauce s;
  s.data_type = type;
  s.file_type = file_type;
  s.tinfo[0] = width;
  s.flags = flags;
  s.file_size = static_cast<uint32_t>(data.size());
  return data + encode_sauce(s);
}

Imported imported(Format format, const std::string& file, ImportOptions o = {}) {
  Imported got;
  EXPECT_TRUE(import_art(format, file, o, &got)) << got.error;
  EXPECT_FALSE(got.records.empty());
  return got;
}

// Text files of DOS hold code page 437 bytes; a UTF-8 file holds the same
// glyphs as UTF-8. Which one it was is noted.
TEST(TextartImport, TextIsCodePage437OrUtf8ByItsContent) {
  struct Case {
    const char* name;
    std::string file;
    const char* note;  // nullptr: no note on the encoding
  } cases[] = {
      {"code page 437", "A\xC9\xCD\xBB\x94\r\n\xB0\x10", "code page 437"},
      {"UTF-8", "A╔═╗ö\r\n░►", "read as UTF-8"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "A╔═╗ö\n░►", "read as UTF-8"},
      {"ASCII", "A\n", nullptr},
  };
  for (const Case& c : cases) {
    Imported got = imported(Format::txt, c.file);
    const Record& r = got.records[0];
    EXPECT_EQ(cell(r, 1, 1), 'A' | 0x07 << 8) << c.name;
    if (c.note) {
      EXPECT_EQ(cell(r, 1, 2), 0xC9 | 0x07 << 8) << c.name;
      EXPECT_EQ(cell(r, 1, 4), 0xBB | 0x07 << 8) << c.name;
      EXPECT_EQ(cell(r, 1, 5), 0x94 | 0x07 << 8) << c.name;
      EXPECT_EQ(cell(r, 2, 1), 0xB0 | 0x07 << 8) << c.name;
      EXPECT_EQ(cell(r, 2, 2), 0x10 | 0x07 << 8) << c.name;  // ► is a glyph, not a control
      EXPECT_TRUE(has_note(got, c.note)) << c.name << ": " << all_notes(got);
    } else {
      EXPECT_FALSE(has_note(got, "code page 437") || has_note(got, "UTF-8")) << all_notes(got);
    }
  }
  // A DOS text ends at its end-of-file byte; its SAUCE record is not text.
  Imported got = imported(Format::txt, with_sauce("\xDB\xDB" "\x1A", kSauceCharacter, 0, 80));
  EXPECT_EQ(cell(got.records[0], 1, 2), 0xDB | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 1, 3), ' ' | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 2, 1), ' ' | 0x07 << 8);
  got = imported(Format::txt, std::string("\xB2\x1A" "after"));
  EXPECT_EQ(cell(got.records[0], 1, 2), ' ' | 0x07 << 8);
  // The extensions of DOS text files read as text; they are not written.
  for (const char* name : {"a.asc", "B.NFO", "file_id.diz", "c.txt"})
    EXPECT_EQ(format_of_input_path(name), Format::txt) << name;
  EXPECT_EQ(format_of_path("a.nfo"), std::nullopt);
}

struct Drawn {
  const char* name;
  std::string input;
  int row, col;
  uint16_t want;
};

TEST(TextartImport, EraseAndCursorSequences) {
  const std::string e = "\x1b[";
  const std::string row1 = e + "44m" + "ABCDEF";  // blue background from here on
  const Drawn cases[] = {
      {"EL 0 keeps what is left of the cursor", row1 + e + "4G" + e + "0K", 1, 3, 'C' | 0x17 << 8},
      {"EL 0 erases the cursor's cell", row1 + e + "4G" + e + "K", 1, 4, ' ' | 0x17 << 8},
      {"EL 1 erases to the cursor", row1 + e + "3G" + e + "1K", 1, 3, ' ' | 0x17 << 8},
      {"EL 1 keeps right of it", row1 + e + "3G" + e + "1K", 1, 4, 'D' | 0x17 << 8},
      {"EL 2 erases the row", row1 + e + "3G" + e + "2K", 1, 6, ' ' | 0x17 << 8},
      {"EL 2 keeps the cursor", row1 + e + "3G" + e + "2KX", 1, 3, 'X' | 0x17 << 8},
      {"ED 0 erases below", "top\r\nmid\r\nlow" + e + "2;2H" + e + "J", 3, 1, ' ' | 0x07 << 8},
      {"ED 0 keeps above", "top\r\nmid\r\nlow" + e + "2;2H" + e + "J", 2, 1, 'm' | 0x07 << 8},
      {"ED 1 erases above", "top\r\nmid\r\nlow" + e + "2;2H" + e + "1J", 1, 3, ' ' | 0x07 << 8},
      {"ED 1 keeps below", "top\r\nmid\r\nlow" + e + "2;2H" + e + "1J", 2, 3, 'd' | 0x07 << 8},
      {"ED 2 clears and homes", "top" + e + "2JX", 1, 1, 'X' | 0x07 << 8},
      {"ED 3 (saved lines) erases nothing", "top" + e + "3J", 1, 1, 't' | 0x07 << 8},
      {"CHA", e + "12GX", 1, 12, 'X' | 0x07 << 8},
      {"HPA", e + "7`X", 1, 7, 'X' | 0x07 << 8},
      {"HPR", "ab" + e + "3aX", 1, 6, 'X' | 0x07 << 8},
      {"VPA", "abc" + e + "4dX", 4, 4, 'X' | 0x07 << 8},
      {"VPR", "abc" + e + "2eX", 3, 4, 'X' | 0x07 << 8},
      {"CNL", "abc" + e + "2EX", 3, 1, 'X' | 0x07 << 8},
      {"CPL", e + "5;9H" + e + "3FX", 2, 1, 'X' | 0x07 << 8},
      {"DECSC and DECRC keep the place and the colours",
       e + "31mA\x1b" "7" + e + "32m" + e + "5;5HB\x1b" "8C", 1, 2, 'C' | 0x04 << 8},
      {"ESC [ s and u keep the place only", e + "31mA" + e + "s" + e + "32m" + e + "5;5HB" + e + "uC", 1, 2,
       'C' | 0x02 << 8},
  };
  for (const Drawn& c : cases) {
    Imported got = imported(Format::ansi, c.input);
    EXPECT_EQ(cell(got.records[0], c.row, c.col), c.want) << c.name;
    EXPECT_FALSE(has_note(got, "does not know")) << c.name << ": " << all_notes(got);
  }
  // In a taller picture the display is the screen of 25 rows that holds the
  // cursor: the record it becomes.
  std::string tall;
  for (int row = 1; row <= 30; ++row) tall += "row\r\n";
  Imported erased = imported(Format::ansi, tall + e + "1J");
  ASSERT_EQ(erased.records.size(), 2u);
  EXPECT_EQ(cell(erased.records[0], 25, 1), 'r' | 0x07 << 8);  // the screen above
  EXPECT_EQ(cell(erased.records[1], 1, 1), ' ' | 0x07 << 8);
  EXPECT_EQ(cell(erased.records[1], 5, 3), ' ' | 0x07 << 8);
  erased = imported(Format::ansi, tall + e + "H" + e + "44m" + e + "J");
  EXPECT_EQ(cell(erased.records[0], 1, 1), ' ' | 0x17 << 8);
  EXPECT_EQ(cell(erased.records[0], 25, 3), ' ' | 0x17 << 8);
  EXPECT_EQ(cell(erased.records[1], 1, 1), 'r' | 0x07 << 8);  // the screen below
  // What it does not know is named, and drawn over.
  Imported got = imported(Format::ansi, e + "6nX" + e + "38;9;1mY");
  EXPECT_EQ(cell(got.records[0], 1, 1), 'X' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "2 escape sequences this reader does not know were skipped"))
      << all_notes(got);
  EXPECT_TRUE(has_note(got, "(the first: ESC[6n)")) << all_notes(got);
}

TEST(TextartImport, TrueColoursBecomeTheNearestOfTheSixteen) {
  const std::string e = "\x1b[";
  const Drawn cases[] = {
      // An art editor's own form: 1 is the foreground, 0 the background.
      {"ESC[1;R;G;Bt", e + "1;255;85;85tX", 1, 1, 'X' | 0x0C << 8},
      {"ESC[0;R;G;Bt", e + "0;0;0;170tX", 1, 1, 'X' | 0x17 << 8},
      {"near, both", e + "1;250;250;80t" + e + "0;10;160;10tX", 1, 1, 'X' | 0x2E << 8},
      {"bright background", e + "0;85;255;255tX", 1, 1, 'X' | 0xB7 << 8},
      {"SGR 38;2", e + "38;2;0;170;170mX", 1, 1, 'X' | 0x03 << 8},
      {"SGR 48;2 near", e + "48;2;160;0;0mX", 1, 1, 'X' | 0x47 << 8},
      {"SGR 38;5 of the 16", e + "38;5;12mX", 1, 1, 'X' | 0x09 << 8},
      {"SGR 48;5 of the cube", e + "48;5;21mX", 1, 1, 'X' | 0x17 << 8},
  };
  for (const Drawn& c : cases)
    for (Format f : {Format::ansi, Format::utf8ansi}) {
      Imported got = imported(f, c.input);
      EXPECT_EQ(cell(got.records[0], c.row, c.col), c.want) << c.name;
      EXPECT_FALSE(has_note(got, "does not know")) << c.name << ": " << all_notes(got);
    }
  // Colours that are not the PC's own are counted in one note; exact ones
  // (what this program's own export writes) are not.
  Imported got = imported(Format::ansi, e + "1;250;250;80t" + e + "38;5;21mA" + e + "0;1;2;3tB");
  EXPECT_TRUE(has_note(got, "3 colours of 24 bits or of the 256 are not among the PC's 16"))
      << all_notes(got);
  got = imported(Format::ansi, e + "1;255;255;85t" + e + "38;2;0;0;170;48;5;4mA");
  EXPECT_FALSE(has_note(got, "nearest")) << all_notes(got);
}

// A picture wider than 80 columns: --columns gives its width, --from-column
// the first of the 80 columns taken.
TEST(TextartImport, WiderPicturesAndTheColumnsTaken) {
  // 132 columns of the column's last digit, in rows without line ends.
  std::string wide;
  for (int row = 0; row < 2; ++row)
    for (int col = 1; col <= 132; ++col) wide += static_cast<char>('0' + col % 10);
  ImportOptions o;
  o.columns = 132;
  o.from_column = 27;
  for (Format f : {Format::ansi, Format::utf8ansi}) {
    Imported got = imported(f, wide, o);
    EXPECT_EQ(cell(got.records[0], 1, 1), '7' | 0x07 << 8);   // column 27
    EXPECT_EQ(cell(got.records[0], 1, 80), '6' | 0x07 << 8);  // column 106
    EXPECT_EQ(cell(got.records[0], 2, 1), '7' | 0x07 << 8);   // the row wrapped at 132
    EXPECT_EQ(cell(got.records[0], 3, 1), ' ' | 0x07 << 8);
    EXPECT_TRUE(has_note(got, "columns 27 to 106 of 132 are taken")) << all_notes(got);
    // --columns wins over the SAUCE record's width.
    got = imported(f, with_sauce(wide, kSauceCharacter, 1, 100), o);
    EXPECT_EQ(cell(got.records[0], 2, 1), '7' | 0x07 << 8);
  }
  // Without a width, moves past column 80 suggest one.
  Imported got = imported(Format::ansi, "A\x1b[131CZ\r\n\x1b[200GQ");
  EXPECT_TRUE(has_note(got, "reach column 200")) << all_notes(got);
  EXPECT_TRUE(has_note(got, "try --columns 200")) << all_notes(got);
  EXPECT_FALSE(has_note(got, "past the screen's edge")) << all_notes(got);
  // ... which takes Z whole.
  o = {};
  o.columns = 132;
  o.from_column = 53;
  got = imported(Format::ansi, "A\x1b[131CZ", o);
  EXPECT_EQ(cell(got.records[0], 1, 80), 'Z' | 0x07 << 8);
  EXPECT_FALSE(has_note(got, "--columns")) << all_notes(got);

  // BIN: a width without a SAUCE record, and the columns taken.
  std::string bin;
  for (int row = 0; row < 25; ++row)
    for (int col = 1; col <= 100; ++col) bin += std::string{static_cast<char>('0' + col % 10), 0x1E};
  o = {};
  o.columns = 100;
  o.from_column = 21;
  got = imported(Format::bin, bin, o);
  EXPECT_EQ(cell(got.records[0], 25, 1), '1' | 0x1E << 8);
  EXPECT_EQ(cell(got.records[0], 25, 80), '0' | 0x1E << 8);  // column 100
  ASSERT_EQ(got.records.size(), 1u);
  // XBin, whose header gives the width.
  std::string xb = "XBIN\x1A";
  xb += std::string{100, 0, 1, 0, 16, 0};
  xb += bin.substr(0, 200);
  o.columns = 0;
  got = imported(Format::xbin, xb, o);
  EXPECT_EQ(cell(got.records[0], 1, 1), '1' | 0x1E << 8);
  EXPECT_EQ(cell(got.records[0], 1, 80), '0' | 0x1E << 8);
  // Text: the lines from column C.
  got = imported(Format::txt, "0123456789abcdef\nxy\n", {0, 11});
  EXPECT_EQ(cell(got.records[0], 1, 1), 'a' | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 2, 1), ' ' | 0x07 << 8);

  // A first column past the picture's width imports nothing, and says so.
  struct Past {
    Format format;
    std::string file;
    ImportOptions o;
    const char* error;
  } past[] = {
      {Format::ansi, "abc", {0, 81}, "--from-column 81 is past the picture's width of 80 columns"},
      {Format::ansi, with_sauce("abc", kSauceCharacter, 1, 40), {0, 41}, "width of 40 columns"},
      {Format::bin, bin, {100, 101}, "width of 100 columns"},
      {Format::bin, bin.substr(0, 160), {0, 81}, "width of 80 columns"},
      {Format::xbin, xb, {0, 101}, "width of 100 columns"},
      {Format::txt, "abc\nde\n", {0, 4}, "width of 3 columns"},
  };
  for (const Past& p : past) {
    Imported bad;
    EXPECT_FALSE(import_art(p.format, p.file, p.o, &bad)) << p.error;
    EXPECT_NE(bad.error.find(p.error), std::string::npos) << bad.error;
  }
  // Out of range: refused, not drawn.
  Imported bad;
  EXPECT_FALSE(import_art(Format::ansi, "abc", {kMaxColumns + 1, 1}, &bad));
  EXPECT_FALSE(import_art(Format::ansi, "abc", {0, 0}, &bad));
}

TEST(TextartImport, SauceFieldsAndTheIceFlagAreNoted) {
  Sauce s;
  s.title = "Night \x9B City";  // ¢ in code page 437
  s.author = "Someone";
  s.group = "";
  s.data_type = kSauceCharacter;
  s.file_type = 1;
  s.tinfo[0] = 80;
  s.flags = kSauceIce | kSauce8Pixel;
  Imported got = imported(Format::ansi, "\x1b[5;41mX" + encode_sauce(s));
  EXPECT_EQ(got.notes.at(0), "SAUCE: title \"Night ¢ City\", author \"Someone\"");
  EXPECT_TRUE(has_note(got, "bit 7 is a bright background (iCE colours)")) << all_notes(got);
  EXPECT_TRUE(has_note(got, "scrtool show --ice")) << all_notes(got);
  EXPECT_TRUE(got.ice);
  EXPECT_EQ(cell(got.records[0], 1, 1), 'X' | 0xC7 << 8);  // the bit kept
  // BIN the same; without the flag, no such note.
  s.data_type = kSauceBinaryText;
  s.file_type = 40;
  got = imported(Format::bin, std::string(4000, '\x07') + encode_sauce(s));
  EXPECT_TRUE(got.ice);
  EXPECT_TRUE(has_note(got, "iCE")) << all_notes(got);
  s.flags = kSauce8Pixel;
  got = imported(Format::bin, std::string(4000, '\x07') + encode_sauce(s));
  EXPECT_FALSE(got.ice);
  EXPECT_FALSE(has_note(got, "iCE")) << all_notes(got);
  // XBin says it in its header.
  ExportOptions eo;
  eo.ice = true;
  got = imported(Format::xbin, export_xbin(Record{}, eo));
  EXPECT_TRUE(got.ice);
  EXPECT_TRUE(has_note(got, "the XBin header says bit 7 is a bright background")) << all_notes(got);
}

TEST(TextartImport, FormatFromContent) {
  Record r{};
  for (size_t i = 0; i < r.size(); i += 2) r[i] = 'a', r[i + 1] = 0x07;
  r[0] = 0xC9;  // a glyph that UTF-8 writes in two bytes
  const std::string cells(reinterpret_cast<const char*>(r.data()), r.size());
  std::string light(cells);
  for (size_t i = 1; i < light.size(); i += 2) light[i] = 'p';  // attributes that look like text
  struct Case {
    const char* name;
    std::string file;
    Format want;
  } cases[] = {
      {"XBin header", export_xbin(r, {}), Format::xbin},
      {"BIN with SAUCE", export_bin(r, {}), Format::bin},
      {"ANSI with SAUCE", export_ansi(r, {}), Format::ansi},
      {"UTF-8 ANSI", export_utf8ansi(r, {}), Format::utf8ansi},
      {"ANSI without SAUCE", "\x1b[1;31m\xDB\xDB\r\n", Format::ansi},
      {"cells without SAUCE", cells, Format::bin},
      {"cells of printable bytes", light, Format::bin},
      {"UTF-8 text", "╔═╗\nhello\n", Format::txt},
      {"DOS text", "\xC9\xCD\xBB\r\nhello\r\n\x1A", Format::txt},
      {"SAUCE says ASCII", with_sauce("\x1b[31mnot really", kSauceCharacter, 0, 80), Format::txt},
      {"empty", "", Format::txt},
  };
  for (const Case& c : cases) EXPECT_EQ(format_of_content(c.file), c.want) << c.name;
}

std::vector<Record> three() {
  std::vector<Record> out(3);
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < kRecordSize; i += 2) {
      out[k][i] = static_cast<uint8_t>(32 + (i / 2 + k * 7) % 200);
      out[k][i + 1] = static_cast<uint8_t>((i / 2 + k) % 128);  // no blink: UTF-8 keeps all
    }
  return out;
}

TEST(TextartImport, TallPicturesComeBackAsTheirRecords) {
  const std::vector<Record> records = three();
  for (Format f : {Format::bin, Format::xbin, Format::ansi, Format::utf8ansi}) {
    std::string file, why;
    ASSERT_TRUE(export_tall(f, records, {}, &file, &why)) << why;
    Imported got = imported(f, file);
    ASSERT_EQ(got.records.size(), 3u) << format_title(f);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_TRUE(got.records[k] == records[k]) << format_title(f) << " record " << k + 1;
    for (const std::string& n : got.notes) EXPECT_EQ(n.rfind("SAUCE: title", 0), 0u) << n;
    if (f == Format::xbin) {
      EXPECT_EQ(static_cast<uint8_t>(file[7]) | static_cast<uint8_t>(file[8]) << 8, 75);
    }
    if (f == Format::ansi) {
      SauceFound s = find_sauce(file);
      EXPECT_EQ(s.sauce.tinfo[0], 80);
      EXPECT_EQ(s.sauce.tinfo[1], 75);
      EXPECT_EQ(s.sauce.file_size, s.content_size);
    }
  }
  std::string file, why;
  EXPECT_FALSE(export_tall(Format::png, records, {}, &file, &why));
  EXPECT_FALSE(export_tall(Format::ansi, {}, {}, &file, &why));
}

// With iCE colours, UTF-8 ANSI shows bit 7 as a bright background, as the
// painter and show --ice do, and reads back to the same bit.
TEST(TextartImport, Utf8AnsiWithIceWritesBrightBackgrounds) {
  Record r{};
  for (size_t i = 0; i < r.size(); i += 2) r[i] = 'x', r[i + 1] = 0x07;
  r[0] = 'B', r[1] = 0x9E;  // yellow on bright blue (or blinking on blue)
  for (bool truecolor : {false, true}) {
    ExportOptions o;
    o.ice = true;
    o.truecolor = truecolor;
    const std::string out = export_utf8ansi(r, o);
    EXPECT_EQ(out.find(";5m"), std::string::npos) << truecolor;  // no blink
    EXPECT_EQ(out.find("[5;"), std::string::npos) << truecolor;
    const char* bright_blue = truecolor ? "48;2;85;85;255" : "104";
    EXPECT_NE(out.substr(0, 40).find(bright_blue), std::string::npos) << out.substr(0, 40);
    Imported got = imported(Format::utf8ansi, out);
    EXPECT_TRUE(got.records[0] == r) << truecolor;
  }
  ExportOptions blink;
  EXPECT_NE(export_utf8ansi(r, blink).substr(0, 40).find(";5m"), std::string::npos);
}

}  // namespace
}  // namespace vemra::textart
