// Parts of the emulated PC for backends, tests and benchmarks only: a
// cost-free view of video memory, the access counters and the emulated
// clock. Not installed; the library itself goes through pc.h.
#pragma once

#include <cstdint>

namespace vemra::pc {

// Direct, cost-free view of a segment's first 4000 bytes, for backends and
// tests only (the library must use the accessors in pc.h).
uint8_t* video_memory(uint16_t segment);

// ---- counters for tests and benchmarks -----------------------------------
struct Counters {
  uint64_t port_reads = 0;
  uint64_t interrupt_disables = 0;
  uint64_t interrupt_enables = 0;
  uint64_t video_writes = 0;  // byte or word
  uint64_t clock_reads = 0;
  uint64_t colour_writes = 0;  // writes to B800h
  uint64_t mono_writes = 0;    // writes to B000h
};
Counters& counters();
void reset_counters();

// Emulated time since the machine was switched on, in nanoseconds.
uint64_t emulated_ns();

}  // namespace vemra::pc
