/*
 * Decides, for one port of a bench, what to do with each phone seen on its link, from two pieces
 * of state: the MAC handled last and a firmware upload waiting for its phone to restart. Decide
 * only reads and settles that state, and the caller then reports what it did through Handled,
 * FirmwareSent or NoPhone. A pending upload lasts until its MAC is seen again or another phone
 * takes the link. AlreadyDone checks a phone's history rows for a verified export of the same
 * file.
 */
#include "fleet/bench_plan.h"

#include <algorithm>

#include "fleet/bench_result.h"

namespace mivo::fleet {

BenchPlanner::Decision BenchPlanner::Decide(const Sighting& phone,
                                            const std::function<bool()>& inInventory,
                                            const std::function<bool()>& selected) {
  Decision decision;
  // A pending upload is settled before anything else: its own MAC resolves it, and any other MAC
  // abandons it.
  if (m_pending) {
    if (m_pending->mac == phone.mac) {
      // Back with the image's version: it restarted, on to its settings. With its old
      // version it has not restarted yet, unless it was gone from the link meanwhile.
      if (phone.firmware == m_firmwareVersion) {
        decision.restarted = std::exchange(m_pending, std::nullopt);
        decision.action = PhoneAction::kExport;
      } else if (!m_pending->gone) {
        decision.action = PhoneAction::kAwaitRestart;
      } else {
        decision.restarted = std::exchange(m_pending, std::nullopt);
        decision.action = PhoneAction::kFirmwareMismatch;
      }
      return decision;
    }
    // Another phone took the link: the pending one comes out as abandoned, and this phone is
    // decided below like any other, so one Decision may carry both.
    decision.abandoned = std::exchange(m_pending, std::nullopt);
  }
  // Checked before the callbacks, so the inventory and the selection are never asked about a phone
  // that is still plugged in.
  if (phone.mac == m_lastHandled) {
    decision.action = PhoneAction::kStillThere;
  } else if (!inInventory()) {
    decision.action = PhoneAction::kNotInInventory;
  } else if (!selected()) {
    decision.action = PhoneAction::kNotInRun;
  } else if (!m_firmwareVersion.empty() && phone.firmware != m_firmwareVersion) {
    decision.action = PhoneAction::kUploadFirmware;
  } else {
    decision.action = PhoneAction::kExport;
  }
  return decision;
}

void BenchPlanner::Handled(const std::string& mac) { m_lastHandled = mac; }

void BenchPlanner::FirmwareSent(const std::string& mac, const std::string& before,
                                int64_t sinceMs) {
  m_pending = PendingRestart{mac, before, sinceMs, false};
}

void BenchPlanner::NoPhone() {
  // Clearing the last MAC lets a phone plugged in again be handled again; the gone mark turns a
  // later return with the old version into kFirmwareMismatch instead of a wait.
  if (m_pending) m_pending->gone = true;
  m_lastHandled.clear();
}

bool AlreadyDone(const std::vector<history::BenchPhone>& rows, int lastRevision,
                 const std::string& renderedDigest) {
  // No revision or no digest can never prove an earlier export.
  if (lastRevision == 0 || renderedDigest.empty()) return false;
  const std::string_view provisioned = ResultText(BenchResult::kProvisioned);
  // A single row must match on all three: for example a "provisioned" row of revision 3 does not
  // count when the last revision is 4.
  return std::any_of(rows.begin(), rows.end(), [&](const history::BenchPhone& row) {
    return row.result == provisioned && row.revision == lastRevision &&
           row.renderedDigest == renderedDigest;
  });
}

}  // namespace mivo::fleet
