/*
 * Checks the text form of 80 by 25 screens in three ways. Records go through write_record and back
 * through parse_source and must come out byte for byte the same, with the text itself also
 * inspected for its glyphs and its attribute section. A table of edits then breaks one valid
 * source, and each fault must be reported at its exact line and column. The last test runs
 * show_record against a headless backend that copies the screen at the first look for a key.
 */
#include "screensrc/screensrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screensrc/show.h"

namespace vemra::test {
namespace {

using screensrc::AttrForm;
using screensrc::ParsedRecord;
using screensrc::Record;
using screensrc::SourceError;

// The copy has no bounds check, so the vector must not be longer than a Record.
Record record_of(const std::vector<uint8_t>& bytes) {
  Record r;
  std::copy(bytes.begin(), bytes.end(), r.begin());
  return r;
}

// Numbers the records from 1 without gaps, since the parser rejects a source that starts elsewhere
// or skips a number. The comment and the blank line in front also make the parser pass over both
// before the first record.
std::string source_of(const std::vector<Record>& records, AttrForm form) {
  std::string text = "# test screens\n\n";
  for (size_t i = 0; i < records.size(); ++i)
    text += screensrc::write_record(records[i], static_cast<int>(i) + 1, "", form) + "\n";
  return text;
}

// EXPECT_TRUE records a failure but does not return, so a source that fails to parse still yields
// a vector here, and the caller's own comparison runs on it.
std::vector<Record> parse_ok(const std::string& text) {
  std::vector<ParsedRecord> parsed;
  SourceError error;
  EXPECT_TRUE(screensrc::parse_source(text, &parsed, &error))
      << error.line << ":" << error.column << ": " << error.message;
  std::vector<Record> out;
  for (auto& p : parsed) out.push_back(p.bytes);
  return out;
}

// Every (character, attribute) pair once, 2000 cells a record: 33 records of
// a few attributes each, which decompile gives a legend.
std::vector<Record> all_cell_values() {
  std::vector<Record> records;
  // The starts run from 0 to 64000 in steps of 2000, which makes 33 records. 2000 consecutive
  // values touch at most nine attributes, few enough for a legend.
  for (int g = 0; g < 65536; g += 2000) {
    Record r{};
    for (int i = 0; i < 2000; ++i) {
      // The last record starts at 64000 and has only 1536 new values, so the modulo fills its
      // remaining cells with values 0 to 463. The low byte is the character and the high byte the
      // attribute: 1FC9h becomes C9h, then 1Fh.
      int v = (g + i) % 65536;
      r[i * 2] = static_cast<uint8_t>(v & 0xFF);
      r[i * 2 + 1] = static_cast<uint8_t>(v >> 8);
    }
    records.push_back(r);
  }
  return records;
}

TEST(ScreenSource, EveryCellValueSurvivesTheRoundTripInBothAttributeForms) {
  std::vector<Record> records = all_cell_values();
  // And one record with all 256 attributes, more than a legend can name.
  records.push_back(record_of(make_record([](int r, int c) {
    // Rows and columns count from 1, so i is the cell index, 0 to 1999. Attributes repeat every
    // 256 cells: cell 0 has character FFh with attribute 00h, and so has cell 256 at row 4, column
    // 17.
    int i = (r - 1) * 80 + (c - 1);
    return static_cast<uint16_t>((255 - i % 256) | (i % 256) << 8);
  })));

  std::string legend = source_of(records, AttrForm::automatic);
  // Equal first and last positions mean one occurrence at most. Both would also be equal if the
  // heading were missing, so the next check is needed to make it exactly one.
  EXPECT_EQ(legend.find("attr hex\n"), legend.rfind("attr hex\n"))
      << "only the last record needs the hex form";
  EXPECT_NE(legend.find("attr hex\n"), std::string::npos);
  EXPECT_NE(legend.find("attr\n"), std::string::npos);
  EXPECT_EQ(parse_ok(legend), records);

  std::string hex = source_of(records, AttrForm::hex);
  // The line feed matters: it makes the search match only the legend heading, not "attr hex".
  EXPECT_EQ(hex.find("attr\n"), std::string::npos);
  EXPECT_EQ(parse_ok(hex), records);
}

TEST(ScreenSource, LegendNamesUpTo93AttributesThenHexTakesOver) {
  for (int distinct : {93, 94}) {
    Record r = record_of(make_record([distinct](int row, int col) {
      return static_cast<uint16_t>('A' | (((row - 1) * 80 + col - 1) % distinct) << 8);
    }));
    std::string text = screensrc::write_record(r, 1, "");
    bool legend = distinct == 93;
    EXPECT_EQ(text.find("attr hex\n") == std::string::npos, legend) << distinct;
    if (legend) {
      // With 93 attributes the values run from 00h to 5Ch, so this is the key of the last one,
      // directly before the end line.
      EXPECT_NE(text.find("key ~ 5C\nend\n"), std::string::npos);
    }
    EXPECT_EQ(parse_ok(text), std::vector<Record>{r}) << distinct;
  }
}

TEST(ScreenSource, WritesReadableGlyphsMarkersAndLegend) {
  Record r = record_of(make_record([](int row, int col) -> uint16_t {
    if (row == 1 && col == 1) return 0x00 | 0x07 << 8;
    if (row == 1 && col == 2) return 0xFF | 0x07 << 8;
    if (row == 1 && col == 3) return 0xC9 | 0x1F << 8;  // ╔
    if (row == 1 && col == 4) return '|' | 0x1F << 8;
    if (row == 2 && col == 1) return 0x01 | 0x70 << 8;  // ☺
    return ' ' | 0x07 << 8;
  }));
  std::string text = screensrc::write_record(r, 7, "title");
  // The length is in bytes: 15 for the heading line, one for the opening bar, three glyphs of 3
  // bytes each, and one for the fourth cell. That cell holds a bar itself and is written
  // unescaped, so a bar within a row does not close it.
  EXPECT_EQ(text.substr(0, 26), "screen 7 title\n|\u2400\u2420\u2554|");
  EXPECT_NE(text.find("\n|\u263A "), std::string::npos);
  EXPECT_NE(text.find("attr\n|..aa....."), std::string::npos);
  EXPECT_NE(text.find("\n|b......"), std::string::npos);
  EXPECT_NE(text.find("key . 07\nkey a 1F\nkey b 70\nend\n"), std::string::npos);
}

TEST(ScreenSource, AcceptsCommentsCrlfLookAlikesAndNoBreakSpace) {
  Record blank = record_of(make_record([](int, int) { return uint16_t(' ' | 0x07 << 8); }));
  std::string text = "# two screens\r\n\r\n" + screensrc::write_record(blank, 1, "first  ") +
                     "   \n# between\n" + screensrc::write_record(blank, 2, "");
  // Row 1 of record 2: a no-break space for FFh and the Greek mu for E6h.
  size_t second = text.find("screen 2");
  // The first bar after the heading opens row 1, so the position after it is the first cell.
  size_t row = text.find('|', second) + 1;
  // Two one-byte spaces give way to two characters of two bytes each. The row grows by two bytes
  // but keeps its 80 characters.
  text.replace(row, 2, "\u00A0\u03BC");
  std::vector<ParsedRecord> parsed;
  SourceError error;
  ASSERT_TRUE(screensrc::parse_source(text, &parsed, &error)) << error.message;
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].label, "first");
  EXPECT_EQ(parsed[1].bytes[0], 0xFF);
  EXPECT_EQ(parsed[1].bytes[2], 0xE6);
}

