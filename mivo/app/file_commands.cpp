// The file commands of the application: New and Open of phone preference documents (each
// window saves its own).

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

// Whether anything (a file, a folder, a FIFO) already has the name; asked without opening
// it, which could wait. A name that cannot be looked up counts as free.
bool NameTaken(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

// The user's documents folder, or the home folder when there is none; with its '/'.
std::string DocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).absolutePath().toStdString() + "/";
}

// Where new documents are named, so that their Save (which asks no name) can write:
// the program folder when it is writable (empty: the current folder), else the user's
// documents folder (an installed program sits in a folder only root may write to).
std::string UntitledFolder(const std::string& programFolder) {
  const QFileInfo program(QString::fromStdString(programFolder.empty() ? "." : programFolder));
  if (program.isDir() && program.isWritable()) return programFolder;
  return DocumentsFolder();
}

}  // namespace

std::string CMivoApp::BuildUntitledName() const {
  const std::string_view untitled = texts::kUntitled;
  const std::string folder = UntitledFolder(m_programFolder);
  const bool inFolder = folder.size() + untitled.size() + 6 < kFolderNameLimit;
  const std::vector<CMivoFormView*> views = m_document.Views();
  for (int n = 1;; ++n) {
    std::string name = (inFolder ? folder : std::string()) + std::string(untitled) + " " +
                       std::to_string(n) + ".txt";
    const bool open = std::any_of(views.begin(), views.end(), [&](const CMivoFormView* view) {
      return view->CommandId() == kCommandPhonePreference && view->Id().path == name;
    });
    if (!open && !NameTaken(name)) return name;
  }
}

std::string CMivoApp::DocumentName(std::string_view stem) const {
  const std::string folder = DocumentsFolder();
  const std::vector<CMivoFormView*> views = m_document.Views();
  for (int n = 1;; ++n) {
    std::string name = folder + std::string(stem);
    if (n > 1) name += " (" + std::to_string(n) + ")";
    name += ".txt";
    const bool open = std::any_of(views.begin(), views.end(), [&](const CMivoFormView* view) {
      return view->CommandId() == kCommandPhonePreference && view->Id().path == name;
    });
    if (!open && !NameTaken(name)) return name;
  }
}

void CMivoApp::OnFileNew() { NewDocument(BuildUntitledName()); }

CPhonePreference* CMivoApp::NewDocument(const std::string& path) {
  if (m_document.IsWindowLimitReached(true) || !m_mainFrame) return nullptr;
  CMivoFormView* view =
      m_mainFrame->OpenWindow(CMivoObjectID::Window(path), kCommandPhonePreference);
  if (view == nullptr) return nullptr;
  auto* document = static_cast<CPhonePreference*>(view);
  document->SetNewFlag(1);
  return document;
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
  AddLogEntry(LogType::kFileOpened, path, "", ModelName());
  AddRecentFile(path);
  m_ports->MessageBox(texts::kVerifySecurity, kWarningCaption, MessageIcon::kInformation);
}

}  // namespace mivo::app
