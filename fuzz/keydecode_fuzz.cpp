// The key decoder on any bytes a terminal could send: as they are, and short
// ones tiled into a flood (even one byte becomes a run of 16,384) decoded on
// a small stack. Checked: every step stays inside its input, an unfinished
// key is a short tail, and decoding in reads of the terminal's size, or a few
// keys at a time, gives the keys decoding at once does.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "terminal/keydecode.h"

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

// Keys, mouse reports and pastes, written out so that two decodings can be
// compared: whole, or in reads of `chunk` bytes. Pastes are kept to a small
// limit here so that the bound is crossed often.
constexpr size_t kFuzzPasteLimit = 64;

std::string items_text(const std::vector<vemra::pc::InputItem>& items) {
  std::string out;
  for (const auto& item : items) {
    switch (item.kind) {
      case vemra::pc::InputItem::a_key:
        out += 'k';
        out += static_cast<char>(item.key.character);
        out += static_cast<char>(item.key.scan);
        break;
      case vemra::pc::InputItem::a_mouse: {
        const auto& m = item.mouse;
        check(m.row >= 1 && m.row <= vemra::pc::kMouseCoordinateLimit);
        check(m.col >= 1 && m.col <= vemra::pc::kMouseCoordinateLimit);
        out += 'm' + std::to_string(m.button) + ',' + std::to_string(m.release) + ',' +
               std::to_string(m.motion) + ',' + std::to_string(m.mods) + ',' +
               std::to_string(m.row) + ',' + std::to_string(m.col) + ';';
        break;
      }
      case vemra::pc::InputItem::a_paste:
        check(item.text.size() <= kFuzzPasteLimit);
        out += 'p' + std::to_string(item.text.size() + item.dropped) + ':' + item.text + ';';
        break;
    }
  }
  return out;
}

std::string decode_items(const uint8_t* p, size_t n, size_t chunk) {
  vemra::pc::InputDecoder decoder(kFuzzPasteLimit);
  std::vector<vemra::pc::InputItem> items;
  std::string pending;
  for (size_t pos = 0; pos < n; pos += chunk) {
    pending.append(reinterpret_cast<const char*>(p + pos), std::min(chunk, n - pos));
    size_t used = decoder.decode(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(),
                                 false, &items);
    check(used <= pending.size());
    pending.erase(0, used);
    check(pending.size() < kLongestWait);
  }
  size_t used = decoder.decode(reinterpret_cast<const uint8_t*>(pending.data()), pending.size(),
                               true, &items);
  check(decoder.in_paste() ? used <= pending.size() : used == pending.size());
  // The rest of a paste that never closed: what it held is text.
  decoder.finish_paste(&items);
  check(!decoder.in_paste());
  return items_text(items);
}

// The decoder's stack must not grow with its input: a flood of this size
// fills a stack of this size with the frames of a decoder that takes a call
// per byte, as no call frame is smaller than its return address and frame
// pointer (16 bytes).
constexpr size_t kFloodBytes = 1024;
constexpr size_t kFloodStack = 16 * 1024;
static_assert(kFloodBytes * 16 >= kFloodStack, "more than the stack a call per byte needs");

// Decoded once, whole: the reads of a terminal are checked on every input
// above, up to max_len, which holds the longest unfinished tail.
void decode_flood(const std::string& flood) {
  decode_whole(reinterpret_cast<const uint8_t*>(flood.data()), flood.size(), SIZE_MAX);
}

// One thread on the small stack for the whole run, handed one flood at a
// time: starting a thread per input would cost more than the decoding.
class FloodThread {
 public:
  FloodThread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kFloodStack);
    check(pthread_create(&thread_, &attr, &FloodThread::loop, this) == 0);
    pthread_attr_destroy(&attr);
  }
  void run(const std::string& flood) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &flood;
    wake_.notify_one();
    wake_.wait(lock, [this] { return job_ == nullptr; });
  }

 private:
  static void* loop(void* arg) {
    auto* self = static_cast<FloodThread*>(arg);
    std::unique_lock<std::mutex> lock(self->mutex_);
    for (;;) {
      self->wake_.wait(lock, [self] { return self->job_ != nullptr; });
      decode_flood(*self->job_);
      self->job_ = nullptr;
      self->wake_.notify_one();
    }
    return nullptr;
  }
  pthread_t thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::string* job_ = nullptr;
};

// Short inputs come again and again while fuzzing; each flood is decoded
// once per run (a new process, as a replayed finding is, floods every one).
bool seen_before(const uint8_t* data, size_t size) {
  static std::unordered_set<std::string> seen;
  if (seen.size() >= (1u << 20)) seen.clear();
  return !seen.emplace(reinterpret_cast<const char*>(data), size).second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Step by step: a finished key is finished whether more may come or not;
  // only an unfinished tail is decoded again as the end of the input.
  for (size_t i = 0; i < size;) {
    vemra::pc::DecodeStep step = vemra::pc::decode_key(data + i, size - i, false);
    if (step.status == vemra::pc::DecodeStatus::incomplete) {
      check(size - i < kLongestWait);
      step = vemra::pc::decode_key(data + i, size - i, true);
      check(step.status != vemra::pc::DecodeStatus::incomplete);
    }
    check(step.length >= 1 && step.length <= size - i);
    i += step.length;
  }
  std::vector<PcKey> once = decode_whole(data, size, SIZE_MAX);
  check(decode_whole(data, size, 1 + data[0] % 4) == once);
  check(decode_in_reads(data, size, 1 + data[size - 1] % 64) == once);
  // With mouse reports and pastes: the same however the reads cut them.
  check(decode_items(data, size, size) == decode_items(data, size, 1 + data[0] % 7));

  // The flood is made of short inputs: a run of one byte or of the start of
  // one sequence, after a lead-in for eight bytes or fewer (a run of
  // parameters behind ESC [, ...).
  // A flood of printable ASCII alone is a paste, one plain key a byte; the
  // floods with a control byte or a sequence in them also cover the decoder's
  // stack between keys, at a fraction of the cost.
  if (size > 8 || std::all_of(data, data + size, [](uint8_t b) { return b >= 0x20 && b < 0x7F; }) ||
      seen_before(data, size))
    return 0;
  size_t lead = size > 4 ? size / 2 : 0;
  std::string flood(reinterpret_cast<const char*>(data), lead);
  while (flood.size() < kFloodBytes)
    flood.append(reinterpret_cast<const char*>(data) + lead, size - lead);
  // On a small stack, so that a decoder whose stack grows with its input
  // fails here as it would on the program's stack with a longer flood.
  static FloodThread* thread = new FloodThread;  // lives as long as the process
  thread->run(flood);
  return 0;
}
