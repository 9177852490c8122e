#include "fleet/bench_plan.h"

#include <algorithm>

namespace mivo::fleet {

BenchPlanner::Decision BenchPlanner::Decide(const Sighting& phone,
                                            const std::function<bool()>& inInventory,
                                            const std::function<bool()>& alreadyDone) {
  Decision decision;
  if (m_pending) {
    if (m_pending->mac == phone.mac) {
      // Back with the image's version: it restarted, on to its settings. With its old
      // version it has not restarted yet, unless it was gone from the link meanwhile.
      if (phone.firmware == m_firmwareVersion) {
        m_pending.reset();
        decision.action =
            !m_force && alreadyDone() ? PhoneAction::kAlreadyDone : PhoneAction::kExport;
      } else if (!m_pending->gone) {
        decision.action = PhoneAction::kAwaitRestart;
      } else {
        m_pending.reset();
        decision.action = PhoneAction::kFirmwareMismatch;
      }
      return decision;
    }
    decision.abandoned = m_pending;
    m_pending.reset();
  }
  if (phone.mac == m_lastHandled) {
    decision.action = PhoneAction::kStillThere;
  } else if (!inInventory()) {
    decision.action = PhoneAction::kNotInInventory;
  } else if (!m_force && alreadyDone()) {
    decision.action = PhoneAction::kAlreadyDone;
  } else if (!m_firmwareVersion.empty() && phone.firmware != m_firmwareVersion) {
    decision.action = PhoneAction::kUploadFirmware;
  } else {
    decision.action = PhoneAction::kExport;
  }
  return decision;
}

void BenchPlanner::Handled(const std::string& mac) { m_lastHandled = mac; }

void BenchPlanner::FirmwareSent(const std::string& mac, const std::string& before) {
  m_pending = PendingRestart{mac, before, false};
}

void BenchPlanner::NoPhone() {
  if (m_pending) m_pending->gone = true;
  // A phone unplugged and plugged in again is handled again.
  m_lastHandled.clear();
}

RowOutcome ExportOutcome(const operations::GuardedExportReport& report) {
  using operations::GuardedOutcome;
  const std::string text = operations::GuardedResultText(report);
  switch (report.outcome) {
    case GuardedOutcome::kVerified:
      return {"provisioned", "", ""};
    case GuardedOutcome::kNothingToChange:
      return {"unchanged", "", ""};
    case GuardedOutcome::kHistoryFailed:
      return {"failed", "backup", report.problem.empty() ? text : report.problem};
    case GuardedOutcome::kStopped:
    case GuardedOutcome::kExportFailed:
      return {"failed", "export", text};
    case GuardedOutcome::kReadBackFailed:
    case GuardedOutcome::kReadBackDiffers:
    case GuardedOutcome::kUploaded:  // the bench always reads back: not verified
      return {"failed", "read-back", text};
    case GuardedOutcome::kLinkLost:
    case GuardedOutcome::kNoAnswer:
    case GuardedOutcome::kInterrupted:
      return {"failed", report.uploaded ? "export" : "plan", text};
    case GuardedOutcome::kImportFailed:
    case GuardedOutcome::kDrift:
    case GuardedOutcome::kSecurityRefused:
    case GuardedOutcome::kPlanned:
    case GuardedOutcome::kRunning:
      break;
  }
  return {"failed", "plan", report.problem.empty() ? text : text + ": " + report.problem};
}

bool AlreadyDone(const std::vector<history::BenchPhone>& rows, int lastRevision,
                 const std::string& renderedDigest) {
  if (lastRevision == 0 || renderedDigest.empty()) return false;
  return std::any_of(rows.begin(), rows.end(), [&](const history::BenchPhone& row) {
    return row.result == "provisioned" && row.revision == lastRevision &&
           row.renderedDigest == renderedDigest;
  });
}

}  // namespace mivo::fleet
