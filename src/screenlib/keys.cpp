// Keys from the BIOS keyboard service and time from the DOS clock.
#include "pc/pc.h"
#include "screenlib/keys.h"

namespace vemra {
namespace {

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

int16_t get_key(int16_t* scan) {
  uint16_t key = pc::bios_read_key();
  *scan = static_cast<int16_t>(key >> 8);
  return static_cast<int16_t>(key & 0xFF);
}

void flush_keys() {
  int16_t scan;
  while (pc::con_key_waiting()) get_key(&scan);
}

void seconds_now(float* seconds) {
  pc::DosTime t = pc::dos_get_time();
  double sum = t.hours * 3600.0;
  sum += t.minutes * 60.0;
  sum += t.hundredths / 100.0;
  sum += t.seconds;
  *seconds = static_cast<float>(sum);
}

void delay_seconds(double seconds) {
  float start;
  seconds_now(&start);
  // Elapsed time is summed reading by reading, so that the clock starting
  // again from 0 at midnight counts as the short step it really is.
  float previous = start;
  double elapsed = 0.0;
  do {
    float now;
    seconds_now(&now);
    double step = static_cast<double>(now) - static_cast<double>(previous);
    if (step < 0.0) step += kSecondsPerDay;
    elapsed += step;
    previous = now;
  } while (elapsed < seconds);
}

}  // namespace vemra
