// The key decoder on any bytes a terminal could send: as they are, and short
// ones tiled into a flood (even one byte becomes a run of 16,384) decoded on
// a small stack. Checked: every step stays inside its input, an unfinished
// key is a short tail, and decoding in reads of the terminal's size, or a few
// keys at a time, gives the keys decoding at once does.
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keydecode.h"

namespace {

using vemra::pc::PcKey;

void check(bool ok) {
  if (!ok) std::abort();
}

// The longest unfinished tail the decoder may keep waiting on.
constexpr size_t kLongestWait = 128;

std::vector<PcKey> decode_whole(const uint8_t* p, size_t n, size_t max_keys) {
  std::vector<PcKey> keys;
  size_t used = vemra::pc::decode_keys(p, n, false, &keys, max_keys);
  check(used <= n);
  if (keys.size() < max_keys) check(n - used < kLongestWait);
  std::vector<PcKey> rest;
  size_t tail = vemra::pc::decode_keys(p + used, n - used, true, &rest);
  check(tail == n - used);
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

// As the terminal reads: pieces of `chunk` bytes, the unfinished tail kept.
std::vector<PcKey> decode_in_reads(const uint8_t* p, size_t n, size_t chunk) {
  std::vector<PcKey> keys;
  std::string pending;
  for (size_t pos = 0; pos < n; pos += chunk) {
    pending.append(reinterpret_cast<const char*>(p + pos), std::min(chunk, n - pos));
    size_t used = vemra::pc::decode_keys(reinterpret_cast<const uint8_t*>(pending.data()),
                                         pending.size(), false, &keys);
    pending.erase(0, used);
    check(pending.size() < kLongestWait);
  }
  size_t used = vemra::pc::decode_keys(reinterpret_cast<const uint8_t*>(pending.data()),
                                       pending.size(), true, &keys);
  check(used == pending.size());
  return keys;
}

// The decoder's stack must not grow with its input: a flood of this size on
// a stack of this size fails a decoder that takes a call per byte, as no
// call frame is smaller than its return address and frame pointer.
constexpr size_t kFloodBytes = 16384;
constexpr size_t kFloodStack = 128 * 1024;

struct Flood {
  std::string bytes;
};

void* decode_flood(void* arg) {
  const std::string& flood = static_cast<Flood*>(arg)->bytes;
  const auto* f = reinterpret_cast<const uint8_t*>(flood.data());
  check(decode_in_reads(f, flood.size(), 512) == decode_whole(f, flood.size(), SIZE_MAX));
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  for (size_t i = 0; i < size;) {
    for (bool at_end : {false, true}) {
      vemra::pc::DecodeStep step = vemra::pc::decode_key(data + i, size - i, at_end);
      if (step.status == vemra::pc::DecodeStatus::incomplete) {
        check(!at_end);
        check(size - i < kLongestWait);
      } else {
        check(step.length >= 1 && step.length <= size - i);
      }
    }
    vemra::pc::DecodeStep step = vemra::pc::decode_key(data + i, size - i, true);
    i += step.length;
  }
  std::vector<PcKey> once = decode_whole(data, size, SIZE_MAX);
  check(decode_whole(data, size, 1 + data[0] % 4) == once);
  check(decode_in_reads(data, size, 1 + data[size - 1] % 64) == once);

  // The flood is made of short inputs: a run of one byte or of the start of
  // one sequence, after a lead-in for eight bytes or fewer (a run of
  // parameters behind ESC [, ...).
  if (size > 8) return 0;
  size_t lead = size > 4 ? size / 2 : 0;
  Flood flood;
  flood.bytes.assign(reinterpret_cast<const char*>(data), lead);
  while (flood.bytes.size() < kFloodBytes)
    flood.bytes.append(reinterpret_cast<const char*>(data) + lead, size - lead);
  // On a small stack, so that a decoder whose stack grows with its input
  // fails here as it would on the program's stack with a longer flood.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kFloodStack);
  pthread_t thread;
  check(pthread_create(&thread, &attr, decode_flood, &flood) == 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
