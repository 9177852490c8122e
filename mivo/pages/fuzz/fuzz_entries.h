#pragma once

#include <cstddef>
#include <cstdint>

namespace mivo::pages::fuzz {

// Entry functions of the fuzz targets, also run by the ordinary tests over a corpus of
// nasty inputs. Each returns 0; a broken invariant aborts, a fault shows as a crash or
// a sanitizer report.

// The input as a phone book file through decoding, the check pass and the loading pass
// under both pages' rules, in every layout it may be read in. A refused file's message
// names the record the check pass reported. For a file that is accepted: Load reads the
// loading pass's entries, which pass their field rules, and save, load, save gives the
// same bytes and the same entries.
int FuzzPhoneBookCsv(const uint8_t* data, size_t size);

// The input as a field text through cleaning and the change check: cleaning is
// idempotent and keeps only allowed characters within the maximum; the offending
// characters are exactly those outside the class, each once.
int FuzzFilterRules(const uint8_t* data, size_t size);

// The input as a ring list file: names within their lengths, file names never cut inside a
// character, a successful parse has as many display names as file names; every tone of the
// list filled from it gives a RingToneIndex of 1 to 4.
int FuzzRingList(const uint8_t* data, size_t size);

}  // namespace mivo::pages::fuzz
