/*
 * Checks text-art files (ANSI, BIN, XBin) byte by byte and reports each fault to a problem sink
 * with the offset where it lies. check_sauce reads the SAUCE record at the file's end and works
 * backwards to find where the picture stops. Its summary must exist before check_xbin or check_bin
 * runs, since both take content_end as the limit of picture data and compare or derive sizes from
 * the record's fields. File access goes through FileBytes::read, which succeeds only when the
 * whole range was read.
 */
#include "scrtool/artcheck.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vemra::scrtool {

namespace {

constexpr uint64_t kSauce = textart::kSauceSize;
constexpr uint64_t kCommentLine = 64;
constexpr uint64_t kXbinHeader = 11;

// Reads a little-endian 16-bit value whatever the host's byte order: bytes 50h 00h give 80.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string num(uint64_t v) { return std::to_string(v); }

// The file types each SAUCE data type defines (0 to the value), or -1 for
// BinaryText, whose file type is half the width.
int last_file_type(uint8_t data_type) {
  // Indexed by data type. A type past the table's end gives -2, kept apart from -1 so that callers
  // can tell an undefined type from one without a fixed range.
  static const int kLast[] = {0, 8, 13, 3, 24, -1, 0, 9, 0};
  return data_type < sizeof kLast / sizeof kLast[0] ? kLast[data_type] : -2;
}

// The data type a format's SAUCE record has.
uint8_t data_type_of(textart::Format f) {
  switch (f) {
    case textart::Format::bin: return textart::kSauceBinaryText;
    case textart::Format::xbin: return textart::kSauceXBin;
    default: return textart::kSauceCharacter;
  }
}

// The flags of character and binary text: iCE colours, letter spacing,
// aspect ratio; each two-bit field has one unused value.
void check_ansi_flags(uint8_t flags, uint64_t at, const ProblemSink& problem) {
  if (flags & 0xE0) problem(at, "the SAUCE flags set bits 5-7, which no flag uses");
  if (((flags >> 1) & 3) == 3) problem(at, "the SAUCE letter spacing is 3, which means nothing");
  if (((flags >> 3) & 3) == 3) problem(at, "the SAUCE aspect ratio is 3, which means nothing");
}

}  // namespace

