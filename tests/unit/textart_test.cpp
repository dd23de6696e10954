// The text-art formats and pictures: round trips of every shipped record and
// of every cell value, SAUCE fields, the ANSI reader on small inputs, bad
// files, and the colours of a rendered picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/palette.h"
#include "textart/textart.h"

#ifdef VEMRA_TEST_PNG
#include "png_pixels.h"
#endif
#ifdef VEMRA_TEST_ANSILOVE
#include <ansilove.h>
#endif

namespace vemra::textart {
namespace {

std::vector<Record> records_of(const std::string& path) {
  auto bytes = test::read_file(path);
  std::vector<Record> out(bytes.size() / kRecordSize);
  for (size_t i = 0; i < out.size(); ++i)
    std::memcpy(out[i].data(), &bytes[i * kRecordSize], kRecordSize);
  return out;
}

std::vector<Record> shipped() {
  auto all = records_of(VEMRA_TEST_DATADIR "/vemra.scr");
  auto bw = records_of(VEMRA_TEST_DATADIR "/vemra.bw");
  all.insert(all.end(), bw.begin(), bw.end());
  return all;
}

// 33 records that hold all 65 536 cell values between them, each once in
// order (the last record ends in blanks).
std::vector<Record> every_cell() {
  std::vector<Record> out(33);
  for (size_t r = 0; r < out.size(); ++r)
    for (int i = 0; i < 2000; ++i) {
      size_t v = r * 2000 + static_cast<size_t>(i);
      out[r][static_cast<size_t>(i) * 2] = v < 65536 ? static_cast<uint8_t>(v & 0xFF) : ' ';
      out[r][static_cast<size_t>(i) * 2 + 1] = v < 65536 ? static_cast<uint8_t>(v >> 8) : 7;
    }
  return out;
}

Record filled(uint8_t ch, uint8_t attr) {
  Record r;
  for (int i = 0; i < kRecordSize; i += 2) {
    r[static_cast<size_t>(i)] = ch;
    r[static_cast<size_t>(i) + 1] = attr;
  }
  return r;
}

void set_cell(Record* r, int row, int col, uint8_t ch, uint8_t attr) {
  (*r)[static_cast<size_t>((row - 1) * 160 + (col - 1) * 2)] = ch;
  (*r)[static_cast<size_t>((row - 1) * 160 + (col - 1) * 2) + 1] = attr;
}

uint16_t cell(const Record& r, int row, int col) {
  size_t at = static_cast<size_t>((row - 1) * 160 + (col - 1) * 2);
  return static_cast<uint16_t>(r[at] | r[at + 1] << 8);
}

// The notes of an import but the one that names the SAUCE record's title,
// author and group, which every export with a SAUCE record gives.
std::vector<std::string> other_notes(const Imported& got) {
  std::vector<std::string> out;
  for (const std::string& n : got.notes)
    if (n.rfind("SAUCE: ", 0) != 0) out.push_back(n);
  return out;
}

using Export = std::string (*)(const Record&, const ExportOptions&);
using Import = bool (*)(std::string_view, Imported*);

void expect_round_trip(const std::vector<Record>& records, Export out, Import in,
                       const char* what) {
  for (bool sauce : {true, false}) {
    ExportOptions o;
    o.sauce = sauce;
    for (size_t i = 0; i < records.size(); ++i) {
      Imported got;
      ASSERT_TRUE(in(out(records[i], o), &got)) << what << " record " << i + 1 << ": " << got.error;
      ASSERT_EQ(got.records.size(), 1u) << what << " record " << i + 1;
      EXPECT_TRUE(got.records[0] == records[i])
          << what << " record " << i + 1 << (sauce ? " with" : " without") << " SAUCE";
      EXPECT_EQ(other_notes(got), std::vector<std::string>{}) << what << " record " << i + 1;
    }
  }
}

TEST(Textart, ShippedRecordsComeBackByteForByte) {
  auto records = shipped();
  ASSERT_EQ(records.size(), 52u);
  expect_round_trip(records, export_bin, import_bin, "BIN");
  expect_round_trip(records, export_xbin, import_xbin, "XBin");
  expect_round_trip(records, export_ansi, import_ansi, "ANSI");
}

TEST(Textart, EveryCellValueComesBackByteForByte) {
  auto records = every_cell();
  expect_round_trip(records, export_bin, import_bin, "BIN");
  expect_round_trip(records, export_xbin, import_xbin, "XBin");
  expect_round_trip(records, export_ansi, import_ansi, "ANSI");
}

TEST(Textart, Utf8AnsiKeepsWhatTheTerminalShows) {
  // Every cell but the two bytes the terminal shows as blanks (00h, FFh)
  // and the bright backgrounds a terminal cannot tell from blink.
  for (Record r : every_cell()) {
    for (int i = 0; i < kRecordSize; i += 2)
      if (r[static_cast<size_t>(i)] == 0x00 || r[static_cast<size_t>(i)] == 0xFF)
        r[static_cast<size_t>(i)] = ' ';
    for (bool truecolor : {true, false}) {
      ExportOptions o;
      o.truecolor = truecolor;
      Imported got;
      ASSERT_TRUE(import_utf8ansi(export_utf8ansi(r, o), &got));
      ASSERT_EQ(got.records.size(), 1u);
      EXPECT_TRUE(got.records[0] == r) << (truecolor ? "24-bit" : "16 colours");
    }
  }
}

TEST(Textart, TextIsTheCharactersOnly) {
  Record r = filled(' ', 0x1F);
  const char* hello = "Hello";
  for (int i = 0; i < 5; ++i) set_cell(&r, 2, 3 + i, static_cast<uint8_t>(hello[i]), 0x4E);
  set_cell(&r, 3, 1, 0xC9, 0x1B);  // ╔
  set_cell(&r, 3, 2, 0x01, 0x1B);  // ☺
  std::string txt = export_txt(r);
  EXPECT_EQ(txt, "\n  Hello\n╔☺\n" + std::string(22, '\n'));
  Imported got;
  ASSERT_TRUE(import_txt(txt, &got));
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(cell(got.records[0], 2, 3), 'H' | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 3, 1), 0xC9 | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 3, 2), 0x01 | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 25, 80), ' ' | 0x07 << 8);
}

