// The screen-source compiler on any text. A source it takes must come back
// from its own writer, in both attribute forms, as the same records; a source
// it refuses must be refused with a place inside the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "screensrc/screensrc.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vemra::screensrc;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ParsedRecord> records;
  SourceError error;
  if (!parse_source(text, &records, &error)) {
    check(records.empty());
    check(error.line >= 1 && error.column >= 1 && !error.message.empty());
    check(!format_error("fuzz.src", error).empty());
    return 0;
  }
  check(!records.empty());
  for (AttrForm form : {AttrForm::automatic, AttrForm::hex}) {
    std::string again;
    for (size_t i = 0; i < records.size(); ++i)
      again += write_record(records[i].bytes, static_cast<int>(i + 1), first_text(records[i].bytes),
                            form);
    std::vector<ParsedRecord> back;
    SourceError back_error;
    check(parse_source(again, &back, &back_error));
    check(back.size() == records.size());
    for (size_t i = 0; i < records.size(); ++i) check(back[i].bytes == records[i].bytes);
  }
  return 0;
}
