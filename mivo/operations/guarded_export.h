#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "changes/change_plan.h"
#include "changes/read_back.h"
#include "changes/security_sources.h"
#include "changes/settings_comparison.h"
#include "changes/settings_digest.h"
#include "history/history_store.h"
#include "operations/audit_trail.h"
#include "operations/export_operation.h"
#include "operations/import_operation.h"
#include "operations/operation_hooks.h"

namespace mivo::operations {

struct GuardedExportReport;

// What a guarded export is asked to do. Made by one of the named makers below, one per
// use; the fields are grouped by what they decide: what is sent, the policy, and what the
// history's rows say.
struct GuardedExportRequest {
  // What is sent, and where its security settings come from.
  struct Sent {
    // Compare with this configuration text (what an export would send, security settings
    // included) instead of the document's file. Plan only.
    std::optional<std::string> text;
    // The phone's settings when they are known and not older than the last change made to
    // the phone (an earlier comparison, read-back or import): no import before the plan.
    std::optional<PhoneSettings> phoneSettings;
    // The security settings somebody gave (the file named them, a secrets file, the user
    // entered them): changing them is what was asked for. Any other security setting the
    // export would change is sent as the document's default and needs consent.
    changes::SecurityNames securityGiven;
    // Also take as given every security setting the document holds away from the
    // defaults when the export is decided (the windows: what the user entered).
    bool securityEntered = false;
    // An export of a stored revision: its security settings, known only as digests, are
    // taken from the defaults or from the phone where the digests show which (see
    // RestoreSecuritySettings); those in `securityGiven` come from the document (a secrets
    // file). A value found nowhere, and a restored value that lowers security, need
    // consent.
    std::optional<changes::SecurityDigests> restoreSecurity;
  };
  // What the export may do, and when it stops.
  struct Policy {
    // Only compare: import the phone's settings, work out the changes, and end (kPlanned).
    bool planOnly = false;
    // Export also when the phone holds everything already.
    bool force = false;
    // Export also when security settings would be sent without consent (see Sent).
    bool allowOpenSecurity = false;
    // Asked instead of refusing, with the names of those settings (the windows ask the
    // user); true lets the export go on. Without it, the export is refused.
    std::function<bool(const std::vector<std::string>& names)> confirmOpenSecurity;
    // Made from a saved plan: the export is refused (kDrift), sending nothing, unless the
    // phone is `expectedMac`, its settings digest to `expectedPhoneDigest` and the export
    // would make exactly `expectedChanges`. The digest needs a history store (its key).
    std::string expectedMac;
    std::optional<std::string> expectedPhoneDigest;
    std::optional<changes::ChangeSet> expectedChanges;
    // The export of the windows: the export's own questions, save and check come first,
    // and the plan, the security guard and the backup are decided on the very text it
    // sends, just before its upload request (ExportDocument::BeforeUpload). Nothing to
    // change is no stop there: the Export button always exports.
    bool atUpload = false;
    // Keep the phone's settings as a backup revision before the upload (with a store), and
    // read them back after it to compare with what was sent.
    bool keepBackup = true;
    bool readBack = true;
  };
  // What the history's rows say.
  struct Record {
    // The audit row's operation and the operation of the revision made after the
    // read-back (history::kOperationExport or kOperationRollback).
    std::string auditOperation{audit::kExport};
    std::string revisionOperation{history::kOperationExport};
    // The bench run the revisions belong to, if any.
    std::optional<int64_t> benchRun;
    // Who and when.
    std::function<history::Stamp()> stamp = history::CurrentStamp;
  };

  // The nets of an export from a window, as the user set them.
  struct WindowNets {
    bool backup = true;
    bool readBack = true;
    bool askOpenSecurity = true;
  };
  // What the user allowed on the command line.
  struct Consent {
    bool force = false;              // export when nothing changes
    bool allowOpenSecurity = false;  // send the defaults of security settings nobody gave
  };

  // mivo-cli plan FILE: compare the phone with an export of the document; nothing sent.
  static GuardedExportRequest Plan(changes::SecurityNames given);
  // mivo-cli export FILE.
  static GuardedExportRequest Export(changes::SecurityNames given, Consent consent);
  // mivo-cli apply PLAN: the export of the file `plan` was made for, refused on drift.
  static GuardedExportRequest Apply(const changes::ChangePlan& plan, changes::SecurityNames given,
                                    Consent consent);
  // mivo-cli rollback MAC --to N: the export of a revision of the phone `mac`, its security
  // settings restored from `revision`'s digests where they can be, those of `secrets` given.
  static GuardedExportRequest Rollback(std::string mac, changes::SecurityDigests revision,
                                       changes::SecurityNames secrets, Consent consent);
  // The bench's export of a rendered file, its revisions in run `run`.
  static GuardedExportRequest BenchExport(changes::SecurityNames given, bool force, int64_t run);
  // Compare with Phone: `text` is what the window's Export would send, `entered` the
  // security settings the user entered in it.
  static GuardedExportRequest WindowCompare(std::string text, changes::SecurityNames entered);
  // A window's Export with its nets: decided at the upload, on the phone's settings when
  // they are known, asking through `confirm` before sending security settings nobody
  // entered.
  static GuardedExportRequest WindowExport(
      WindowNets nets, std::optional<PhoneSettings> phone,
      std::function<bool(const std::vector<std::string>& names)> confirm);