TEST(Textart, SauceFieldsAreWrittenAndRead) {
  Record r = filled(' ', 0x17);
  ExportOptions o;
  o.title = "Main menu";
  o.author = "Ada";
  o.group = "vemra";
  o.date = "19890612";
  std::string bin = export_bin(r, o);
  ASSERT_EQ(bin.size(), 4000u + 1 + 128);
  EXPECT_EQ(static_cast<uint8_t>(bin[4000]), 0x1A);
  const std::string sauce = bin.substr(4001);
  EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
  EXPECT_EQ(sauce.substr(7, 35), "Main menu" + std::string(26, ' '));
  EXPECT_EQ(sauce.substr(42, 20), "Ada" + std::string(17, ' '));
  EXPECT_EQ(sauce.substr(82, 8), "19890612");
  EXPECT_EQ(sauce.substr(90, 4), std::string("\xA0\x0F\0\0", 4));  // 4000
  EXPECT_EQ(sauce[94], kSauceBinaryText);
  EXPECT_EQ(sauce[95], 40);             // 80 columns as pairs
  EXPECT_EQ(sauce[104], 0);             // no comments
  EXPECT_EQ(sauce[105], kSauce8Pixel);  // no blink cell: no iCE flag
  EXPECT_EQ(sauce.substr(106, 7), "IBM VGA");

  set_cell(&r, 5, 5, 'X', 0x9E);  // one blinking cell
  SauceFound f = find_sauce(export_bin(r, o));
  ASSERT_TRUE(f.present);
  EXPECT_EQ(f.content_size, 4000u);
  EXPECT_EQ(f.sauce.title, "Main menu");
  EXPECT_EQ(f.sauce.author, "Ada");
  EXPECT_EQ(f.sauce.group, "vemra");
  EXPECT_EQ(f.sauce.flags & kSauceIce, 0);  // blink is not iCE: only --ice says so

  // The title defaults to the screen's first text; ANSI says 80 x 25.
  Record menu = shipped()[2];
  ExportOptions plain;
  std::string ans = export_ansi(menu, plain);
  f = find_sauce(ans);
  ASSERT_TRUE(f.present);
  EXPECT_EQ(f.sauce.title, "vemra");
  EXPECT_EQ(f.sauce.data_type, kSauceCharacter);
  EXPECT_EQ(f.sauce.file_type, 1);
  EXPECT_EQ(f.sauce.tinfo[0], 80);
  EXPECT_EQ(f.sauce.tinfo[1], 25);
  EXPECT_EQ(f.sauce.file_size, f.content_size);
  EXPECT_EQ(f.sauce.date.size(), 8u);
  EXPECT_EQ(f.sauce.flags & kSauceIce, 0);
  o.ice = true;
  o.nine = true;
  EXPECT_EQ(find_sauce(export_ansi(menu, o)).sauce.flags, kSauceIce | kSauce9Pixel);

  // Comments are found before the record and taken off the data.
  Sauce with_comments = f.sauce;
  with_comments.file_size = 100;
  with_comments.comments = {"first line", "second"};
  std::string data = std::string(100, 'x');
  SauceFound c = find_sauce(data + encode_sauce(with_comments));
  EXPECT_EQ(c.content_size, 100u);
  EXPECT_EQ(c.sauce.comments, (std::vector<std::string>{"first line", "second"}));
  EXPECT_TRUE(c.notes.empty());
}

