#pragma once

#include <cstdint>

namespace mivo {

// What the TFTP server is doing; every change is broadcast to the windows (hint 4).
enum class TransferKind : std::int32_t {
  Idle = 0,
  ReceiveSettings = 1,  // the phone writes its settings to us
  SendSettings = 2,     // the phone reads a settings file
  SendFirmware = 3,     // the phone reads a firmware image
  SendFile = 4,         // the phone reads another file (a ring tone)
};

}  // namespace mivo
