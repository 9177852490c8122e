#pragma once

#include <cstddef>
#include <cstdint>

namespace mivo::operations::fuzz {

// Entry function of the fuzz target, also run by the ordinary tests over a set of nasty
// inputs. Returns 0; a fault shows as a crash, a sanitizer report or an abort.

// The input as the phone's settings text in the settings buffer, read by the Current
// Phone Settings refresh. Checks that every record keeps at most 255 characters and that
// the buffer afterwards is the input's text cut before its first "CurUserProfile".
int FuzzCurrentSettings(const std::uint8_t* data, std::size_t size);

}  // namespace mivo::operations::fuzz
