// The file commands of the application: New, Open, Save and Save As of phone preference
// documents.

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <filesystem>

#include "app/app_ports.h"
#include "app/app_texts.h"
#include "app/commands.h"
#include "app/dialog_provider.h"
#include "app/main_frame.h"
#include "app/mivo_app.h"
#include "app/phone_preference.h"
#include "operations/log_history.h"
#include "settings/config_file.h"

namespace mivo::app {
namespace {

constexpr std::size_t kFolderNameLimit = 128;

FileDialogSpec ConfigFileDialog() {
  return {QString::fromUtf8(texts::kConfigExtension.data()),
          QString::fromUtf8(texts::kConfigDefaultName.data()),
          QString::fromUtf8(texts::kConfigFilter.data()), true};
}

// Whether anything (a file, a folder, a FIFO) already has the name; asked without opening
// it, which could wait. A name that cannot be looked up counts as free.
bool NameTaken(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

// Where new documents are named, so that their Save (which asks no name) can write:
// the program folder when it is writable (empty: the current folder), else the user's
// documents folder, or the home folder when there is none (an installed program sits
// in a folder only root may write to).
std::string UntitledFolder(const std::string& programFolder) {
  const QFileInfo program(QString::fromStdString(programFolder.empty() ? "." : programFolder));
  if (program.isDir() && program.isWritable()) return programFolder;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).absolutePath().toStdString() + "/";
}

}  // namespace

std::string CMivoApp::BuildUntitledName() const {
  const std::string_view untitled = texts::kUntitled;
  const std::string folder = UntitledFolder(m_programFolder);
  const bool inFolder = folder.size() + untitled.size() + 6 < kFolderNameLimit;
  for (int n = 1;; ++n) {
    std::string name = (inFolder ? folder : std::string()) + std::string(untitled) + " " +
                       std::to_string(n) + ".txt";
    const bool open = std::any_of(
        m_document.Views().begin(), m_document.Views().end(), [&](const CMivoFormView* view) {
          return view->CommandId() == kCommandPhonePreference && view->Id().path == name;
        });
    if (!open && !NameTaken(name)) return name;
  }
}

void CMivoApp::OnFileNew() {
  if (m_document.IsWindowLimitReached(true) || !m_mainFrame) return;
  const std::string name = BuildUntitledName();
  CMivoFormView* view =
      m_mainFrame->OpenWindow(CMivoObjectID::Window(name), kCommandPhonePreference);
  if (view != nullptr) static_cast<CPhonePreference*>(view)->SetNewFlag(1);
}

void CMivoApp::OnFileOpen() {
  if (m_document.IsWindowLimitReached(true)) return;
  const QString path = m_dialogs.OpenFileName(m_mainFrame.get(), ConfigFileDialog());
  if (path.isEmpty()) return;
  LoadDocumentFile(path.toStdString());
}

void CMivoApp::OpenDocumentFile(const std::string& path) {
  if (m_document.IsWindowLimitReached(true)) return;
  LoadDocumentFile(path);
}

void CMivoApp::LoadDocumentFile(const std::string& givenPath) {
  if (!m_mainFrame) return;
  const std::string path =
      QFileInfo(QString::fromStdString(givenPath)).absoluteFilePath().toStdString();
  if (!CheckFile(path, *m_ports)) return;
  QPointer<CMivoFormView> view =
      m_mainFrame->OpenWindow(CMivoObjectID::Window(path), kCommandPhonePreference);
  if (view == nullptr) return;
  auto* document = static_cast<CPhonePreference*>(view.data());
  PhoneSettings& settings = document->Settings();
  // The load may open the setting error dialog; the window cannot close meanwhile (the
  // dialog is modal), but check before touching it afterwards.
  const bool loaded = Load(settings, LoadMode::kOpen, path, m_buffer, *m_ports);
  if (view == nullptr || !loaded) return;
  settings.CommitAll();
  SyncPhoneBookAndSpeedDial(settings, SyncMode::kCommit, nullptr);
  m_document.UpdateAllViews(UpdateHint::kSettingsReplaced);
  AddLogEntry(operations::kLogFileOpened, path, "", ModelName());
  m_mainFrame->AddRecentFile(QString::fromStdString(path));
  m_ports->MessageBox(texts::kVerifySecurity, kWarningCaption, MessageIcon::kInformation);
}

void CMivoApp::OnFileSave() {
  if (CPhonePreference* document = ActiveDocument()) SaveDocument(*document);
}

void CMivoApp::OnFileSaveAs() {
  if (CPhonePreference* document = ActiveDocument()) SaveDocumentAs(*document);
}

bool CMivoApp::SaveDocument(CPhonePreference& document) {
  const std::string path = document.Id().path;
  if (!HasFreeSpace(path) || !document.ApplyAllPages()) return false;
  if (!WriteDocument(document, path, m_saveMessageFlag != 0)) return false;
  document.SetNewFlag(0);
  return true;
}

bool CMivoApp::SaveDocumentAs(CPhonePreference& document) {
  QPointer<CPhonePreference> guard(&document);
  const QString chosen = m_dialogs.SaveFileName(m_mainFrame.get(), ConfigFileDialog());
  if (chosen.isEmpty() || guard == nullptr) return false;
  const std::string path = chosen.toStdString();
  if (!HasFreeSpace(path) || !document.ApplyAllPages()) return false;
  if (!WriteDocument(document, path, true)) return false;
  CMivoObjectID id = document.Id();
  id.path = path;
  document.SetId(std::move(id));
  document.SetNewFlag(0);
  document.UpdateTitle();
  return true;
}

bool CMivoApp::HasFreeSpace(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = std::filesystem::current_path();
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(folder, error);
  // A folder that cannot be asked is left to the write, which reports its own failure.
  if (error || space.available >= kSettingsBufferSize) return true;
  m_ports->ErrorDialog(texts::kDiskFullCode, "", "");
  return false;
}

bool CMivoApp::WriteDocument(CPhonePreference& document, const std::string& path,
                             bool showMessage) {
  if (!Write(document.Settings(), path, showMessage, *m_ports)) return false;
  document.OnDocumentSaved();
  m_saveMessageFlag = 1;
  if (m_mainFrame) m_mainFrame->AddRecentFile(QString::fromStdString(path));
  return true;
}

}  // namespace mivo::app