// TFlags and TInfoS of each format's SAUCE, and XBin's own header flags:
// the iCE flag only with --ice; XBin's SAUCE leaves flags and font zero
// and gives the picture's size.
TEST(Textart, SauceFlagsAndFontOfEachFormat) {
  Record r = filled('x', 0x1F);
  set_cell(&r, 3, 3, 'B', 0x9E);  // a blinking cell
  const std::string vga = std::string("IBM VGA") + std::string(15, '\0');
  const std::string none(22, '\0');
  struct Case {
    const char* name;
    Export out;
    bool ice;
    uint8_t flags;
    const std::string& font;
  } cases[] = {
      {"BIN", export_bin, false, kSauce8Pixel, vga},
      {"BIN", export_bin, true, kSauce8Pixel | kSauceIce, vga},
      {"ANSI", export_ansi, false, kSauce8Pixel, vga},
      {"ANSI", export_ansi, true, kSauce8Pixel | kSauceIce, vga},
      {"XBin", export_xbin, false, 0, none},
      {"XBin", export_xbin, true, 0, none},
  };
  for (const Case& c : cases) {
    ExportOptions o;
    o.ice = c.ice;
    std::string file = c.out(r, o);
    ASSERT_GT(file.size(), 128u);
    std::string sauce = file.substr(file.size() - 128);
    ASSERT_EQ(sauce.substr(0, 7), "SAUCE00") << c.name;
    std::string what = std::string(c.name) + (c.ice ? " with" : " without") + " --ice";
    EXPECT_EQ(static_cast<uint8_t>(sauce[105]), c.flags) << what;
    EXPECT_EQ(sauce.substr(106), c.font) << what;
    if (c.out == export_xbin) {
      EXPECT_EQ(static_cast<uint8_t>(file[10]), c.ice ? 0x08 : 0x00) << what;  // non-blink only
      // TInfo1 and TInfo2: the width and the number of lines; 3 and 4 unused.
      EXPECT_EQ(sauce.substr(96, 8), std::string("\x50\0\x19\0\0\0\0\0", 8)) << what;
    }
  }
  // XBin files written with the SAUCE flags and font of binary text still
  // read back whole.
  ExportOptions o;
  std::string older = export_xbin(r, o);
  older.replace(older.size() - 128 + 105, 23, std::string("\x02") + vga);
  Imported got;
  ASSERT_TRUE(import_xbin(older, &got));
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_TRUE(got.records[0] == r);
  EXPECT_EQ(other_notes(got), std::vector<std::string>{});
}

struct AnsiCase {
  const char* name;
  std::string input;
  int row, col;   // where the cell is, 1-based
  uint16_t want;  // char | attr << 8
};

