/*
 * The phone preference window's view owns the working PhoneSettings, the page dialogs and the tab
 * pages that edit those settings, and hands Import, Export, Change Phone and Compare to a
 * CPreferenceTransfers built over this same window. Saving checks free space, commits every page
 * into m_settings, writes the file, then clears the pages' change marks and redraws the title.
 * SettingsToSave runs the same commit but puts the earlier values back afterwards. Phone replies
 * and TFTP events reach the transfers only when this window is active or is the automatic import's
 * hidden one.
 */
#include "app/phone_preference.h"

#include <QPointer>
#include <QVBoxLayout>
#include <filesystem>

#include "app/app_dialogs.h"
#include "app/app_link.h"
#include "app/app_texts.h"
#include "app/app_windows.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "app/dialog_provider.h"
#include "app/mivo_doc.h"
#include "app/preference_transfers.h"
#include "editors/page_dialogs.h"
#include "editors/phone_book_page.h"
#include "editors/phone_settings_page.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "editors/speed_dial_page.h"
#include "link/phone_link_status.h"
#include "settings/config_file.h"
#include "settings/settings_buffer.h"

namespace mivo::app {
namespace {

// The pages' dialogs: the program's message boxes and its dialog provider's file dialogs.
class AppPageDialogs final : public editors::PageDialogs {
 public:
  // Holds a reference only; the constructor passes the view's own Dialogs(), which must outlive
  // the pages.
  explicit AppPageDialogs(AppDialogs& app) : m_app(app) {}

  MessagePort& Messages() override { return m_app.Messages(); }
  std::optional<std::string> OpenFileName(QWidget* parent,
                                          const editors::PageFileDialog& dialog) override {
    return Chosen(m_app.Provider().OpenFileName(parent, Spec(dialog)));
  }
  std::optional<std::string> SaveFileName(QWidget* parent,
                                          const editors::PageFileDialog& dialog) override {
    return Chosen(m_app.Provider().SaveFileName(parent, Spec(dialog)));
  }

 private:
  // Copies the page's std::string fields into the program's dialog spec one by one; mustExist
  // passes unchanged.
  static FileDialogSpec Spec(const editors::PageFileDialog& dialog) {
    FileDialogSpec spec;
    spec.defaultExtension = QString::fromStdString(dialog.defaultExtension);
    spec.defaultName = QString::fromStdString(dialog.defaultName);
    spec.filter = QString::fromStdString(dialog.filter);
    spec.mustExist = dialog.mustExist;
    return spec;
  }
  // An empty path from the provider becomes nullopt, so the page sees it as a cancel.
  static std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }

  AppDialogs& m_app;
};

}  // namespace

// mustExist is true here, and SaveAs below shows its dialog with this same spec.
FileDialogSpec ConfigFileDialog() {
  return {QString::fromUtf8(texts::kConfigExtension.data()),
          QString::fromUtf8(texts::kConfigDefaultName.data()),
          QString::fromUtf8(texts::kConfigFilter.data()), true};
}