// A valid one-record source as lines, for the fault table to break.
std::vector<std::string> valid_lines() {
  // Indexes used by the fault table: 0 is the heading, 1 to 25 the character rows, 26 "attr", 27
  // to 51 the attribute rows, 52 the key and 53 "end". A reported line number is the index plus
  // one.
  std::vector<std::string> lines{"screen 1 menu"};
  for (int r = 0; r < 25; ++r) lines.push_back("|" + std::string(80, ' ') + "|");
  lines.push_back("attr");
  for (int r = 0; r < 25; ++r) lines.push_back("|" + std::string(80, '.') + "|");
  lines.push_back("key . 07");
  lines.push_back("end");
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Takes a string because a glyph may be several bytes in UTF-8, which the fill constructor of
// std::string cannot repeat.
std::string repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

struct FaultCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*edit)(std::vector<std::string>&);
  int line, column;
  const char* message;  // a part of it
};

const FaultCase kFaults[] = {
    {"24 character rows", [](auto& l) { l.erase(l.begin() + 25); }, 26, 1,
     "has 24 character rows, 25 expected"},
    {"26 character rows", [](auto& l) { l.insert(l.begin() + 1, l[1]); }, 27, 1,
     "more than 25 character rows"},
    {"24 attribute rows", [](auto& l) { l.erase(l.begin() + 27); }, 52, 1,
     "has 24 attribute rows, 25 expected"},
    {"26 attribute rows", [](auto& l) { l.insert(l.begin() + 27, l[27]); }, 53, 1,
     "more than 25 attribute rows"},
    {"79 glyphs", [](auto& l) { l[3] = "|" + std::string(79, ' ') + "|"; }, 4, 81,
     "79 glyphs, 80 expected"},
    // Columns count characters, not bytes: the double lines are 3 bytes each.
    {"81 glyphs", [](auto& l) { l[3] = "|" + repeat("\u2550", 81) + "|"; }, 4, 82,
     "81 glyphs, 80 expected"},
    {"emoji", [](auto& l) { l[5].replace(10, 1, "\U0001F600"); }, 6, 11, "U+1F600"},
    {"letter outside code page 437",
     [](auto& l) { l[2] = "|\u2550\u2550\u0142" + std::string(77, ' ') + "|"; }, 3, 4,
     "U+0142 '\u0142' is not a code page 437 character"},
    {"tab in a row", [](auto& l) { l[1][5] = '\t'; }, 2, 6, "U+0009"},
    {"undeclared key", [](auto& l) { l[31][20] = 'z'; }, 32, 21, "key 'z' is not declared"},
    {"duplicate key", [](auto& l) { l.insert(l.end() - 1, "key . 1F"); }, 54, 5,
     "key '.' is declared twice (first on line 53)"},
    {"bad attribute value", [](auto& l) { l[52] = "key . 7"; }, 53, 7, "two hexadecimal digits"},
    {"space as a key", [](auto& l) { l[40][3] = ' '; }, 41, 4, "is not a key"},
    {"text after the closing bar", [](auto& l) { l[7] += "x"; }, 8, 83, "after the closing bar"},
    {"records out of order",
     [](auto& l) {
       auto copy = l;
       copy[0] = "screen 3";
       l.insert(l.end(), copy.begin(), copy.end());
     },
     55, 8, "screen 3 is out of order: screen 2 expected"},
    {"first record not 1", [](auto& l) { l[0] = "screen 2 menu"; }, 1, 8, "screen 1 expected"},
    {"end missing", [](auto& l) { l.pop_back(); }, 53, 9, "ends inside screen 1"},
    {"stray line between records", [](auto& l) { l.push_back("hello"); }, 55, 1,
     "expected 'screen N'"},
    {"hex row of 159 digits",
     [](auto& l) {
       l[26] = "attr hex";
       for (int r = 27; r < 52; ++r) l[r] = "|" + std::string(160, '0') + "|";
       l[30] = "|" + std::string(159, 'f') + "|";
       l.erase(l.begin() + 52);
     },
     31, 161, "159 hex digits, 160 expected"},
    {"non-hex digit",
     [](auto& l) {
       l[26] = "attr hex";
       for (int r = 27; r < 52; ++r) l[r] = "|" + std::string(160, 'A') + "|";
       l[27][9] = 'g';
       l.erase(l.begin() + 52);
     },
     28, 10, "not a hexadecimal digit"},
};

