#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "app/changes_window.h"
#include "link/qt/qt_timers.h"
#include "operations/guarded_export.h"

namespace mivo::app {

class AppServices;
class TransferWindow;

// Compare with Phone and the export with its nets, for one phone preference window, over
// the guarded export of mivo/operations: the phone's settings are imported as the
// automatic import does (no message, no log entry, no window of the user's touched) unless
// they are known and the phone has not changed since. Compare shows "Changes on the
// Phone"; the export runs the window's Export unchanged (its questions, save, check,
// "Upload succeeded !") and around it, as the options say, the question before a profile
// is left Open, the backup revision and the read-back. GUI thread only; a run is on the
// program's list of the link's listeners while it runs (its hooks may arrive inside
// dialogs) and driven by its own timers.
class CSafeTransfers {
 public:
  CSafeTransfers(AppServices& app, TransferWindow& view);
  ~CSafeTransfers();

  // The ports of the window's export (their timers are replaced by this object's) and the
  // document it sends. Called once, before the first run.
  void Bind(const operations::ExportPorts& ports, operations::ExportDocument& document);
  bool Bound() const { return m_ports.has_value(); }

  // The Export button with the nets on.
  void RunExport();
  // Compare with Phone: nothing is sent but the import.
  void RunCompare();
  bool Running() const;

  // The window of the last comparison while it is open.
  CChangesWindow* ChangesWindow() const { return m_changesWindow; }
  // The last run (kept until the next one starts); nullptr before.
  const operations::GuardedExport* LastRun() const { return m_run.get(); }

 private:
  void Start(operations::GuardedExportRequest request, bool compare);
  // Before an export sends the defaults of security settings `names` (never entered in the
  // window): Yes exports, No (the default) sends nothing. Modal.
  bool AskOpenSecurity(const std::vector<std::string>& names);
  void OnFinished();
  void ShowComparison();
  void ShowExportResult();

  AppServices& m_app;
  TransferWindow& m_view;
  link::QtTimerPort m_timers;
  std::optional<operations::ExportPorts> m_ports;
  operations::ExportDocument* m_document = nullptr;
  std::unique_ptr<operations::GuardedExport> m_run;
  bool m_compare = false;
  QPointer<CChangesWindow> m_changesWindow;
};

}  // namespace mivo::app