// All or nothing: false means out may be partly written and must not be used. pread takes its own
// offset, so the descriptor's position is neither used nor moved.
bool FileBytes::read(uint64_t at, void* out, size_t n) const {
  // Comparing n with size - at, after at <= size is known, avoids the overflow that at + n could
  // have.
  if (at > size || n > size - at) return false;
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, static_cast<char*>(out) + done, n - done,
                          static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    // A return of 0 means the file ended early, perhaps because it shrank after size was taken;
    // without this exit the loop would never finish.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Without a complete record, or when the tail can't be read, the summary comes back with present
// false and content_end at the file size, so the whole file counts as picture. Faults inside a
// complete record are reported and checking goes on.
SauceSummary check_sauce(const FileBytes& file, std::optional<textart::Format> format,
                         const ProblemSink& problem) {
  SauceSummary s;
  s.content_end = file.size;
  uint8_t tail[2 * kSauce] = {};
  const uint64_t tail_size = std::min<uint64_t>(file.size, sizeof tail);
  const uint64_t tail_at = file.size - tail_size;
  if (!file.read(tail_at, tail, tail_size)) return s;
  const uint8_t* rec = nullptr;
  if (file.size >= kSauce && std::memcmp(tail + tail_size - kSauce, "SAUCE", 5) == 0) {
    rec = tail + tail_size - kSauce;
  } else {
    // A record cut short: its ID within the last 127 bytes.
    for (uint64_t i = tail_size > kSauce - 1 ? tail_size - (kSauce - 1) : 0; i + 7 <= tail_size;
         ++i)
      if (std::memcmp(tail + i, "SAUCE00", 7) == 0) {
        problem(tail_at + i, "the SAUCE record is cut short: " + num(tail_size - i) + " of " +
                                 num(kSauce) + " bytes");
        return s;
      }
    return s;
  }
  s.present = true;
  s.at = file.size - kSauce;
  if (std::memcmp(rec + 5, "00", 2) != 0)
    problem(s.at + 5, "the SAUCE version is not \"00\"");
  for (int i = 0; i < 8; ++i)
    if (rec[82 + i] < '0' || rec[82 + i] > '9') {
      problem(s.at + 82, "the SAUCE date is not CCYYMMDD");
      break;
    }
  // Little-endian 32 bits. The top byte is widened to unsigned before its shift, because a value
  // of 128 or more shifted by 24 would not fit a signed int.
  const uint32_t file_size = static_cast<uint32_t>(rec[90] | rec[91] << 8 | rec[92] << 16) |
                             static_cast<uint32_t>(rec[93]) << 24;
  s.data_type = rec[94];
  s.file_type = rec[95];
  s.tinfo1 = u16(rec + 96);
  s.tinfo2 = u16(rec + 98);
  const uint8_t comments = rec[104];
  s.flags = rec[105];

  const int last = last_file_type(s.data_type);
  if (last == -2) {
    problem(s.at + 94, "the SAUCE data type " + num(s.data_type) + " is not one SAUCE defines");
  } else if (last >= 0 && s.file_type > last) {
    problem(s.at + 95, "the SAUCE file type " + num(s.file_type) + " is not one of data type " +
                           num(s.data_type) + " (0-" + num(static_cast<unsigned>(last)) + ")");
  }
  // An undefined data type was already reported above, so it is left out here to avoid a second
  // report for the same byte.
  if (format && last != -2 && s.data_type != data_type_of(*format))
    problem(s.at + 94, "the SAUCE data type " + num(s.data_type) + " does not fit the name (" +
                           num(data_type_of(*format)) + " expected)");
  // Width and flags as the type has them.
  const bool ansi_flags = (s.data_type == textart::kSauceCharacter && s.file_type <= 2) ||
                          s.data_type == textart::kSauceBinaryText;
  if (ansi_flags)
    check_ansi_flags(s.flags, s.at + 105, problem);
  else if (s.flags)
    problem(s.at + 105, "the SAUCE flags are set, but data type " + num(s.data_type) +
                            " file type " + num(s.file_type) + " has none");
  if (s.data_type == textart::kSauceBinaryText && s.file_type == 0)
    problem(s.at + 95, "the SAUCE file type of a BIN picture is its width / 2, and 0 is no width");

  // end moves back from the record over the comment block, then over the EOF byte. For a 4000-byte
  // picture with no comments the record is at 4001, and end goes from 4001 to 4000.
  uint64_t end = s.at;
  if (comments > 0) {
    // The block is a 5-byte ID and 64 bytes per comment: 2 comments make 133 bytes. If it does not
    // fit or the ID is absent, end stays at the record and the EOF byte is looked for directly
    // before it.
    const uint64_t block = 5 + comments * kCommentLine;
    if (block > s.at) {
      problem(s.at + 104, "the SAUCE comment count " + num(comments) +
                              " puts the comment block before the start of the file");
    } else {
      char id[5];
      if (!file.read(s.at - block, id, 5) || std::memcmp(id, "COMNT", 5) != 0) {
        problem(s.at - block, "no comment block (COMNT) where the SAUCE comment count " +
                                  num(comments) + " puts it");
      } else {
        end = s.at - block;
      }
    }
  }
  uint8_t eof = 0;
  if (end > 0 && file.read(end - 1, &eof, 1) && eof == textart::kEof) {
    --end;
  } else {
    problem(end, "no EOF byte (1Ah) before the SAUCE record");
  }
  s.content_end = end;
  // Compared only after end is final, since the recorded size excludes the comment block and the
  // EOF byte.
  if (file_size != end)
    problem(s.at + 90, "the SAUCE file size is " + num(file_size) + " bytes, but " + num(end) +
                           " bytes come before the SAUCE");
  return s;
}

// Follows the file's order: header, palette, font, picture. Each optional part moves at forward,
// so a part that is cut short ends the check, as the offsets after it would mean nothing.
void check_xbin(const FileBytes& file, const SauceSummary& sauce, const ProblemSink& problem) {
  const uint64_t end = sauce.content_end;
  uint8_t h[kXbinHeader];
  if (end < kXbinHeader || !file.read(0, h, kXbinHeader)) {
    problem(0, "the XBin header is cut short: " + num(end) + " of 11 bytes");
    return;
  }
  if (std::memcmp(h, "XBIN\x1A", 5) != 0) {
    problem(0, "no XBin header (XBIN and 1Ah)");
    return;
  }
  const uint16_t width = u16(h + 5), height = u16(h + 7);
  const uint8_t font_size = h[9], flags = h[10];
  if (width == 0) problem(5, "the XBin width is 0");
  if (height == 0) problem(7, "the XBin height is 0");
  // A SAUCE width and height of 0 are unset (the header decides); others
  // must agree with it.
  if (sauce.present && sauce.data_type == textart::kSauceXBin &&
      (sauce.tinfo1 || sauce.tinfo2) && (sauce.tinfo1 != width || sauce.tinfo2 != height))
    problem(sauce.at + 96, "the SAUCE gives " + num(sauce.tinfo1) + "x" + num(sauce.tinfo2) +
                               ", the XBin header " + num(width) + "x" + num(height));
  if (flags & 0xE0) problem(10, "the XBin flags set bits 5-7, which no flag uses");
  if ((flags & 0x10) && !(flags & 0x02))
    problem(10, "the XBin flags ask for a 512-character font, but there is no font");
  if ((flags & 0x02) && (font_size == 0 || font_size > 32))
    problem(9, "the XBin font size is " + num(font_size) + " lines; it must be 1-32");
  uint64_t at = kXbinHeader;
  if (flags & 0x01) {
    uint8_t palette[48];
    if (at + 48 > end || !file.read(at, palette, 48)) {
      problem(at, "the XBin palette is cut short: it needs 48 bytes");
      return;
    }
    for (int i = 0; i < 48; ++i)
      if (palette[i] > 63) {
        problem(at + static_cast<uint64_t>(i), "an XBin palette value is over 63");
        break;
      }
    at += 48;
  }
  if (flags & 0x02) {
    // One byte per character line: 16 lines take 4096 bytes for 256 characters, 8192 for 512. A
    // size of 0, already reported, counts as 16 here so that the picture behind the font can still
    // be checked.
    const uint64_t font = uint64_t{font_size == 0 ? 16u : font_size} * (flags & 0x10 ? 512 : 256);
    if (at + font > end) {
      problem(at, "the XBin font is cut short: it needs " + num(font) + " bytes, " +
                      num(end - at) + " are left");
      return;
    }
    at += font;
  }
  // Multiplied in 64 bits, as two 16-bit sizes can exceed a signed int. Uncompressed cells take 2
  // bytes each, so 80x25 needs 4000. The checks above keep at <= end, so end - at can't wrap.
  const uint64_t cells = uint64_t{width} * height;
  if (!(flags & 0x04)) {
    if (end - at < cells * 2)
      problem(end, "the XBin picture is cut short: " + num(end - at) + " of " + num(cells * 2) +
                       " bytes");
    else if (end - at > cells * 2)
      problem(at + cells * 2, num(end - at - cells * 2) + " bytes after the XBin picture");
    return;
  }
  // Compressed: runs of 1-64 cells, each a count byte and what it repeats.
  std::vector<uint8_t> buf(65536);
  uint64_t buf_at = at, buf_len = 0, done = 0;
  // Fetches one byte through a 64 KiB window that is refilled from pos when pos lies outside it.
  // buf_len starts at 0 to force the first fill. False means either the end of the picture data or
  // a failed read.
  auto byte_at = [&](uint64_t pos, uint8_t* b) {
    if (pos >= end) return false;
    if (pos < buf_at || pos >= buf_at + buf_len) {
      buf_at = pos;
      buf_len = std::min<uint64_t>(buf.size(), end - pos);
      if (!file.read(buf_at, buf.data(), buf_len)) return false;
    }
    *b = buf[pos - buf_at];
    return true;
  };
  // Only count bytes are read; the data behind them is measured and skipped. A zero width or
  // height gives no cells, so the loop does not run.
  while (done < cells) {
    uint8_t code;
    if (!byte_at(at, &code)) {
      problem(at, "the compressed XBin picture ends after " + num(done) + " of " + num(cells) +
                      " cells");
      return;
    }
    // The low six bits hold the count less one, so 0 means 1 cell and 3Fh means 64; the top two
    // bits are the run type.
    const uint64_t count = (code & 0x3F) + 1u;
    const int type = code >> 6;
    if (done + count > cells) {
      problem(at, "a compression run of " + num(count) + " cells runs past the end of the picture (" +
                      num(cells - done) + " cells left)");
      return;
    }
    // Type 0 stores both bytes of every cell, type 3 one pair for the whole run, and types 1 and 2
    // one shared byte plus one per cell. Code 42h is type 1 with 3 cells, so 4 data bytes follow;
    // C4h is type 3 with 5 cells and 2 data bytes.
    const uint64_t data = type == 0 ? 2 * count : type == 3 ? 2 : 1 + count;
    if (at + 1 + data > end) {
      problem(at, "a compression run needs " + num(data) + " bytes after byte " + num(at) +
                      ", but the picture's data ends at byte " + num(end));
      return;
    }
    at += 1 + data;
    done += count;
  }
  if (at < end) problem(at, num(end - at) + " bytes after the XBin picture");
}

void check_bin(const FileBytes& file, const SauceSummary& sauce, const ProblemSink& problem) {
  (void)file;
  // A BIN picture has no header, so its width comes from the SAUCE file type, or is 80 when there
  // is none. File type 80 means 160 cells, or 320 bytes a row. Skipping file type 0 also keeps row
  // from being zero in the division below.
  uint64_t width = 80;
  if (sauce.present && sauce.data_type == textart::kSauceBinaryText && sauce.file_type)
    width = uint64_t{sauce.file_type} * 2;
  const uint64_t row = width * 2, size = sauce.content_end;
  if (size == 0)
    problem(0, "the BIN picture is empty");
  else if (size % row)
    problem(size - size % row, "the BIN picture is not a whole number of rows of " + num(width) +
                                   " cells: " + num(size % row) + " bytes over");
}

}  // namespace vemra::scrtool
