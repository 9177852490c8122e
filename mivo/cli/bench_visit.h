#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/batch_session.h"
#include "cli/export_target.h"
#include "cli/guarded_work.h"
#include "fleet/bench_plan.h"
#include "fleet/fleet_render.h"
#include "fleet/inventory.h"
#include "history/history_store.h"
#include "operations/file_export_document.h"
#include "status/bench_observer.h"

namespace mivo::cli {

class BenchHub;

// What a visit needs of its port.
struct VisitPort {
  BenchHub& hub;
  history::HistoryStore& store;  // the shared store, stamping the port's label
  fleet::BenchPlanner& planner;
  std::string label;        // the port's label (empty for a bench of one link)
  int number = 1;           // the port's number in the site's sessions
  std::string& refusedMac;  // the MAC the port said was refused, while it stays so
  int64_t& session;         // the site's session of the phone the port holds (0: none)
  std::string& sessionMac;  // ... and that phone's MAC
  std::string folder;       // where the phone's file goes for the export (no secrets in it)
  // Tells the operator the step the port's phone is at.
  std::function<void(const std::string& mac, const std::string& group, const std::string& step)>
      step;
  // Told the phone's steps with their progress (the status page); null for nobody.
  status::BenchObserver* observer = nullptr;
};

// One visit to the phone on a port: who it is, what the planner decides, and the work that
// does it (a firmware upload, or the guarded export of its file). The file is rendered once
// and loaded once per visit, in memory; the one file written for the export holds no
// security setting: those travel in the document's settings and go to the phone through
// the settings buffer only.
class PhoneVisit final : public BatchWork {
 public:
  explicit PhoneVisit(VisitPort port) : m_port(std::move(port)) {}
  ~PhoneVisit() override;
  PhoneVisit(const PhoneVisit&) = delete;
  PhoneVisit& operator=(const PhoneVisit&) = delete;

  void Start(BatchContext& context) override;
  void OnPhoneReply(const PhoneReply& line) override {
    if (m_inner) m_inner->OnPhoneReply(line);
  }
  void OnTftpEvent(TransferKind kind) override {
    if (m_inner) m_inner->OnTftpEvent(kind);
  }
  void OnLinkStateChanged(link::PhoneLinkState state) override {
    ShowLinkState(state);
    if (m_inner) m_inner->OnLinkStateChanged(state);
  }
  void OnTimer(int id) override {
    if (m_inner) m_inner->OnTimer(id);
  }
  void OnPosted(int commandId, int message) override {
    if (m_inner) m_inner->OnPosted(commandId, message);
  }

  // The phone was logged into and told who it is.
  bool seen() const { return m_seen; }
  // The MAC it answered when that was no MAC address (escaped); empty otherwise.
  const std::string& badMac() const { return m_badMac; }
  // Where its MAC was being provisioned at the time, when elsewhere ("port P", or "bench
  // HOST, port N"): nothing was done.
  const std::optional<std::string>& heldBy() const { return m_heldBy; }
  // Refused again while the port waits for its MAC to be free: nothing to report.
  bool quietlyRefused() const { return m_quiet; }
  const fleet::Sighting& sighting() const { return m_sighting; }
  const fleet::BenchPlanner::Decision& decision() const { return m_decision; }
  const fleet::InventoryRow* row() const { return m_row; }
  const std::string& renderedDigest() const { return m_digest; }
  // The guarded export, once it ran; null otherwise.
  const operations::GuardedExport* exportRun() const {
    return m_guarded != nullptr ? m_guarded->run() : nullptr;
  }
  // Why the export could not start (its file could not be made); empty otherwise.
  const std::string& problem() const { return m_problem; }
  // Why the store could not claim the phone; empty otherwise.
  const std::string& claimError() const { return m_claimError; }

  // The observer hears of `step` ("firmware", "plan", "export", "read-back") of the phone,
  // with its progress in percent (-1: the step cannot say).
  void Show(const std::string& step, int progress);
  // The progress of the step last shown.
  void ShowProgress(int percent) {
    if (!m_shown.empty()) Show(m_shown, percent);
  }

 private:
  // The guarded export's steps as the link shows them: an import before the upload plans
  // it, the upload exports, an import after it reads back.
  void ShowLinkState(link::PhoneLinkState state);
  void StartExport(BatchContext& context);
  // Claims the phone on this port and for the site; false after m_heldBy or m_problem.
  bool Claim();

  VisitPort m_port;
  bool m_seen = false;
  std::string m_badMac;
  std::optional<std::string> m_heldBy;
  bool m_quiet = false;
  fleet::Sighting m_sighting;
  fleet::BenchPlanner::Decision m_decision;
  const fleet::InventoryRow* m_row = nullptr;
  std::string m_digest;
  std::string m_problem;
  std::string m_claimError;
  std::string m_file;
  std::unique_ptr<operations::FileExportDocument> m_document;
  GuardedWork* m_guarded = nullptr;
  std::unique_ptr<BatchWork> m_inner;
  std::string m_shown;       // the step the observer last heard of
  bool m_uploading = false;  // the export's upload began
};

// The file text without its security settings' lines (any spelling of their names the
// configuration file accepts).
std::string WithoutSecurityLines(std::string_view text);

// The document an export sends for a rendered file, made in memory as LoadTarget makes it
// from a file: the text checked as the export check does (bad lines written to `err`),
// then read as Open reads it, its security settings given. False when a line is bad.
bool TargetFromText(const std::string& text, const std::string& path, std::ostream& err,
                    Target& target);

}  // namespace mivo::cli
