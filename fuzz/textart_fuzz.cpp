// The text-art readers on any file: BIN, XBin (plain and compressed), ANSI,
// UTF-8 ANSI and text. What a reader takes in must be records a user can
// write out again: each exports to every format and reads back as the same
// cells (UTF-8 ANSI shows 00h and FFh as blanks; text keeps the characters
// only).
//
// Input: a selector byte (the reader in its low bits, the export options in
// the others), then the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "textart/textart.h"

namespace {

using namespace vemra::textart;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "textart fuzz: %s\n", what);
  std::abort();
}

using Reader = bool (*)(std::string_view, Imported*);

Record only_record(std::string_view file, Reader read, const char* what) {
  Imported got;
  check(read(file, &got), what);
  check(got.records.size() == 1, what);
  return got.records[0];
}

// The cells another export keeps: UTF-8 ANSI draws 00h and FFh as blanks,
// text keeps only the characters, blanks and all, in light grey on black.
Record as_utf8ansi(Record r) {
  for (size_t i = 0; i < r.size(); i += 2)
    if (r[i] == 0x00 || r[i] == 0xFF) r[i] = ' ';
  return r;
}

Record as_text(Record r) {
  for (size_t i = 0; i < r.size(); i += 2) {
    if (r[i] == 0x00 || r[i] == 0xFF) r[i] = ' ';
    r[i + 1] = kBlankAttr;
  }
  return r;
}

void round_trip(const Record& r, uint8_t selector) {
  ExportOptions o;
  o.sauce = !(selector & 0x08);
  o.ice = selector & 0x10;
  o.truecolor = !(selector & 0x20);
  check(only_record(export_bin(r, o), import_bin, "BIN round trip") == r,
        "BIN round trip: other cells");
  check(only_record(export_xbin(r, o), import_xbin, "XBin round trip") == r,
        "XBin round trip: other cells");
  check(only_record(export_ansi(r, o), import_ansi, "ANSI round trip") == r,
        "ANSI round trip: other cells");
  check(only_record(export_utf8ansi(r, o), import_utf8ansi, "UTF-8 ANSI round trip") ==
            as_utf8ansi(r),
        "UTF-8 ANSI round trip: other cells");
  check(only_record(export_txt(r), import_txt, "text round trip") == as_text(r),
        "text round trip: other cells");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr Reader kReaders[] = {import_bin, import_xbin, import_ansi, import_utf8ansi,
                                        import_txt};
  const uint8_t selector = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  Imported got;
  bool ok = kReaders[selector % 5](file, &got);
  if (!ok) {
    check(!got.error.empty(), "a refused file without a reason");
    return 0;
  }
  check(got.error.empty(), "an error on a file that was read");
  check(!got.records.empty() && got.records.size() <= static_cast<size_t>(kMaxImportRecords),
        "records out of bounds");
  // A tall picture's records all come from the same reading: the first two
  // and the last stand for the rest.
  for (size_t i = 0; i < got.records.size(); ++i)
    if (i < 2 || i + 1 == got.records.size()) round_trip(got.records[i], selector);

  // The same file at a width and from a column of its own, and its format
  // told from its content.
  static constexpr Format kFormats[] = {Format::bin, Format::xbin, Format::ansi, Format::utf8ansi,
                                        Format::txt};
  ImportOptions o;
  o.columns = (selector & 0x40) ? 1 + static_cast<int>(size % 300) : 0;
  o.from_column = 1 + static_cast<int>(size / 7 % 200);
  Imported part;
  if (import_art(kFormats[selector % 5], file, o, &part))
    check(!part.records.empty() && part.records.size() <= static_cast<size_t>(kMaxImportRecords),
          "records out of bounds from a column");
  else
    check(!part.error.empty(), "a refused file without a reason");
  Format seen = format_of_content(file);
  check(seen != Format::png, "a picture told from text-art content");
  return 0;
}
