#include "app/phone_preference.h"

#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/commands.h"

namespace mivo::app {

CPhonePreference::CPhonePreference(CMivoApp& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandPhonePreference, parent),
      m_settings(std::make_unique<PhoneSettings>()) {
  setObjectName("PhonePreference");
}

CPhonePreference::~CPhonePreference() = default;

bool CPhonePreference::IsModified() const { return false; }

QString CPhonePreference::Caption() const {
  const std::string_view pattern = IsModified() ? texts::kTitleModified : texts::kTitleUnmodified;
  QString title = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
  return title.replace("%s", QString::fromStdString(Id().path));
}

void CPhonePreference::UpdateTitle() {
  if (CChildFrame* frame = Frame()) frame->UpdateCaption();
}

bool CPhonePreference::ApplyAllPages() { return true; }

bool CPhonePreference::CheckNetworkProfilePage() { return true; }

void CPhonePreference::OnSettingsReplaced() { UpdateTitle(); }

}  // namespace mivo::app