TEST(ScreenSource, FaultsNameLineColumnAndCause) {
  // The unedited source has to parse first, or a fault found below might not come from the edit.
  ASSERT_EQ(parse_ok(join(valid_lines())).size(), 1u);
  for (const FaultCase& f : kFaults) {
    std::vector<std::string> lines = valid_lines();
    f.edit(lines);
    std::vector<ParsedRecord> parsed;
    SourceError error;
    EXPECT_FALSE(screensrc::parse_source(join(lines), &parsed, &error)) << f.what;
    // A failed parse hands back nothing, even when a complete record came before the fault, as in
    // the out of order case.
    EXPECT_TRUE(parsed.empty()) << f.what;
    EXPECT_EQ(error.line, f.line) << f.what << ": " << error.message;
    EXPECT_EQ(error.column, f.column) << f.what << ": " << error.message;
    EXPECT_NE(error.message.find(f.message), std::string::npos) << f.what << ": " << error.message;
  }
  SourceError error{12, 34, "oops"};
  EXPECT_EQ(screensrc::format_error("a.src", error), "a.src:12:34: oops");
}

TEST(ScreenSource, FirstTextSkipsFramesAndBlankRows) {
  Record r = record_of(make_record([](int row, int col) -> uint16_t {
    if (row == 2) return 0xCD | 0x1F << 8;  // ═══ frame top
    if (row == 4 && col == 1) return 0xBA | 0x1F << 8;
    if (row == 4 && col == 80) return 0xBA | 0x1F << 8;
    const char* t = "Main  menu";
    // Ten characters for columns 30 to 39, so the index stays within 0 to 9. The two inner spaces
    // must survive in the result.
    if (row == 4 && col >= 30 && col < 40) return static_cast<uint8_t>(t[col - 30]) | 0x1F << 8;
    return ' ' | 0x07 << 8;
  }));
  EXPECT_EQ(screensrc::first_text(r), "Main  menu");
  Record empty{};
  EXPECT_EQ(screensrc::first_text(empty), "");
}