// The initializers depend on the header's declaration order: the pages take references to
// *m_settings and *m_dialogs, so both must exist first. m_pages is a Qt child of this view.
CPhonePreference::CPhonePreference(AppServices& app, CMivoObjectID id, QWidget* parent,
                                   bool automaticImport)
    : CMivoFormView(app, std::move(id), kCommandPhonePreference, parent),
      m_settings(std::make_unique<PhoneSettings>()),
      m_dialogs(std::make_unique<AppPageDialogs>(Dialogs())),
      m_pages(new editors::CPreferencePages(*m_settings, *m_dialogs, this)),
      m_transfers(std::make_unique<CPreferenceTransfers>(app, *this, automaticImport)),
      m_automaticImport(automaticImport) {
  setObjectName("PhonePreference");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pages);

  connect(m_pages, &editors::CPreferencePages::closeRequested, this, [this] {
    // The frame asks about saving and is deleted later, never inside this click.
    if (CChildFrame* frame = Frame()) frame->close();
  });
  connect(m_pages, &editors::CPreferencePages::importRequested, this, [this] { RunImport(); });
  connect(m_pages, &editors::CPreferencePages::exportRequested, this, [this] { RunExport(); });
  connect(m_pages, &editors::CPreferencePages::changePhoneRequested, this,
          [this] { RunChangePhone(); });
  connect(m_pages, &editors::CPreferencePages::compareRequested, this, [this] { RunCompare(); });
  // Compare starts enabled only if the link is Online now; OnLinkStateChanged keeps it in step
  // afterwards.
  m_pages->SetCompareEnabled(Link().LinkState() == link::PhoneLinkState::Online);

  // Given before RefreshAll so that the first load of the settings tab already sees the
  // application settings.
  m_pages->PhoneSettingsTab().SetApplicationSettings(&Link().AppSettings());
  m_pages->RefreshAll();
  // The title is rewritten every kTitlePeriodMs, so the modified mark follows page edits within
  // that period without any page signal.
  m_titleTimer.setInterval(kTitlePeriodMs);
  connect(&m_titleTimer, &QTimer::timeout, this, &CPhonePreference::UpdateTitle);
  m_titleTimer.start();
}

CPhonePreference::~CPhonePreference() = default;

// Only the pages' changes count; a never-saved new document (m_newFlag) is added in NeedsSave, not
// here.
bool CPhonePreference::IsModified() const { return m_pages->HasChanges(); }

QSize CPhonePreference::sizeHint() const {
  return QSize(800, 540).expandedTo(CMivoFormView::sizeHint());
}

// Every "%s" in the pattern is replaced by the identity path, so the title shows the file it will
// be saved to.
QString CPhonePreference::Caption() const {
  const std::string_view pattern = IsModified() ? texts::kTitleModified : texts::kTitleUnmodified;
  QString title = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
  return title.replace("%s", QString::fromStdString(Id().path));
}

void CPhonePreference::UpdateTitle() {
  if (CChildFrame* frame = Frame()) frame->UpdateCaption();
}

bool CPhonePreference::ApplyAllPages() { return m_pages->ApplyAll(); }

std::optional<PhoneSettings> CPhonePreference::SettingsToSave() {
  // The pages apply by committing into the document, which would take the edits for saved
  // (no mark, no question before an export or at closing): the document is put back.
  const PhoneSettings edited = *m_settings;
  // Trace: m_settings holds E; the apply commits the pages into it, giving A; A is copied out and
  // E is restored, so the pages still report their changes.
  const bool applied = ApplyAllPages();
  std::optional<PhoneSettings> toSave;
  if (applied) toSave = *m_settings;
  *m_settings = edited;
  // The lists go into the copy only, never into m_settings.
  if (toSave) PullPhoneBookAndSpeedDial(*toSave);
  return toSave;
}

bool CPhonePreference::Save(bool showMessage) {
  const std::string path = Id().path;
  // Free space is checked before anything is applied, so a full disk leaves the document
  // untouched; a refused page stops the save before writing.
  if (!HasFreeSpace(path) || !ApplyAllPages()) return false;
  if (!Write(path, showMessage)) return false;
  m_newFlag = 0;
  return true;
}

bool CPhonePreference::SaveAs() {
  // The file dialog is modal and events may re-enter and delete this window; the QPointer reads
  // null afterwards in that case.
  QPointer<CPhonePreference> guard(this);
  const QString chosen =
      Dialogs().Provider().SaveFileName(Windows().MainWindow(), ConfigFileDialog());
  if (chosen.isEmpty() || guard == nullptr) return false;
  const std::string path = chosen.toStdString();
  if (!HasFreeSpace(path) || !ApplyAllPages()) return false;
  if (!Write(path, true)) return false;
  // The identity changes only after a successful write, so a failed Save As keeps the old path.
  CMivoObjectID id = Id();
  id.path = path;
  SetId(std::move(id));
  m_newFlag = 0;
  UpdateTitle();
  return true;
}