TEST(Textart, AnsiReaderTable) {
  const std::string esc = "\x1b[";
  const AnsiCase cases[] = {
      {"plain text", "AB", 1, 2, 'B' | 0x07 << 8},
      {"bold red", esc + "1;31mX", 1, 1, 'X' | 0x0C << 8},
      {"brown on blue", esc + "44;33mX", 1, 1, 'X' | 0x16 << 8},
      {"blink", esc + "5;47;30mX", 1, 1, 'X' | 0xF0 << 8},
      {"reset", esc + "1;5;44m" + esc + "0mX", 1, 1, 'X' | 0x07 << 8},
      {"reset by empty SGR", esc + "1;44m" + esc + "mX", 1, 1, 'X' | 0x07 << 8},
      {"reverse", esc + "7mX", 1, 1, 'X' | 0x70 << 8},
      {"bold stays across colours", esc + "1m" + esc + "32mX", 1, 1, 'X' | 0x0A << 8},
      {"CUP", esc + "3;5HX", 3, 5, 'X' | 0x07 << 8},
      {"CUP default home", "abc" + esc + "HX", 1, 1, 'X' | 0x07 << 8},
      {"CUF", esc + "10CX", 1, 11, 'X' | 0x07 << 8},
      {"CUB", "ABC" + esc + "2DX", 1, 2, 'X' | 0x07 << 8},
      {"CUD then CUU", esc + "5B" + esc + "2AX", 4, 1, 'X' | 0x07 << 8},
      {"CUU past the top stops at row 1", esc + "9AX", 1, 1, 'X' | 0x07 << 8},
      {"CUF past column 80 stops there", esc + "200CX", 1, 80, 'X' | 0x07 << 8},
      {"CUB past column 1 stops there", "AB" + esc + "9DX", 1, 1, 'X' | 0x07 << 8},
      {"CR LF", "A\r\nB", 2, 1, 'B' | 0x07 << 8},
      {"LF alone starts the row", "AAA\nB", 2, 1, 'B' | 0x07 << 8},
      {"80-column wrap", std::string(80, 'a') + "b", 2, 1, 'b' | 0x07 << 8},
      {"save and restore", "A" + esc + "s" + esc + "5;5HB" + esc + "uC", 1, 2, 'C' | 0x07 << 8},
      {"control cell", esc + "<10h " + esc + "<27h ", 1, 2, 0x1B | 0x07 << 8},
      {"control cell of earlier exports", esc + "=10x " + esc + "=27x ", 1, 2, 0x1B | 0x07 << 8},
      {"PC glyph bytes", "\x01\x02", 1, 2, 0x02 | 0x07 << 8},
      {"unknown sequence skipped", esc + "5nX", 1, 1, 'X' | 0x07 << 8},
      {"private mode skipped", esc + "?7h" + esc + "?33hX", 1, 1, 'X' | 0x07 << 8},
      {"other escape family skipped",
       "\x1b"
       "cX",
       1, 1, 'X' | 0x07 << 8},
      {"character set choice skipped whole", "\x1b(BX", 1, 1, 'X' | 0x07 << 8},
      {"window title skipped whole", "\x1b]0;a title\aX", 1, 1, 'X' | 0x07 << 8},
      {"string ended by ESC \\", "\x1bP1;2\x1b\\X", 1, 1, 'X' | 0x07 << 8},
      {"unended string stops at the next sequence", "\x1b]0;t" + esc + "31mX", 1, 1,
       'X' | 0x04 << 8},
      {"lone ESC before a line end", "A\x1b\r\nX", 2, 1, 'X' | 0x07 << 8},
      {"EOF ends the text",
       "A\x1a"
       "B",
       1, 2, ' ' | 0x07 << 8},
      {"clear screen homes", "ABC" + esc + "2JX", 1, 2, ' ' | 0x07 << 8},
      {"erase to end of line", esc + "44mABC" + esc + "2D" + esc + "K", 1, 3, ' ' | 0x17 << 8},
      {"tab", "A\tX", 1, 9, 'X' | 0x07 << 8},
  };
  for (const AnsiCase& c : cases) {
    Imported got;
    ASSERT_TRUE(import_ansi(c.input, &got)) << c.name;
    ASSERT_EQ(got.records.size(), 1u) << c.name;
    EXPECT_EQ(cell(got.records[0], c.row, c.col), c.want) << c.name;
  }
}

TEST(Textart, Utf8AnsiReaderTable) {
  const std::string esc = "\x1b[";
  const AnsiCase cases[] = {
      {"24-bit CGA colours", esc + "38;2;255;255;85;48;2;0;0;170mX", 1, 1, 'X' | 0x1E << 8},
      {"near colours", esc + "38;2;250;90;90mX", 1, 1, 'X' | 0x0C << 8},
      {"16 colours", esc + "93;44mX", 1, 1, 'X' | 0x1E << 8},
      {"bright background", esc + "105mX", 1, 1, 'X' | 0xD7 << 8},
      {"256 colours", esc + "38;5;9;48;5;4mX", 1, 1, 'X' | 0x1C << 8},
      {"glyphs", "╔☺░", 1, 3, 0xB0 | 0x07 << 8},
      {"no-break space", "\xC2\xA0", 1, 1, 0xFF | 0x07 << 8},
      {"not in code page 437", "€", 1, 1, '?' | 0x07 << 8},
      {"wrap waits for the next glyph", std::string(80, 'a') + "\r\nb", 2, 1, 'b' | 0x07 << 8},
      {"wrap on the next glyph", std::string(80, 'a') + "b", 2, 1, 'b' | 0x07 << 8},
      {"a title in UTF-8 skipped whole", "\x1b]2;Ünï\x1b\\X", 1, 1, 'X' | 0x07 << 8},
  };
  for (const AnsiCase& c : cases) {
    Imported got;
    ASSERT_TRUE(import_utf8ansi(c.input, &got)) << c.name;
    ASSERT_EQ(got.records.size(), 1u) << c.name;
    EXPECT_EQ(cell(got.records[0], c.row, c.col), c.want) << c.name;
  }
}

bool has_note(const Imported& got, const std::string& part) {
  for (const std::string& n : got.notes)
    if (n.find(part) != std::string::npos) return true;
  return false;
}

