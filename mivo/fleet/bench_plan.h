#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"

namespace mivo::fleet {

// What the bench does with the phone it just logged into.
enum class PhoneAction {
  kStillThere,        // the phone handled last is still plugged in: log out, wait for another
  kAwaitRestart,      // its firmware was sent and it still runs the old one: log out, wait
  kNotInInventory,    // nothing but the logout; reported
  kNotInRun,          // in the inventory, not selected for this run: the same
  kUploadFirmware,    // its firmware differs from the image's version: upload it
  kFirmwareMismatch,  // gone and back after the upload with another version: failed
  kExport,            // the guarded export of its rendered file, which tells whether it is done
};

// A phone as seen after the login.
struct Sighting {
  std::string mac;       // as NormalizeMac writes it
  std::string firmware;  // its firmware version
};

// A firmware upload waiting for the phone to restart.
struct PendingRestart {
  std::string mac;
  std::string firmwareBefore;
  int64_t sinceMs = 0;  // when the visit that sent the image began (the caller's clock)
  bool gone = false;    // the link was empty, or its adapter gone, since the upload
};

// The decisions of one port of a bench: phone after phone on the same link. It alone
// keeps a phone's firmware upload until the phone is back. No I/O: the caller tells it
// what it saw and did.
class BenchPlanner {
 public:
  // `firmwareVersion`: the version of the image to bring phones to; empty for none.
  explicit BenchPlanner(std::string firmwareVersion)
      : m_firmwareVersion(std::move(firmwareVersion)) {}

  struct Decision {
    PhoneAction action = PhoneAction::kStillThere;
    // A phone whose firmware was sent but which was replaced by another before it came
    // back: report it as failed at the restart.
    std::optional<PendingRestart> abandoned;
    // This phone, back after its firmware upload (kExport, kFirmwareMismatch): one report
    // row for both visits, with the version it had and the time since the first began.
    std::optional<PendingRestart> restarted;
  };
  // `inInventory` and `selected` (by --limit) are asked only when they matter.
  Decision Decide(const Sighting& phone, const std::function<bool()>& inInventory,
                  const std::function<bool()>& selected);

  // The phone got its report row: the port now waits for another MAC.
  void Handled(const std::string& mac);
  // Its firmware was sent in the visit that began at `sinceMs`: the port waits for it to
  // restart.
  void FirmwareSent(const std::string& mac, const std::string& before, int64_t sinceMs);
  // The link is empty (a connect found no phone, or the adapter went away): a phone
  // plugged in again is handled again, one that restarts is gone meanwhile.
  void NoPhone();

  const std::optional<PendingRestart>& pending() const { return m_pending; }
  const std::string& firmwareVersion() const { return m_firmwareVersion; }

 private:
  std::string m_firmwareVersion;
  std::string m_lastHandled;
  std::optional<PendingRestart> m_pending;
};

// True when the phone's last revision is the export revision a bench row made of the
// file whose keyed digest is `renderedDigest`, verified: a bench provisioned it with this
// very file. `rows`: the phone's bench rows; `lastRevision`: its last revision's number
// (0 for none).
bool AlreadyDone(const std::vector<history::BenchPhone>& rows, int lastRevision,
                 const std::string& renderedDigest);

}  // namespace mivo::fleet