  Sent sent;
  Policy policy;
  Record record;
  // Told the changes (and the security settings the guard stops) once they are known,
  // before anything is decided on them; may show them. Must not end the session.
  std::function<void(const GuardedExportReport&)> onPlanned;
};

enum class GuardedOutcome {
  kRunning,
  kPlanned,          // planOnly: the changes are known; nothing was sent
  kNothingToChange,  // the phone holds everything already; nothing was sent
  kDrift,            // not the phone, settings or changes the plan was made for; nothing sent
  kSecurityRefused,  // security settings without consent (openSecurity); nothing was sent
  kHistoryFailed,    // the backup revision could not be kept; nothing was sent
  kStopped,          // the export stopped before its request (its message was shown)
  kImportFailed,     // the import before the export failed (shown); nothing was sent
  kExportFailed,     // the phone reported an upload failure (shown); no read-back
  kReadBackFailed,   // uploaded, but the import that reads it back failed (shown)
  kVerified,         // uploaded, and the phone holds what was sent
  kReadBackDiffers,  // uploaded, but the phone holds other values or rejected settings
  kUploaded,         // uploaded; not read back (readBack off)
  kLinkLost,         // the link went off-line
  kNoAnswer,         // the phone gave no sign within the answer limit; given up
  kInterrupted,      // Interrupt(): before the upload, nothing sent; after it, the phone was
                     // changed and the read-back given up (uploaded says which)
};

// What a guarded export did, for the user and the caller's report.
struct GuardedExportReport {
  GuardedOutcome outcome = GuardedOutcome::kRunning;
  std::string problem;         // kDrift, kHistoryFailed, kImportFailed: what went wrong
  std::string mac;             // the phone's, as the history keeps them (empty when unknown)
  std::string firmware;        // the phone's firmware version
  std::string phoneDigest;     // SettingsDigest of the settings first imported (with a store)
  changes::ChangeSet changes;  // from the phone's settings to what the export sends
  // The security settings the guard stops (SecurityGuard), in table order; the network
  // profiles among them; and the settings of a restored revision found nowhere.
  std::vector<std::string> openSecurity;
  std::vector<int> openProfiles;
  std::vector<std::string> unrestored;
  int backupRevision = 0;                  // 0 when none was made
  bool uploaded = false;                   // the upload request went out
  std::int32_t phoneStatus = 0;            // of the upload confirmation
  std::vector<std::string> phoneRejected;  // lines the phone rejected, as it sent them
  std::optional<changes::ReadBack> readBack;
  int revision = 0;  // the revision of what the phone holds after the export; 0 when none
  std::vector<std::string> historyWarnings;  // rows that could not be written
  // What the history did not keep of a run that changed the phone: "revision" (of what the
  // phone holds after the export), "audit row". Empty when all was kept, or nothing sent.
  std::vector<std::string> notRecorded;

  // The phone was changed, but the history does not say so.
  bool ChangedButNotRecorded() const { return uploaded && !notRecorded.empty(); }
};

// The safe way to change a phone, on top of the operations the Import and Export buttons
// run: import the phone's settings (as the automatic import does: no message, no log
// entry); compare them with what an export of the document would send (the document's
// file after the export check, with the security settings appended); stop when there is
// nothing to change, when the phone drifted from a plan, or when profiles would be left
// Open; keep the phone's settings as a backup revision in the history; export as the
// Export button does; import again and compare with every value sent; keep the result as
// a revision and one audit row. A Qt-free state machine driven by the window
// notifications and timers of the link, as the operations it runs are: create it once
// logged in and the TFTP server runs, forward every hook, and wait for the finished
// callback. GUI thread only; hooks may arrive from inside dialogs and pauses, and the
// sequence moves on only once the outermost hook has returned.
class GuardedExport final : public OperationHooks {
 public:
  // A write that finds the history busy (another process writing it) is tried again
  // from this timer every kHistoryRetryMs, up to the store's default write wait in all,
  // so that the event loop, and the phone's keep-alive with it, goes on meanwhile. A
  // write never waits inside the loop.
  static constexpr int kHistoryRetryTimer = 20;
  static constexpr int kHistoryRetryMs = 100;

  // `store` may be null: then no backup, revision or audit row is kept (the caller
  // decided to go on without a history) and a request with expectedPhoneDigest ends
  // kHistoryFailed. `document` must outlive the run.
  GuardedExport(ExportPorts ports, history::HistoryStore* store, GuardedExportRequest request,
                ExportDocument& document);
  ~GuardedExport();
  GuardedExport(const GuardedExport&) = delete;
  GuardedExport& operator=(const GuardedExport&) = delete;

