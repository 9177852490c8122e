/*
 * libFuzzer target that passes each generated input to ParseJsonEntry.
 */
#include "text/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mivo::text::fuzz::ParseJsonEntry(data, size);
  return 0;
}