TEST(Textart, AnsiBadInputIsHarmless) {
  Imported got;
  // An endless sequence: nothing drawn, the rest of the file is the sequence.
  ASSERT_TRUE(import_ansi("A\x1b[" + std::string(200000, '7'), &got));
  EXPECT_EQ(cell(got.records[0], 1, 1), 'A' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "did not end"));
  // A sequence broken by a control byte: the byte still counts.
  got = {};
  ASSERT_TRUE(import_ansi("\x1b[12\r\nX", &got));
  EXPECT_EQ(cell(got.records[0], 2, 1), 'X' | 0x07 << 8);
  // Huge numbers and too many parameters.
  got = {};
  ASSERT_TRUE(
      import_ansi("\x1b[99999999999999999999C"
                  "\x1b[" +
                      std::string(100, ';') + "1mX",
                  &got));
  EXPECT_EQ(cell(got.records[0], 1, 80), 'X' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "try --columns 10000"));
  // A move far down (numbers stop at 9999): 400 screens.
  got = {};
  ASSERT_TRUE(import_ansi("\x1b[99999BX", &got));
  EXPECT_EQ(got.records.size(), 400u);
  EXPECT_EQ(cell(got.records.back(), 25, 1), 'X' | 0x07 << 8);
  got = {};
  ASSERT_TRUE(import_ansi("\x1b[9999B\x1b[9999B\x1b[9999BX", &got));
  EXPECT_EQ(got.records.size(), static_cast<size_t>(kMaxImportRecords));
  EXPECT_TRUE(has_note(got, "past the screen"));
  // Endless text: cut at the largest import, with a note.
  got = {};
  ASSERT_TRUE(import_ansi(std::string(kMaxImportRecords * 2000 + 5, 'x'), &got));
  EXPECT_EQ(got.records.size(), static_cast<size_t>(kMaxImportRecords));
  EXPECT_TRUE(has_note(got, "left out"));
  // The unknown ones are named.
  got = {};
  ASSERT_TRUE(import_ansi("\x1b[5n", &got));
  EXPECT_TRUE(has_note(got, "ESC[5n"));
  // Taller pictures give several records.
  got = {};
  ASSERT_TRUE(import_ansi("\x1b[30;1HZ", &got));
  ASSERT_EQ(got.records.size(), 2u);
  EXPECT_EQ(cell(got.records[1], 5, 1), 'Z' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "30 rows"));
}

// A SAUCE width other than 80 is where the rows wrap: a wider picture is cut
// to its left 80 columns, a narrower one ends each row in blanks.
TEST(Textart, AnsiRowsWrapAtTheSauceWidth) {
  auto ans_of = [](const std::string& text, uint16_t width) {
    Sauce s;
    s.data_type = kSauceCharacter;
    s.file_type = 1;
    s.tinfo[0] = width;
    s.file_size = static_cast<uint32_t>(text.size());
    return text + encode_sauce(s);
  };
  for (bool utf8 : {false, true}) {
    const std::string wide =
        std::string(80, 'a') + std::string(52, 'b') + "c" + std::string(131, 'd');
    Imported got;
    ASSERT_TRUE((utf8 ? import_utf8ansi : import_ansi)(ans_of(wide + "\x1b[200CZ", 132), &got));
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(cell(got.records[0], 1, 80), 'a' | 0x07 << 8) << utf8;
    EXPECT_EQ(cell(got.records[0], 2, 1), 'c' | 0x07 << 8) << utf8;
    EXPECT_EQ(cell(got.records[0], 3, 1), ' ' | 0x07 << 8) << utf8;  // Z lies in column 132
    EXPECT_TRUE(has_note(got, "132 columns: the picture is cut to 80")) << utf8;

    got = {};
    ASSERT_TRUE((utf8 ? import_utf8ansi : import_ansi)(
        ans_of(std::string(41, 'n') + "\x1b[99CZ", 40), &got));
    EXPECT_EQ(cell(got.records[0], 2, 1), 'n' | 0x07 << 8) << utf8;
    EXPECT_EQ(cell(got.records[0], 2, 40), 'Z' | 0x07 << 8) << utf8;
    EXPECT_EQ(cell(got.records[0], 1, 41), ' ' | 0x07 << 8) << utf8;
    EXPECT_TRUE(has_note(got, "40 columns: the rest of each row is blank")) << utf8;
  }
}

std::string bin_with_sauce(const std::string& cells, uint8_t width_pairs, uint32_t size,
                           uint8_t comments) {
  Sauce s;
  s.data_type = kSauceBinaryText;
  s.file_type = width_pairs;
  s.file_size = size;
  std::string out = cells + encode_sauce(s);
  out[out.size() - 128 + 104] = static_cast<char>(comments);
  return out;
}

