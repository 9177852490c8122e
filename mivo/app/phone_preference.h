#pragma once

#include <QTimer>
#include <memory>
#include <optional>

#include "app/mivo_form_view.h"
#include "app/transfer_window.h"
#include "settings/phone_settings.h"

namespace mivo::editors {
class CPreferencePages;
class PageDialogs;
}  // namespace mivo::editors

namespace mivo::app {

struct FileDialogSpec;
// The Open and Save As dialogs of configuration files.
FileDialogSpec ConfigFileDialog();

// The phone preference window's view: one document of phone settings backed by one
// configuration file (the identity path), which the window saves and asks about itself. Its six tab
// pages (editors::CPreferencePages) edit the working values; each page reports changes not yet
// applied or saved and stores its values when asked. A timer (17) rewrites the title with the
// modified mark every second. GUI thread only.
class CPreferenceTransfers;

class CPhonePreference : public CMivoFormView, public TransferWindow {
  Q_OBJECT

 public:
  static constexpr int kTitleTimer = 17;
  static constexpr int kTitlePeriodMs = 1000;

  // With automaticImport, the hidden window of the import after a login.
  CPhonePreference(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr,
                   bool automaticImport = false);
  ~CPhonePreference() override;

  PhoneSettings& Settings() override { return *m_settings; }
  editors::CPreferencePages& Pages() const { return *m_pages; }
  // The message boxes and file dialogs of the pages (and of the wizard on this window).
  editors::PageDialogs& PageDialogs() const { return *m_dialogs; }

  // 1 while the document was made by New (or by the wizard) and never saved.
  int NewFlag() const { return m_newFlag; }
  void SetNewFlag(int flag) { m_newFlag = flag; }

  // Modified when some page reports changes not yet applied or saved.
  bool IsModified() const;

  // TransferWindow (with Settings, Save, SettingsToSave, OnSettingsReplaced,
  // OnImportFinished and RunExport below).
  QWidget& Widget() override { return *this; }
  std::string Path() const override { return Id().path; }
  bool PhoneBookEmpty() const override;
  bool NeedsSave() const override { return IsModified() || m_newFlag != 0; }

  // "Phone Profile - %s *" when modified, else "Phone Profile - %s  ".
  QString Caption() const override;
  // At least 800 x 540, and as large as the widest tab needs.
  QSize sizeHint() const override;
  // Rewrites the frame title from the modified state.
  void UpdateTitle();
  const QTimer& TitleTimer() const { return m_titleTimer; }

  // Save: applies every page and writes the file under its path (error 200 first when
  // fewer than 30720 bytes are free in its folder). showMessage tells the user it was
  // saved ("quiet" for an export, which says what it does next). True when written.
  bool Save(bool showMessage) override;
  // Save As: the same under a name the user chooses, which the window takes. False when
  // the dialog was cancelled or the window closed meanwhile.
  bool SaveAs();
  // The save prompt of a new or modified window (Yes, No, Cancel): Yes checks the network
  // profile page and saves under a chosen name. True when the window may close.
  bool MaybeSave();
  // Closing asks MaybeSave, except for the automatic import's hidden window (a frame opened
  // hidden for it does not ask at all).
  bool CanClose() override;
  // The automatic import's hidden window is none of the user's.
  bool IsUserWindow() const override { return !m_automaticImport; }

  // After the document was written to its file: no page reports changes any more.
  void OnDocumentSaved();

  // Applies every page in order; false when a page refused its input (that page is
  // brought forward and has said why).
  bool ApplyAllPages();
  // The settings as Save would write them now (the pages applied, the phone book and speed
  // dial pulled), while the window keeps its edits unsaved and marked: nothing is committed.
  // nullopt when a page refused its input (its tab is brought forward).
  std::optional<PhoneSettings> SettingsToSave() override;

  // Checks and applies the network profile page (with its cross-field checks); false when
  // it refused (its tab is brought forward).
  bool CheckNetworkProfilePage();

  // Lets the pages store their lists (phone book, speed dial) into the working values of
  // settings.
  void PullPhoneBookAndSpeedDial(PhoneSettings& settings);

  // Called after the settings were replaced or saved: the pages reload from the set.
  void OnSettingsReplaced() override;

  // The Edit menu goes to the current tab's page.
  void OnEditCut() override;
  void OnEditCopy() override;
  void OnEditPaste() override;

  // The Import, Export and Change Phone buttons (and the wizard's Import and Export) end
  // here and run the operations with this window's document.
  virtual void RunImport();
  void RunExport() override;
  virtual void RunChangePhone();
  // Compare with Phone: the button beside Export and the Connection menu's command.
  void RunCompare();
  // Called by the import when settings from the phone have replaced the working values:
  // the pages that keep their own state start over from them.
  void OnImportFinished() override;
  CPreferenceTransfers& Transfers() const { return *m_transfers; }

  // Replies go to the active preference window, or to every one when none is active;
  // TFTP events to the active one. The hidden window of the automatic import takes both
  // while it runs. (A comparison or export with its nets hears the link itself, whichever
  // window is active.)
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind kind) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;

 private:
  // false after error 200 when fewer than 30720 bytes are free in the path's folder.
  bool HasFreeSpace(const std::string& path);
  bool Write(const std::string& path, bool showMessage);

  std::unique_ptr<PhoneSettings> m_settings;
  std::unique_ptr<editors::PageDialogs> m_dialogs;
  editors::CPreferencePages* m_pages;
  std::unique_ptr<CPreferenceTransfers> m_transfers;
  QTimer m_titleTimer;
  int m_newFlag = 0;
  bool m_automaticImport;
};

}  // namespace mivo::app
