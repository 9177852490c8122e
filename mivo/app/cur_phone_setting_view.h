#pragma once

#include <memory>

#include "app/mivo_form_view.h"
#include "operations/current_settings.h"

namespace Ui {
class CCurPhoneSettingView;
}

namespace mivo::app {

// The "Current Phone Settings" window: what the connected phone reports about itself,
// read-only. Its content changes only through Refresh. GUI thread only.
class CCurPhoneSettingView : public CMivoFormView {
  Q_OBJECT

 public:
  CCurPhoneSettingView(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr);
  ~CCurPhoneSettingView() override;

  QString Caption() const override;
  // Closing it only minimises it.
  bool CanClose() override;
  QSize sizeHint() const override;

  // The first refresh of the window.
  void OnInitialUpdate() override;

  // Fills the fields from the phone link status and, when Online, from the settings
  // buffer (which it cuts at the phone's status lines); clears them off-line. The first
  // call of the window shows only the version and the model. May open a message box
  // (an empty buffer while Online), so events can re-enter.
  void Refresh();

  const operations::CurrentSettings& Fields() const { return m_fields; }

 private:
  void Show();

  std::unique_ptr<Ui::CCurPhoneSettingView> m_ui;
  operations::CurrentSettings m_fields;
  bool m_refreshed = false;
};

}  // namespace mivo::app
