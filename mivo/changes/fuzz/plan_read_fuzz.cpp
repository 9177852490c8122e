/*
 * Hands each fuzzer input to ReadPlanEntry and always returns 0.
 */
#include "changes/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mivo::changes::fuzz::ReadPlanEntry(data, size);
  return 0;
}