// Notes what the screen shows when the program first looks for a key.
struct WatchingBackend : pc::HeadlessBackend {
  // Copies the screen and cursor on the first call only, because show_record clears the screen
  // before it ends. The base class must still be called so that the queued key is delivered.
  void poll_keys(bool block) override {
    if (!watched) {
      watched = true;
      screen.assign(pc::video_memory(pc::displayed_segment()),
                    pc::video_memory(pc::displayed_segment()) + 4000);
      cursor = pc::cursor_state();
    }
    HeadlessBackend::poll_keys(block);
  }
  bool watched = false;
  std::vector<uint8_t> screen;
  pc::CursorState cursor{};
};

TEST(ShowRecord, ShowsTheImageWithHiddenCursorUntilAKeyThenClearsAndEnds) {
  for (bool mono : {false, true}) {
    WatchingBackend backend;
    pc::Settings settings;
    settings.monochrome = mono;
    pc::install_backend(&backend, settings);
    std::vector<uint8_t> image = make_record([](int r, int c) {
      return static_cast<uint16_t>(((r * 80 + c) & 0xFF) | ((r * 7 + c) & 0xFF) << 8);
    });
    // Queued before the run, so the key is already waiting when show_record asks for one;
    // keys_left below proves it was used up.
    backend.add_key('x', 45);
    int status = exit_status_of([&] { screensrc::show_record(image.data()); });
    EXPECT_EQ(status, 0) << mono;
    ASSERT_TRUE(backend.watched) << mono;
    EXPECT_EQ(backend.screen, image) << mono;
    EXPECT_FALSE(backend.cursor.visible) << mono;
    EXPECT_EQ(backend.keys_left(), 0u) << mono;
    // Afterwards the screen is clear.
    const uint8_t* vram = pc::video_memory(pc::displayed_segment());
    for (int i = 0; i < 4000; i += 2) {
      ASSERT_EQ(vram[i], ' ') << mono << " at " << i;
      ASSERT_EQ(vram[i + 1], 7) << mono << " at " << i;
    }
    // The backend is local to this pass of the loop, so it is uninstalled before it is destroyed.
    pc::install_backend(nullptr, pc::Settings{});
  }
}

}  // namespace
}  // namespace vemra::test
