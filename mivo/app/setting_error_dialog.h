#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/config_line.h"
#include "settings/settings_ui.h"

namespace Ui {
class CSettingErrorDialog;
}

namespace mivo {
class PhoneSettings;
}

namespace mivo::app {

class DialogProvider;

// The "Unknown Setting" dialog for one bad line of a configuration file being checked:
// the error and the failing line, read-only, and "Update Setting" with a parameter and a
// value the user may type or spin through. The parameter spin walks the rows of the
// document's settings (never the security settings); the value field is prefilled by the
// kind of the parameter typed or spun to. Apply refuses a line that is too long or would
// not fit the settings buffer and stays open; Skip (unknown parameters only), Delete and
// Close end it with their result. Warnings and Help go through `dialogs`.
class CSettingErrorDialog : public QDialog {
  Q_OBJECT

 public:
  // `schema` and `dialogs` must outlive the dialog. `restSize`: bytes of the settings text
  // outside the failing line.
  CSettingErrorDialog(const PhoneSettings& schema, const ParsedSettingLine& line, size_t restSize,
                      DialogProvider& dialogs, QWidget* parent = nullptr);
  ~CSettingErrorDialog() override;

  // What the dialog ended with; Close until it ended otherwise.
  const SettingDialogAnswer& Answer() const { return m_answer; }

  // The buttons, as a click on them does.
  void Apply();
  void Skip();
  void Delete();
  void Help();
  // Close, Esc and the close box.
  void reject() override;

 private:
  void Finish(SettingDialogResult result);
  void OnNameChanged(const QString& name);
  std::optional<QString> StepName(int steps) const;
  std::optional<QString> StepValue(const QString& text, int steps) const;

  const PhoneSettings& m_schema;
  ParsedSettingLine m_line;
  size_t m_restSize;
  DialogProvider& m_dialogs;
  std::unique_ptr<Ui::CSettingErrorDialog> m_ui;
  SettingDialogAnswer m_answer;
  int m_row = 0;  // the parameter spin's row
  // What the value spin steps through for the parameter now typed.
  std::vector<QString> m_options;
  bool m_hasRange = false;
  int m_minimum = 0;
  int m_maximum = 0;
};

}  // namespace mivo::app