TEST(Textart, BinBadInputIsHarmless) {
  Record r = shipped()[0];
  std::string cells(reinterpret_cast<const char*>(r.data()), r.size());
  Imported got;
  // Without a SAUCE: 80 columns.
  ASSERT_TRUE(import_bin(cells, &got));
  EXPECT_TRUE(got.records[0] == r);
  // Truncated: the whole rows, then blanks.
  got = {};
  ASSERT_TRUE(import_bin(cells.substr(0, 3999), &got));
  EXPECT_EQ(cell(got.records[0], 24, 80), cell(r, 24, 80));
  EXPECT_EQ(cell(got.records[0], 25, 1), ' ' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "159 bytes"));
  // Empty, and oversized.
  got = {};
  EXPECT_FALSE(import_bin("", &got));
  EXPECT_FALSE(got.error.empty());
  got = {};
  EXPECT_FALSE(
      import_bin(std::string(static_cast<size_t>(kMaxImportRecords + 1) * 4000, ' '), &got));
  EXPECT_NE(got.error.find("more than"), std::string::npos);
  // A SAUCE record with a size past the file and comments that are not
  // there: the cells are still read.
  got = {};
  ASSERT_TRUE(import_bin(bin_with_sauce(cells, 40, 99999999, 200), &got));
  EXPECT_TRUE(got.records[0] == r);
  EXPECT_TRUE(has_note(got, "comment"));
  EXPECT_TRUE(has_note(got, "file size"));
  // 160 columns: cut to 80, with a note; 40 columns: padded.
  std::string wide;
  for (int row = 0; row < 25; ++row) {
    wide += cells.substr(static_cast<size_t>(row) * 160, 160);
    wide += std::string(160, '\x4F');
  }
  got = {};
  ASSERT_TRUE(import_bin(bin_with_sauce(wide, 80, static_cast<uint32_t>(wide.size()), 0), &got));
  EXPECT_TRUE(got.records[0] == r);
  EXPECT_TRUE(has_note(got, "cut to 80"));
  got = {};
  ASSERT_TRUE(import_bin(bin_with_sauce(cells.substr(0, 2000), 20, 2000, 0), &got));
  EXPECT_EQ(cell(got.records[0], 1, 40), cell(r, 1, 40));
  EXPECT_EQ(cell(got.records[0], 1, 41), ' ' | 0x07 << 8);
  EXPECT_EQ(cell(got.records[0], 2, 1), cell(r, 1, 41));  // row 2 of the narrow picture
}

std::string xbin_header(int width, int height, uint8_t flags) {
  std::string h = "XBIN\x1a";
  h += static_cast<char>(width & 0xFF);
  h += static_cast<char>(width >> 8);
  h += static_cast<char>(height & 0xFF);
  h += static_cast<char>(height >> 8);
  h += static_cast<char>(16);
  h += static_cast<char>(flags);
  return h;
}

TEST(Textart, XbinCompressedAndBadInput) {
  // Row 1: two literal cells, a run of one character in three attributes, a
  // run of one attribute over three characters, and one cell four times.
  std::string runs;
  runs += '\x01';  // type 0, 2 cells
  runs +=
      "A\x1e"
      "B\x1f";
  runs += static_cast<char>(0x40 | 2);  // type 1, 3 cells: character, then attributes
  runs += "C\x11\x12\x13";
  runs += static_cast<char>(0x80 | 2);  // type 2, 3 cells: attribute, then characters
  runs +=
      "\x4e"
      "DEF";
  runs += static_cast<char>(0xC0 | 3);  // type 3, 4 cells
  runs += "G\x2a";
  Imported got;
  ASSERT_TRUE(import_xbin(xbin_header(12, 1, 0x04) + runs, &got));
  const Record& rec = got.records[0];
  const uint16_t want[12] = {'A' | 0x1E << 8, 'B' | 0x1F << 8, 'C' | 0x11 << 8, 'C' | 0x12 << 8,
                             'C' | 0x13 << 8, 'D' | 0x4E << 8, 'E' | 0x4E << 8, 'F' | 0x4E << 8,
                             'G' | 0x2A << 8, 'G' | 0x2A << 8, 'G' | 0x2A << 8, 'G' | 0x2A << 8};
  for (int c = 0; c < 12; ++c) EXPECT_EQ(cell(rec, 1, c + 1), want[c]) << "column " << c + 1;
  EXPECT_EQ(cell(rec, 1, 13), ' ' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "12 columns"));

  // Truncated in the header, in the palette, in the cells.
  got = {};
  EXPECT_FALSE(import_xbin("XBIN\x1a\x50", &got));
  got = {};
  EXPECT_FALSE(import_xbin(xbin_header(80, 25, 0x01) + std::string(10, '\0'), &got));
  got = {};
  ASSERT_TRUE(import_xbin(xbin_header(80, 25, 0) + "A\x1e", &got));
  EXPECT_EQ(cell(got.records[0], 1, 1), 'A' | 0x1E << 8);
  EXPECT_EQ(cell(got.records[0], 1, 2), ' ' | 0x07 << 8);
  EXPECT_TRUE(has_note(got, "ends after 1 of its 2000 cells"));
  // A compressed run that claims more than is there.
  got = {};
  ASSERT_TRUE(import_xbin(xbin_header(80, 25, 0x04) + "\x3f"
                                                      "AB",
                          &got));
  // Zero size, a height past the largest import, not XBin at all.
  got = {};
  EXPECT_FALSE(import_xbin(xbin_header(0, 25, 0), &got));
  got = {};
  EXPECT_FALSE(import_xbin(xbin_header(80, 65535, 0), &got));
  got = {};
  EXPECT_FALSE(import_xbin("not xbin at all", &got));
  // Very wide: only 80 columns of each row are kept.
  got = {};
  std::string wide = xbin_header(60000, 2, 0);
  wide += std::string(60000 * 2, 'w') + "Z\x1e";
  ASSERT_TRUE(import_xbin(wide, &got));
  EXPECT_EQ(cell(got.records[0], 2, 1), 'Z' | 0x1E << 8);
  EXPECT_TRUE(has_note(got, "cut to 80"));
}

