#pragma once

#include <cstddef>
#include <cstdint>

namespace mivo::changes::fuzz {

// Reads a plan file. Whatever is read must write and read back to itself: the
// written bytes read as the same plan and write as the same bytes. Aborts otherwise.
void ReadPlanEntry(const uint8_t* data, size_t size);

}  // namespace mivo::changes::fuzz
