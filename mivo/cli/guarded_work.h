#pragma once

#include <optional>

#include "cli/batch_session.h"
#include "cli/phone_secrets.h"
#include "operations/guarded_export.h"

namespace mivo::cli {

// plan, export, apply and rollback: a GuardedExport of `document` run while logged in,
// its hooks forwarded. The work ends the visit when the guarded export has finished.
class GuardedWork final : public BatchWork {
 public:
  // `secrets`, when given, adds its lines for the phone connected to the document (and
  // to the security settings given) before the run starts; it must outlive the work.
  GuardedWork(history::HistoryStore* store, operations::GuardedExportRequest request,
              operations::ExportDocument& document, const PhoneSecrets* secrets = nullptr)
      : m_store(store), m_request(std::move(request)), m_document(document), m_secrets(secrets) {}

  void Start(BatchContext& context) override;
  // Before the upload the run ends, nothing sent; after it, the read-back is finished first
  // (false) unless this is the second signal (GuardedExport::Interrupt).
  bool Interrupt() override;
  void OnPhoneReply(const PhoneReply& line) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  void OnTimer(int id) override;
  void OnPosted(int, int) override {}

  // The run, once the work started; null when the phone was never reached.
  const operations::GuardedExport* run() const { return m_run ? &*m_run : nullptr; }
  // The exit status of the finished run (see GuardedExitStatus).
  int status() const { return m_status; }

 private:
  history::HistoryStore* m_store;
  operations::GuardedExportRequest m_request;
  operations::ExportDocument& m_document;
  const PhoneSecrets* m_secrets;
  BatchContext* m_context = nullptr;
  std::optional<operations::GuardedExport> m_run;
  int m_status = 0;
};

// The exit status of a finished guarded export: 0 done (also "0 changes" and a plan), 10
// the read-back differs, 11 drift, 12 security settings nobody gave, 9 the backup revision
// could not be kept, 7 the phone reported a failure (also an upload whose rejected lines no
// phone takes), 4 link lost (and interrupted: the session gives the signal's status), and
// for an export that stopped before its request the status of what stopped it
// (StoppedStatus); 14 in place of 0 and 10 when the phone was changed but the history did
// not keep it.
int GuardedExitStatus(const operations::GuardedExportReport& report, BatchUi& ui);

}  // namespace mivo::cli
