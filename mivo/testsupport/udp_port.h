#pragma once

#include <cstdint>

namespace mivo::testsupport {

// A UDP port on 127.0.0.1 for a TFTP server under test, reserved for this test process
// until it ends: drawn at random below the system's ephemeral ports (which phonesim's own
// transfers take), free when drawn, and held through a lock file that every test process
// takes, so that tests running side by side, in one process or in several, never draw the
// same port. Returns 0 when none was found. Thread-safe.
std::uint16_t ReserveUdpPort();

}  // namespace mivo::testsupport
