/*
 * Hands each libFuzzer input to the Current Phone Settings fuzz entry.
 */
#include "operations/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return mivo::operations::fuzz::FuzzCurrentSettings(data, size);
}
