#pragma once

#include <optional>
#include <string>
#include <vector>

namespace phonesim {

// Where a scripted close of the command connection happens, relative to the
// handling of one request.
enum class ClosePoint {
  kRequest,     // as soon as the request arrives, nothing answered
  kIndication,  // right after the first indication (import, upload)
  kTransfer,    // once the request's first TFTP transfer has started
  kReply,       // after the final confirmation has been written
};

// What the phone answers, and the scripted faults it shows.
struct PhoneBehaviour {
  bool boot_code = false;
  std::string user_password;
  std::string mac = "02:00:00:00:58:37";
  std::string firmware_version = "P006.1.20";
  std::string bsp_version = "B1.4";
  std::string boot_version = "R2.1";
  std::string hardware_info = "C5837-A2";
  std::string domain = "FCC";

  std::optional<int> login_status;
  std::optional<int> import_status;
  std::optional<int> upload_status;
  std::optional<int> fwupgrade_status;

  std::optional<int> probe_limit;  // probes confirmed per connection

  struct Split {
    std::string command;
    size_t at = 0;
    int pause_ms = 50;
  };
  std::optional<Split> split;       // each reply to the command in two writes
  std::optional<std::string> join;  // reply to the command goes out with the next one
  // The final confirmation of the command (import, upload, fwupgrade) is never sent: its
  // transfers run, the keep-alive is answered, later requests wait for good.
  std::optional<std::string> withhold;
  bool mode_without_status = false;  // "CNF mode" with no status

  struct MacChange {
    int from_getmac = 1;  // n-th getmac of a connection, from 1
    std::string mac;
  };
  std::optional<MacChange> mac_change;

  std::optional<size_t> import_size;  // import text padded or cut to this size

  // Files read during every upload after those the settings name (a failed read ends
  // the upload with status 6, as a ring tone file does).
  std::vector<std::string> upload_reads;

  // Settings (names compared ignoring case) whose lines every upload rejects, as the
  // phone rejects a line it cannot take, although they are good.
  std::vector<std::string> reject_on_upload;
  // Lines "NAME=VALUE" stored after every upload: the phone keeps another value than the
  // one it was sent.
  std::vector<std::string> alter_on_upload;

  struct Close {
    std::string command;
    ClosePoint point = ClosePoint::kRequest;
  };
  std::optional<Close> close;
};

}  // namespace phonesim
