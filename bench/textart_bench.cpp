// Benchmark of scrtool export and import: every shipped record through each
// format and back, per record, and the PNG picture of one record. Times are
// the best of several rounds of CPU time; sizes are deterministic.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "textart/textart.h"

namespace {

using namespace vemra::textart;

// CPU time of the whole process, so time spent waiting for a processor is not counted. Only the
// difference between two calls means anything.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<Record> load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Integer division drops a partial record at the end of the file. A file that cannot be opened
  // leaves bytes empty and so gives no records, which main checks for after both loads.
  std::vector<Record> out(bytes.size() / kRecordSize);
  for (size_t i = 0; i < out.size(); ++i)
    std::memcpy(out[i].data(), bytes.data() + i * kRecordSize, kRecordSize);
  return out;
}

// Best time of `rounds` runs of f, divided by `per`.
template <class F>
double best(int rounds, size_t per, F f) {
  // Starts far above any real round, so the first round always replaces it.
  double best_t = 1e9;
  for (int r = 0; r < rounds; ++r) {
    double t0 = cpu_seconds();
    f();
    best_t = std::min(best_t, cpu_seconds() - t0);
  }
  // per must not be zero; main returns early on an empty record list before it passes the list's
  // size here.
  return best_t / static_cast<double>(per);
}

// A write to a volatile cannot be dropped, so the record count of each import has to be produced.
volatile size_t sink;

}  // namespace

int main() {
  std::vector<Record> records = load(VEMRA_BENCH_DATADIR "/vemra.scr");
  auto bw = load(VEMRA_BENCH_DATADIR "/vemra.bw");
  records.insert(records.end(), bw.begin(), bw.end());
  if (records.empty()) {
    std::fprintf(stderr, "textart_bench: no shipped records in %s\n", VEMRA_BENCH_DATADIR);
    return 1;
  }
  // Lets one loop time the formats whose functions share these signatures. Text is measured
  // separately below because export_txt is called without options.
  struct Row {
    const char* name;
    std::string (*write)(const Record&, const ExportOptions&);
    bool (*read)(std::string_view, Imported*);
  };
  const Row rows[] = {
      {"BIN", export_bin, import_bin},
      {"XBin", export_xbin, import_xbin},
      {"ANSI (code page 437)", export_ansi, import_ansi},
      {"UTF-8 ANSI, 24-bit", export_utf8ansi, import_utf8ansi},
  };
  ExportOptions o;
  // A fixed date, so that the output does not depend on the day of the run.
  o.date = "20260101";
  std::printf(
      "Export and import of the %zu shipped records (vemra.scr and vemra.bw), per record:\n\n",
      records.size());
  std::printf("<!-- bench:textart -->\n");
  std::printf("| format | bytes (mean) | export | import |\n|---|---|---|---|\n");
  for (const Row& row : rows) {
    std::vector<std::string> files(records.size());
    // Each round overwrites files, and the last round's output is what the size total and the
    // import timing below read, so export has to run first.
    double out_t = best(20, records.size(), [&] {
      for (size_t i = 0; i < records.size(); ++i) files[i] = row.write(records[i], o);
    });
    size_t total = 0;
    for (const auto& f : files) total += f.size();
    double in_t = best(20, records.size(), [&] {
      for (const auto& f : files) {
        // A fresh result for each file, so its construction and destruction count towards the
        // import time.
        Imported got;
        row.read(f, &got);
        sink = got.records.size();
      }
    });
    // The mean is cut to a whole number: 10 bytes over 4 records would print 2. Times are seconds
    // per record, so 0.000002 prints as 2.0 µs.
    std::printf("| %s | %zu | %.1f µs | %.1f µs |\n", row.name, total / records.size(), out_t * 1e6,
                in_t * 1e6);
  }
  std::vector<std::string> texts(records.size());
  double txt_out = best(20, records.size(), [&] {
    for (size_t i = 0; i < records.size(); ++i) texts[i] = export_txt(records[i]);
  });
  double txt_in = best(20, records.size(), [&] {
    for (const auto& t : texts) {
      Imported got;
      import_txt(t, &got);
      sink = got.records.size();
    }
  });
  size_t txt_total = 0;
  for (const auto& t : texts) txt_total += t.size();
  std::printf("| text | %zu | %.1f µs | %.1f µs |\n", txt_total / records.size(), txt_out * 1e6,
              txt_in * 1e6);
  std::printf("<!-- /bench:textart -->\n");

  if (png_available()) {
    std::string png, why;
    double png_t = best(10, 1, [&] {
      if (!export_png(records[0], o, &png, &why)) std::fprintf(stderr, "%s\n", why.c_str());
    });
    std::string png9;
    // The lambdas capture o by reference, so this must stay between the two measurements: the
    // first picture is made before it is set, the second after.
    o.nine = true;
    double png9_t = best(10, 1, [&] { export_png(records[0], o, &png9, &why); });
    std::printf(
        "\nPNG of record 1 (the title): 640 x 400 %zu bytes in %.2f ms; 720 x 400 %zu bytes in "
        "%.2f ms\n",
        png.size(), png_t * 1e3, png9.size(), png9_t * 1e3);
  } else {
    std::printf("\nPNG: not built (no libansilove)\n");
  }
  return 0;
}
