#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tftp_bindings.h"
#include "link/qt/qt_timers.h"
#include "operations/change_phone.h"
#include "operations/export_operation.h"
#include "operations/import_operation.h"

namespace mivo::app {

class AppServices;
class CProgressPaneBar;
class CSafeTransfers;
class TransferWindow;

// The Export, Import and Change Phone buttons of one phone preference window, over the
// operations of mivo/operations. The operations are made at the first use (the link
// session exists only after the start-up sequence) and kept with the window, so a reply
// that arrives while a dialog of theirs is open finds them alive. With `automatic`, the
// window is the hidden one of the import after a login. GUI thread only; every call may
// open modal dialogs, so events can re-enter.
class CPreferenceTransfers final : private operations::ExportDocument,
                                   private operations::ImportDocument,
                                   private operations::UnknownSettingsPort,
                                   private operations::MainWindowCommands {
 public:
  CPreferenceTransfers(AppServices& app, TransferWindow& view, bool automatic);
  ~CPreferenceTransfers() override;

  // The buttons; each does nothing before the link session exists.
  void RunExport();
  void RunImport();
  void RunChangePhone();
  // Compare with Phone; the export with its nets runs there too.
  void RunCompare();
  CSafeTransfers* Safe() const { return m_safe.get(); }
  // The import after a login (the window is the hidden one); true when its request went
  // out. Once it is over, `ended` is called (the automatic import then ends).
  bool RunAutomaticImport(std::function<void()> ended);

  // Hooks of the window: replies, TFTP transfer kinds, link state changes.
  void OnPhoneReply(const PhoneReply& reply);
  void OnTftpEvent(TransferKind kind);
  void OnLinkStateChanged(link::PhoneLinkState state);

  // The operations; nullptr before their first use.
  // The export that ran last (the one of Export with its nets when that ran last).
  const operations::ExportOperation* Export() const;
  const operations::ImportOperation* Import() const { return m_import ? &*m_import : nullptr; }
  // An export or import waits for the phone.
  bool Running() const;

 private:
  bool MakeOperations();
  // After each hook: a user's import that ended without success is an audit row.
  void NoteImportEnd();

  // ExportDocument and ImportDocument
  std::string Path() const override;
  PhoneSettings& Settings() override;
  bool PhoneBookEmpty() const override;
  bool NeedsSave() const override;
  bool Save() override;
  void RefreshPages() override;
  void ResetPhoneLockPage() override;
  void ReloadPhoneBook() override;
  void CloseHiddenWindow() override;
  void TookPhoneSettings() override;
  std::vector<std::string> UnconfirmedPhonePaths() const override { return m_phonePaths; }
  void ConfirmPhonePaths() override { m_phonePaths.clear(); }
  // UnknownSettingsPort
  void ShowUnknownSettings(std::string_view text) override;
  // MainWindowCommands
  void IssueLoginCommand() override;

  AppServices& m_app;
  TransferWindow& m_view;
  bool m_automatic;
  AppTftpProgress m_tftp;
  AppFileOffers m_offers;
  link::QtTimerPort m_exportTimers;
  link::QtTimerPort m_importTimers;
  std::unique_ptr<CProgressPaneBar> m_bar;
  std::optional<operations::ExportOperation> m_export;
  std::optional<operations::ImportOperation> m_import;
  std::optional<operations::ChangePhone> m_changePhone;
  std::unique_ptr<CSafeTransfers> m_safe;
  bool m_lastExportSafe = false;
  // The user's import was started and its end not yet seen.
  bool m_importPending = false;
  // Called when the automatic import in this hidden window is over.
  std::function<void()> m_automaticEnded;
  // The file paths the last import took from the phone, until the user confirms them.
  std::vector<std::string> m_phonePaths;
};

}  // namespace mivo::app