TEST(Textart, XbinHeaderAndFlags) {
  Record r = filled('x', 0x9F);
  ExportOptions o;
  o.sauce = false;
  std::string x = export_xbin(r, o);
  ASSERT_EQ(x.size(), 11u + 4000);
  EXPECT_EQ(x.substr(0, 11), xbin_header(80, 25, 0));
  o.ice = true;
  EXPECT_EQ(static_cast<uint8_t>(export_xbin(r, o)[10]), 0x08);
}

#ifdef VEMRA_TEST_PNG
using test::decode;
using test::Pixels;

TEST(Textart, PictureHasTheSizeGlyphsAndCgaColours) {
  Record r = filled(' ', 0x00);
  set_cell(&r, 1, 1, 0xDB, 0x1E);    // █ yellow on blue: all foreground
  set_cell(&r, 1, 2, 0x20, 0x1E);    // blank: all background
  set_cell(&r, 2, 1, 0xDD, 0x4A);    // ▌ light green on red: left half, right half
  set_cell(&r, 3, 1, 0xDB, 0x9C);    // blinking: light red on blue
  set_cell(&r, 3, 2, 0x20, 0x9C);    //   its background
  set_cell(&r, 25, 80, 0xC4, 0x6F);  // ─ white on brown, a line character
  set_cell(&r, 25, 79, 'A', 0x6F);
  const uint32_t yellow = 0xFFFF55, blue = 0x0000AA, light_green = 0x55FF55, red = 0xAA0000,
                 light_red = 0xFF5555, light_blue = 0x5555FF, white = 0xFFFFFF, brown = 0xAA5500;

  std::string png, why;
  ExportOptions o;
  ASSERT_TRUE(export_png(r, o, &png, &why)) << why;
  ASSERT_EQ(png.substr(1, 3), "PNG");
  Pixels p = decode(png);
  ASSERT_EQ(p.width, 640u);
  ASSERT_EQ(p.height, 400u);
  // Centres of cells: column c, row r at x = (c-1)*8 + 4, y = (r-1)*16 + 8.
  EXPECT_EQ(p.at(4, 8), yellow);
  EXPECT_EQ(p.at(12, 8), blue);
  EXPECT_EQ(p.at(1, 24), light_green);
  EXPECT_EQ(p.at(6, 24), red);
  EXPECT_EQ(p.at(4, 40), light_red);                // blink shows the foreground
  EXPECT_EQ(p.at(12, 40), blue);                    // on the dark background
  EXPECT_EQ(p.at(79 * 8 + 4, 24 * 16 + 7), white);  // the line of ─
  EXPECT_EQ(p.at(79 * 8 + 4, 24 * 16 + 1), brown);

  o.ice = true;
  o.nine = true;
  ASSERT_TRUE(export_png(r, o, &png, &why)) << why;
  p = decode(png);
  ASSERT_EQ(p.width, 720u);
  ASSERT_EQ(p.height, 400u);
  EXPECT_EQ(p.at(4, 40), light_red);
  EXPECT_EQ(p.at(13, 40), light_blue);  // iCE: a bright background
  // The ninth column repeats the eighth for line characters only.
  EXPECT_EQ(p.at(79 * 9 + 8, 24 * 16 + 7), white);
  EXPECT_EQ(p.at(78 * 9 + 8, 24 * 16 + 7), brown);
}

