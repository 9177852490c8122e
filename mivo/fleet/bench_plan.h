#pragma once

#include <functional>
#include <optional>
#include <string>

#include "history/history_store.h"
#include "operations/guarded_export.h"

namespace mivo::fleet {

// What the bench does with the phone it just logged into.
enum class PhoneAction {
  kStillThere,        // the phone handled last is still plugged in: log out, wait for another
  kAwaitRestart,      // its firmware was sent and it still runs the old one: log out, wait
  kNotInInventory,    // nothing but the logout; reported
  kAlreadyDone,       // the history shows its rendered file exported and verified; reported
  kUploadFirmware,    // its firmware differs from the image's version: upload it
  kFirmwareMismatch,  // gone and back after the upload with another version: failed
  kExport,            // the guarded export of its rendered file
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
  bool gone = false;  // a connect attempt found no phone since the upload
};

// The decisions of a bench run, one phone after another on the same link address. No
// I/O: the caller tells it what it saw and did.
class BenchPlanner {
 public:
  // `firmwareVersion`: the version of the image to bring phones to; empty for none.
  BenchPlanner(bool force, std::string firmwareVersion)
      : m_force(force), m_firmwareVersion(std::move(firmwareVersion)) {}

  struct Decision {
    PhoneAction action = PhoneAction::kStillThere;
    // A phone whose firmware was sent but which was replaced by another before it came
    // back: report it as failed.
    std::optional<PendingRestart> abandoned;
  };
  // `inInventory` and `alreadyDone` are asked only when they matter.
  Decision Decide(const Sighting& phone, const std::function<bool()>& inInventory,
                  const std::function<bool()>& alreadyDone);

  // The phone got its report row: the bench now waits for another MAC.
  void Handled(const std::string& mac);
  // Its firmware was sent: the bench waits for it to restart.
  void FirmwareSent(const std::string& mac, const std::string& before);
  // A connect attempt found no phone.
  void NoPhone();

  const std::optional<PendingRestart>& pending() const { return m_pending; }
  const std::string& firmwareVersion() const { return m_firmwareVersion; }

 private:
  bool m_force;
  std::string m_firmwareVersion;
  std::string m_lastHandled;
  std::optional<PendingRestart> m_pending;
};

// The result, step and error of a guarded export for the report: "provisioned" (exported
// and verified), "unchanged" (the phone held its file already), else "failed" with the
// step ("plan", "backup", "export", "read-back") and what went wrong.
struct RowOutcome {
  std::string result;
  std::string step;
  std::string error;
};
RowOutcome ExportOutcome(const operations::GuardedExportReport& report);

// True when the phone's last revision is the export revision a bench row made of the
// file whose keyed digest is `renderedDigest`, verified: exporting it again changes
// nothing. `rows`: the phone's bench rows; `lastRevision`: its last revision's number
// (0 for none).
bool AlreadyDone(const std::vector<history::BenchPhone>& rows, int lastRevision,
                 const std::string& renderedDigest);

}  // namespace mivo::fleet