bool CPhonePreference::MaybeSave() {
  std::string_view question;
  // A never-saved new document asks even when no page reports changes.
  if (m_newFlag == 1)
    question = texts::kSaveNewSettings;
  else if (IsModified())
    question = texts::kSaveChanges;
  else
    return true;
  const MessageAnswer answer =
      Dialogs().Messages().Ask(question, "", MessageIcon::kQuestion, MessageButtons::kYesNoCancel);
  if (answer == MessageAnswer::kNo) return true;
  // Cancel, or any answer other than Yes or No, keeps the window open.
  if (answer != MessageAnswer::kYes) return false;
  if (!CheckNetworkProfilePage()) return false;
  // Yes always saves under a name chosen by the user, also for a document that already has a path.
  return SaveAs();
}

bool CPhonePreference::CanClose() { return m_automaticImport || MaybeSave(); }

bool CPhonePreference::HasFreeSpace(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name such as "a.cfg" has an empty parent, so the current folder is measured
  // instead.
  if (folder.empty()) folder = std::filesystem::current_path();
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(folder, error);
  // A folder that cannot be asked is left to the write, which reports its own failure.
  if (error || space.available >= kSettingsBufferSize) return true;
  Dialogs().Ports().ErrorDialog(texts::kDiskFullCode, "", "");
  return false;
}

bool CPhonePreference::Write(const std::string& path, bool showMessage) {
  // On success the pages forget their changes, the title is redrawn and the path joins the recent
  // files.
  if (!mivo::Write(*m_settings, path, showMessage, Dialogs().Ports())) return false;
  OnDocumentSaved();
  Windows().AddRecentFile(path);
  return true;
}

void CPhonePreference::OnDocumentSaved() {
  m_pages->OnDocumentSaved();
  UpdateTitle();
}

bool CPhonePreference::CheckNetworkProfilePage() {
  if (m_pages->Page(pages::PreferenceTab::kNetworkProfile).StoreIntoDocument()) return true;
  // Bringing the tab forward shows the user the page whose input was refused.
  m_pages->SelectTab(pages::PreferenceTab::kNetworkProfile);
  return false;
}

void CPhonePreference::PullPhoneBookAndSpeedDial(PhoneSettings& settings) {
  m_pages->PhoneBook().Panel().Logic().StoreIntoDocument(settings);
  auto* speedDial =
      qobject_cast<editors::SpeedDialPage*>(&m_pages->Page(pages::PreferenceTab::kSpeedDial));
  if (speedDial != nullptr) speedDial->StoreInto(settings);
}

void CPhonePreference::OnSettingsReplaced() {
  m_pages->RefreshAll();
  UpdateTitle();
}

bool CPhonePreference::PhoneBookEmpty() const { return m_pages->PhoneBook().IsEmpty(); }

void CPhonePreference::OnEditCut() { m_pages->OnEditCut(); }
void CPhonePreference::OnEditCopy() { m_pages->OnEditCopy(); }
void CPhonePreference::OnEditPaste() { m_pages->OnEditPaste(); }

void CPhonePreference::OnImportFinished() { m_pages->OnImportFinished(); }

void CPhonePreference::RunImport() { m_transfers->RunImport(); }
void CPhonePreference::RunExport() { m_transfers->RunExport(); }
void CPhonePreference::RunChangePhone() { m_transfers->RunChangePhone(); }
void CPhonePreference::RunCompare() { m_transfers->RunCompare(); }

void CPhonePreference::OnPhoneReply(const PhoneReply& reply) {
  const CPhonePreference* active = Windows().ActiveDocument();
  // With no active document every preference window passes the reply on; TFTP events below have no
  // such case.
  if (m_automaticImport || active == nullptr || active == this) m_transfers->OnPhoneReply(reply);
}

void CPhonePreference::OnTftpEvent(TransferKind kind) {
  if (m_automaticImport || Windows().ActiveDocument() == this) m_transfers->OnTftpEvent(kind);
}

void CPhonePreference::OnLinkStateChanged(link::PhoneLinkState state) {
  m_transfers->OnLinkStateChanged(state);
  m_pages->SetCompareEnabled(state == link::PhoneLinkState::Online);
}

}  // namespace mivo::app