// A blinking cell cannot blink in a picture: it shows its own dark
// background, black too; with iCE colours the bright one.
TEST(Textart, PictureShowsEachBlinkingBackground) {
  Record r = filled(' ', 0x07);
  for (int bg = 0; bg < 8; ++bg)
    set_cell(&r, 5, 1 + bg, ' ', static_cast<uint8_t>(0x80 | bg << 4 | 0x0F));
  for (bool ice : {false, true}) {
    ExportOptions o;
    o.ice = ice;
    std::string png, why;
    ASSERT_TRUE(export_png(r, o, &png, &why)) << why;
    Pixels p = decode(png);
    ASSERT_EQ(p.width, 640u);
    for (int bg = 0; bg < 8; ++bg) {
      const pc::Rgb& want = pc::kCgaPalette[ice ? bg | 8 : bg];
      EXPECT_EQ(p.at(static_cast<unsigned>(bg * 8 + 4), 4 * 16 + 8),
                static_cast<uint32_t>(want.r << 16 | want.g << 8 | want.b))
          << "background " << bg << (ice ? " with" : " without") << " --ice";
    }
  }
}

#ifdef VEMRA_TEST_ANSILOVE
// Another reader of ANSI art, libansilove, draws an exported record as the
// record itself, a control byte's cell as a blank of its colours.
TEST(Textart, AnsiExportDrawsAsTheRecordInAnotherReader) {
  auto render = [](const std::string& file, bool ansi) {
    ansilove_ctx ctx;
    ansilove_options options;
    EXPECT_EQ(ansilove_init(&ctx, &options), 0);
    std::string copy = file;
    ctx.buffer = reinterpret_cast<uint8_t*>(copy.data());
    ctx.length = copy.size();
    ctx.maplen = 0;
    options.columns = kCols;
    options.bits = 8;
    int status = ansi ? ansilove_ansi(&ctx, &options) : ansilove_binary(&ctx, &options);
    EXPECT_EQ(status, 0);
    std::string png;
    if (status == 0)
      png.assign(reinterpret_cast<const char*>(ctx.png.buffer),
                 static_cast<size_t>(ctx.png.length));
    ctx.buffer = nullptr;
    ctx.length = 0;
    ansilove_clean(&ctx);
    return decode(png);
  };
  ExportOptions o;
  o.sauce = false;
  for (const Record& r : shipped()) {
    Record blanked = r;
    for (size_t i = 0; i < blanked.size(); i += 2)
      if (std::string_view("\x00\x07\x08\x09\x0A\x0D\x1A\x1B", 8)
              .find(static_cast<char>(blanked[i])) != std::string_view::npos)
        blanked[i] = ' ';
    Pixels want = render(export_bin(blanked, o), false);
    Pixels got = render(export_ansi(r, o), true);
    ASSERT_EQ(got.width, want.width) << screensrc::first_text(r);
    ASSERT_EQ(got.height, want.height) << screensrc::first_text(r);
    EXPECT_TRUE(got.rgb == want.rgb) << screensrc::first_text(r);
  }
}
#endif
#else
// Built without libansilove: the picture tests are reported as skipped, and
// the export says why it cannot draw.
constexpr const char* kNoPictures = "built without libansilove: no PNG pictures to check";
TEST(Textart, PictureHasTheSizeGlyphsAndCgaColours) { GTEST_SKIP() << kNoPictures; }
TEST(Textart, PictureShowsEachBlinkingBackground) { GTEST_SKIP() << kNoPictures; }
TEST(Textart, AnsiExportDrawsAsTheRecordInAnotherReader) { GTEST_SKIP() << kNoPictures; }
TEST(Textart, PictureExportSaysItWasBuiltWithoutLibansilove) {
  std::string png = "old", why;
  EXPECT_FALSE(png_available());
  EXPECT_FALSE(export_png(filled(' ', 0x07), ExportOptions{}, &png, &why));
  EXPECT_TRUE(png.empty());
  EXPECT_NE(why.find("built without libansilove"), std::string::npos) << why;
}
#endif

// The bound of an import's input holds 1000 of the most colourful screens
// this program's own export writes, one after another.
TEST(TextArtImport, BoundHoldsAThousandOfTheLargestExports) {
  Record busy;
  for (int i = 0; i < kRecordSize; i += 2) {
    busy[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 4 ? 0xDB : 0xB0);
    busy[static_cast<size_t>(i) + 1] = static_cast<uint8_t>(i * 37 / 2 + 11);
  }
  for (bool ice : {false, true}) {
    ExportOptions o;
    o.ice = ice;
    o.title = std::string(35, 'T');
    EXPECT_LE(1000 * export_ansi(busy, o).size(), max_import_bytes(Format::ansi));
    EXPECT_LE(1000 * export_utf8ansi(busy, o).size(), max_import_bytes(Format::utf8ansi));
    EXPECT_LE(1000 * export_txt(busy).size(), max_import_bytes(Format::txt));
    EXPECT_LE(1000 * export_bin(busy, o).size(), max_import_bytes(Format::bin));
    EXPECT_LE(1000 * export_xbin(busy, o).size(), max_import_bytes(Format::xbin));
  }
}

}  // namespace
}  // namespace vemra::textart
