#include "app/phone_preference.h"

#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "app/dialog_provider.h"
#include "app/mivo_app.h"
#include "app/preference_transfers.h"
#include "app/safe_transfers.h"
#include "editors/page_dialogs.h"
#include "editors/phone_book_page.h"
#include "editors/phone_settings_page.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "editors/speed_dial_page.h"
#include "link/phone_link_status.h"

namespace mivo::app {
namespace {

// The pages' dialogs: the program's message boxes and its dialog provider's file dialogs.
class AppPageDialogs final : public editors::PageDialogs {
 public:
  explicit AppPageDialogs(CMivoApp& app) : m_app(app) {}

  MessagePort& Messages() override { return m_app.Messages(); }
  std::optional<std::string> OpenFileName(QWidget* parent,
                                          const editors::PageFileDialog& dialog) override {
    return Chosen(m_app.Dialogs().OpenFileName(parent, Spec(dialog)));
  }
  std::optional<std::string> SaveFileName(QWidget* parent,
                                          const editors::PageFileDialog& dialog) override {
    return Chosen(m_app.Dialogs().SaveFileName(parent, Spec(dialog)));
  }

 private:
  static FileDialogSpec Spec(const editors::PageFileDialog& dialog) {
    FileDialogSpec spec;
    spec.defaultExtension = QString::fromStdString(dialog.defaultExtension);
    spec.defaultName = QString::fromStdString(dialog.defaultName);
    spec.filter = QString::fromStdString(dialog.filter);
    spec.mustExist = dialog.mustExist;
    return spec;
  }
  static std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  }

  CMivoApp& m_app;
};

}  // namespace

CPhonePreference::CPhonePreference(CMivoApp& app, CMivoObjectID id, QWidget* parent,
                                   bool automaticImport)
    : CMivoFormView(app, std::move(id), kCommandPhonePreference, parent),
      m_settings(std::make_unique<PhoneSettings>()),
      m_dialogs(std::make_unique<AppPageDialogs>(app)),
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
  m_pages->SetCompareEnabled(m_app.LinkState() == int(link::PhoneLinkState::Online));

  m_pages->PhoneSettingsTab().SetApplicationSettings(&app.AppSettings());
  m_pages->RefreshAll();
  m_titleTimer.setInterval(kTitlePeriodMs);
  connect(&m_titleTimer, &QTimer::timeout, this, &CPhonePreference::UpdateTitle);
  m_titleTimer.start();
}

CPhonePreference::~CPhonePreference() = default;

bool CPhonePreference::IsModified() const { return m_pages->HasChanges(); }

QSize CPhonePreference::sizeHint() const {
  return QSize(800, 540).expandedTo(CMivoFormView::sizeHint());
}

QString CPhonePreference::Caption() const {
  const std::string_view pattern = IsModified() ? texts::kTitleModified : texts::kTitleUnmodified;
  QString title = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
  return title.replace("%s", QString::fromStdString(Id().path));
}

void CPhonePreference::UpdateTitle() {
  if (CChildFrame* frame = Frame()) frame->UpdateCaption();
}

bool CPhonePreference::ApplyAllPages() { return m_pages->ApplyAll(); }

void CPhonePreference::OnDocumentSaved() {
  m_pages->OnDocumentSaved();
  UpdateTitle();
}

bool CPhonePreference::CheckNetworkProfilePage() {
  if (m_pages->Page(editors::kTabNetworkProfile).StoreIntoDocument()) return true;
  m_pages->SelectTab(editors::kTabNetworkProfile);
  return false;
}

void CPhonePreference::PullPhoneBookAndSpeedDial(PhoneSettings& settings) {
  m_pages->PhoneBook().Panel().Logic().StoreIntoDocument(settings);
  auto* speedDial = qobject_cast<editors::SpeedDialPage*>(&m_pages->Page(editors::kTabSpeedDial));
  if (speedDial != nullptr) speedDial->StoreInto(settings);
}

void CPhonePreference::OnSettingsReplaced() {
  m_pages->RefreshAll();
  UpdateTitle();
}

void CPhonePreference::OnEditCut() { m_pages->OnEditCut(); }
void CPhonePreference::OnEditCopy() { m_pages->OnEditCopy(); }
void CPhonePreference::OnEditPaste() { m_pages->OnEditPaste(); }

void CPhonePreference::OnImportFinished() { m_pages->OnImportFinished(); }

void CPhonePreference::RunImport() { m_transfers->RunImport(); }
void CPhonePreference::RunExport() { m_transfers->RunExport(); }
void CPhonePreference::RunChangePhone() { m_transfers->RunChangePhone(); }
void CPhonePreference::RunCompare() { m_transfers->RunCompare(); }

void CPhonePreference::OnPhoneReply(const std::string& line) {
  const CPhonePreference* active = m_app.ActiveDocument();
  if (m_automaticImport || active == nullptr || active == this || SafeRunning()) {
    m_transfers->OnPhoneReply(line);
  }
}

void CPhonePreference::OnTftpEvent(int kind) {
  if (m_automaticImport || m_app.ActiveDocument() == this || SafeRunning()) {
    m_transfers->OnTftpEvent(kind);
  }
}

void CPhonePreference::OnLinkStateChanged() {
  m_transfers->OnLinkStateChanged();
  m_pages->SetCompareEnabled(m_app.LinkState() == int(link::PhoneLinkState::Online));
}

// A comparison or export with its nets of this window goes on while another is active.
bool CPhonePreference::SafeRunning() const {
  return m_transfers->Safe() != nullptr && m_transfers->Safe()->Running();
}

}  // namespace mivo::app
