// The seven video-memory primitives. Each is one counted walk with one access
// per step; the write path only picks the segment and, on the synchronised
// path, a retrace wait before the accesses that would otherwise cause snow.
//
// Accesses that would fall outside the 4000 bytes of the visible screen are
// dropped: the adapters' memory wraps (the monochrome one after 4 KB), so a
// run that goes on past row 25 would otherwise land at the top of the screen.
#include "pc/pc.h"
#include "screenlib/video.h"

namespace vemra {
namespace {

constexpr uint16_t kLastCell = pc::kScreenBytes - 2;  // offset of row 25, column 80

uint16_t segment_of(WritePath path) {
  return path == WritePath::monochrome_path ? pc::kMonoSegment : pc::kColourSegment;
}

// Holds interrupts off and waits for the start of a fresh retrace interval,
// so that the access that follows lands inside it.
void begin_retrace_access(WritePath path) {
  if (path != WritePath::colour_synchronised) return;
  pc::disable_interrupts();
  while (pc::in_port(pc::kCgaStatusPort) & 1) {
  }
  while (!(pc::in_port(pc::kCgaStatusPort) & 1)) {
  }
}

void end_retrace_access(WritePath path) {
  if (path == WritePath::colour_synchronised) pc::enable_interrupts();
}

bool cell_on_screen(uint32_t offset) { return offset <= kLastCell; }

uint16_t read_cell_word(uint16_t segment, uint32_t offset) {
  return cell_on_screen(offset) ? pc::peek_word(segment, static_cast<uint16_t>(offset)) : 0;
}

// One store of a cell word, waited for on the synchronised path when asked.
void store_cell_word(WritePath path, bool waited, uint32_t offset, uint16_t value) {
  if (!cell_on_screen(offset)) return;
  if (waited) begin_retrace_access(path);
  pc::poke_word(segment_of(path), static_cast<uint16_t>(offset), value);
  if (waited) end_retrace_access(path);
}

}  // namespace

void vram_save_all(WritePath path, uint8_t* destination) {
  uint16_t segment = segment_of(path);
  // Overlapping word moves at one-byte steps: byte 3999 comes with the last.
  for (uint16_t i = 0; i < pc::kScreenBytes - 1; ++i) {
    begin_retrace_access(path);
    uint16_t word = pc::peek_word(segment, i);
    end_retrace_access(path);
    destination[i] = static_cast<uint8_t>(word & 0xFF);
    destination[i + 1] = static_cast<uint8_t>(word >> 8);
  }
}

void vram_show_all(WritePath path, const uint8_t* source) {
  for (uint16_t i = 0; i < pc::kScreenBytes; i += 2)
    store_cell_word(path, true, i, static_cast<uint16_t>(source[i] | source[i + 1] << 8));
}

void vram_copy_span(WritePath path, int16_t byte_count, uint16_t offset, const uint8_t* source) {
  for (int k = 0; k < byte_count / 2; ++k) {
    uint32_t at = uint32_t{offset} + 2u * static_cast<uint32_t>(k);
    if (!cell_on_screen(at)) return;  // the rest would lie beyond row 25, column 80
    store_cell_word(path, true, at, static_cast<uint16_t>(source[2 * k] | source[2 * k + 1] << 8));
  }
}

void vram_put_string(WritePath path, uint8_t attribute, uint16_t offset, const char* text) {
  uint32_t at = offset;
  for (const char* p = text; *p; ++p, at += 2) {
    if (!cell_on_screen(at)) return;
    store_cell_word(path, true, at,
                    static_cast<uint16_t>(static_cast<uint8_t>(*p) | attribute << 8));
  }
}

void vram_insert_cell(WritePath path, uint16_t offset, int16_t count, uint16_t cell) {
  uint16_t segment = segment_of(path);
  uint16_t carried = cell;
  uint32_t at = offset;
  for (int k = 0; k < count; ++k, at += 2) {
    if (!cell_on_screen(at)) return;
    uint16_t former = pc::peek_word(segment, static_cast<uint16_t>(at));
    store_cell_word(path, true, at, carried);
    carried = former;
  }
  store_cell_word(path, false, at, carried);
}

void vram_delete_cell(WritePath path, uint16_t offset, int16_t count, uint16_t cell) {
  uint16_t segment = segment_of(path);
  if (offset >= 2) store_cell_word(path, false, offset - 2u, read_cell_word(segment, offset));
  uint32_t at = offset;
  for (int k = 0; k < count; ++k, at += 2) {
    if (!cell_on_screen(at)) return;
    store_cell_word(path, true, at, read_cell_word(segment, at + 2));
  }
  if (count >= 1)
    store_cell_word(path, false, offset + 2u * static_cast<uint32_t>(count - 1), cell);
}

void vram_fill_attribute(WritePath path, uint16_t offset, int16_t count, uint8_t attribute,
                         uint8_t keep_mask) {
  uint16_t segment = segment_of(path);
  uint32_t at = offset;
  for (int k = 0; k < count; ++k, at += 2) {
    if (at < 1 || !cell_on_screen(at - 1)) return;
    uint8_t old = pc::peek_byte(segment, static_cast<uint16_t>(at));
    uint8_t updated;
    if ((keep_mask & 0x0F) == 0x0F)
      updated = static_cast<uint8_t>((attribute & 0xF0) | (old & 0x0F));
    else if ((keep_mask & 0xF0) == 0xF0)
      updated = static_cast<uint8_t>((attribute & 0x0F) | (old & 0xF0));
    else
      updated = attribute;
    begin_retrace_access(path);
    pc::poke_byte(segment, static_cast<uint16_t>(at), updated);
    end_retrace_access(path);
  }
}

}  // namespace vemra