  // Called once, when the outcome is no longer kRunning (its rows written or given up);
  // may end the session.
  void SetOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }

  // Starts with the import. The outcome may be final when it returns (the import could
  // not be asked for).
  void Start();

  // SIGINT or SIGTERM while the run goes on. Before the upload request, the run ends at
  // once, nothing more sent (kInterrupted, not uploaded). After it, the first call only
  // notes it: the read-back and the history's rows are finished and the outcome is its
  // own; a second call ends the run at once (kInterrupted, uploaded), its audit row and a
  // revision of what the phone should now hold (not verified) recorded as interrupted.
  // Once interrupted, each write of the history is tried once, never again later. Returns
  // true when the run ended; the caller then closes the link without waiting for the
  // phone.
  bool Interrupt();

  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  void OnTimer(int id) override;

  // kRunning until the finished callback (the history's rows may still be written after
  // the report holds the outcome).
  GuardedOutcome outcome() const {
    return m_finished ? m_report.outcome : GuardedOutcome::kRunning;
  }
  const GuardedExportReport& report() const { return m_report; }
  // The phone's settings as first imported (valid from the plan on).
  const PhoneSettings& phoneSettings() const { return m_before; }
  // Whether an Interrupt() after the upload waits for the read-back to end.
  bool interruptPending() const { return m_interruptPending; }
  // The phone's settings as read back after the upload (valid once kVerified or
  // kReadBackDiffers).
  const PhoneSettings& heldSettings() const { return m_held; }
  // The export that ran (its lastQuestion() says what stopped it); null before.
  const ExportOperation* exportOperation() const { return m_export ? &*m_export : nullptr; }

 private:
  // kRecording: a revision (the backup, what the phone holds) is being written; kEnded:
  // the outcome is final, the audit row is being written or was.
  enum class Step { kIdle, kImporting, kExporting, kReadingBack, kRecording, kEnded };
  class ImportTarget;
  class UploadGate;

  template <typename Deliver>
  void Hook(Deliver deliver);
  void Advance();
  bool StartImport();
  // After the first import: the plan and its guards, the backup and the export request.
  void Evaluate();
  std::optional<std::string> ExportText();
  // The plan of `text` against the phone's settings and its guards; false after Finish
  // when the export must not go on.
  bool Plan(std::string_view text);
  void StartExport();
  // The backup revision, then `then`; Finish (kHistoryFailed) when it cannot be kept. With
  // `retry`, a busy history is tried again from the timer; without, once.
  void KeepBackup(bool retry, const std::function<void()>& then);
  void AfterExport();
  void AfterReadBack();
  // A revision of the phone's settings `settings` with the result `result`, after the
  // upload, then `then`; its failure is one of what was not recorded.
  void RecordRevision(const PhoneSettings& settings, const std::string& result,
                      std::function<void()> then);
  // The outcome is final: the audit row is written, then the finished callback.
  void Finish(GuardedOutcome outcome, std::string problem = {});
  void WriteAudit();
  void EndRun();

  // One write of the history: its result, whether it found the history busy, its value.
  struct WriteOutcome {
    bool ok = false;
    bool busy = false;
    std::string error;
    int64_t value = 0;
  };
  struct PendingWrite {
    std::function<WriteOutcome()> attempt;
    std::function<void(const WriteOutcome&)> then;
    int tries = 0;
    bool retry = true;
  };
  // Tries `attempt` without waiting; while the history is busy, again from the timer (see
  // kHistoryRetryTimer); then calls `then` with the last result.
  void Write(std::function<WriteOutcome()> attempt, std::function<void(const WriteOutcome&)> then,
             bool retry = true);
  void TryWrite();
  // The write of a revision of `settings` with the request's record, this phone's MAC and
  // firmware; its value is the revision's number.
  std::function<WriteOutcome()> AddRevision(const PhoneSettings& settings, std::string operation,
                                            std::string result);
  changes::DigestKey Key() const;

  ExportPorts m_ports;
  history::HistoryStore* m_store;
  GuardedExportRequest m_request;
  ExportDocument& m_document;
  std::unique_ptr<ImportTarget> m_target;
  std::unique_ptr<UploadGate> m_gate;
  std::optional<ImportOperation> m_import;
  std::optional<ExportOperation> m_export;
  Step m_step = Step::kIdle;
  int m_depth = 0;
  PhoneSettings m_before;
  PhoneSettings m_held;
  changes::SecuritySources m_sources;
  std::string m_sent;
  GuardedExportReport m_report;
  bool m_interruptPending = false;
  bool m_hurry = false;     // interrupted: every write is tried once
  bool m_ending = false;    // Finish was called
  bool m_finished = false;  // the finished callback was called
  std::optional<PendingWrite> m_write;
  std::function<void()> m_onFinished;
};

// The outcome's short text for the audit log and the reports ("ok", "0 changes",
// "refused: security", ...).
std::string GuardedResultText(const GuardedExportReport& report);

}  // namespace mivo::operations
