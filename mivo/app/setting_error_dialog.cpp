/*
 * Shows the dialog for one rejected configuration line and records the user's answer. The
 * constructor fills the read-only fields from the parsed line, puts the parameter spin on a start
 * row, and prefills the value through OnNameChanged. Both spins delegate stepping to StepName and
 * StepValue, which read the row, options and range that OnNameChanged last stored. Apply, Skip and
 * Delete end through Finish, which stores the result in m_answer and passes it to done(); reject
 * resets the answer.
 */
#include "app/setting_error_dialog.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "app/dialog_provider.h"
#include "link/error_texts.h"
#include "settings/phone_settings.h"
#include "settings/setting_error_dialog.h"
#include "ui_setting_error_dialog.h"

namespace mivo::app {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CSettingErrorDialog::CSettingErrorDialog(const PhoneSettings& schema, const ParsedSettingLine& line,
                                         size_t restSize, DialogProvider& dialogs, QWidget* parent)
    : QDialog(parent),
      m_schema(schema),
      m_line(line),
      m_restSize(restSize),
      m_dialogs(dialogs),
      m_ui(std::make_unique<Ui::CSettingErrorDialog>()) {
  m_ui->setupUi(this);
  // With a fixed size constraint the dialog always takes its layout's size, and the user cannot
  // resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  m_ui->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  m_ui->code->setText(FromView(SettingErrorCodeText(line.code)));
  m_ui->description->setText(FromView(link::ErrorText(line.code)));
  // Cursor position 0 keeps the start of a long text in view, not its end.
  m_ui->description->setCursorPosition(0);
  m_ui->failedName->setText(QString::fromStdString(line.name));
  m_ui->failedName->setCursorPosition(0);
  m_ui->failedValue->setText(QString::fromStdString(line.value));
  m_ui->failedValue->setCursorPosition(0);
  // Skip() checks this flag again, so a direct call obeys it too.
  m_ui->skipButton->setEnabled(SettingDialogSkipEnabled(line.code));

  // The name stepper ignores the field's text and steps from m_row.
  m_ui->name->SetStepper([this](const QString&, int steps) { return StepName(steps); });
  m_ui->value->SetStepper(
      [this](const QString& text, int steps) { return StepValue(text, steps); });
  connect(m_ui->name, &CTextSpinBox::textChanged, this, &CSettingErrorDialog::OnNameChanged);
  m_row = SettingDialogStartRow(schema, line);
  m_ui->name->SetText(FromView(schema.Parameter(m_row).Name()));
  // This is called directly so the value is prefilled whether or not SetText emits textChanged.
  OnNameChanged(m_ui->name->text());

  connect(m_ui->applyButton, &QPushButton::clicked, this, &CSettingErrorDialog::Apply);
  connect(m_ui->skipButton, &QPushButton::clicked, this, &CSettingErrorDialog::Skip);
  connect(m_ui->deleteButton, &QPushButton::clicked, this, &CSettingErrorDialog::Delete);
  connect(m_ui->closeButton, &QPushButton::clicked, this, &CSettingErrorDialog::reject);
  connect(m_ui->helpButton, &QPushButton::clicked, this, &CSettingErrorDialog::Help);
  m_ui->name->setFocus();
}

CSettingErrorDialog::~CSettingErrorDialog() = default;

void CSettingErrorDialog::Apply() {
  std::string corrected;
  std::string warning;
  // On failure the warning is shown, the dialog stays open, and m_answer keeps its earlier value.
  if (!SettingDialogApply(m_ui->name->text().toStdString(), m_ui->value->text().toStdString(),
                          m_restSize, corrected, warning)) {
    m_dialogs.Message(this, FromView(warning), QStringLiteral("Warning"), MessageIcon::kWarning,
                      MessageButtons::kOk);
    return;
  }
  m_answer.correctedLine = std::move(corrected);
  Finish(SettingDialogResult::kApply);
}

void CSettingErrorDialog::Skip() {
  if (m_ui->skipButton->isEnabled()) Finish(SettingDialogResult::kSkip);
}

void CSettingErrorDialog::Delete() { Finish(SettingDialogResult::kDelete); }

void CSettingErrorDialog::reject() {
  // The default answer is Close, which is what Answer() reports for a dialog ended here.
  m_answer = {};
  QDialog::reject();
}

void CSettingErrorDialog::Finish(SettingDialogResult result) {
  m_answer.result = result;
  // Skip and Delete carry no corrected line.
  if (result != SettingDialogResult::kApply) m_answer.correctedLine.clear();
  // The result becomes exec()'s return value.
  done(static_cast<int>(result));
}

void CSettingErrorDialog::Help() {
  const QString text =
      QStringLiteral(
          "%1: %2\n\n"
          "The line \"%3=%4\" of the configuration file was not accepted.\n\n"
          "Apply: replace the line by the parameter and value under \"Update Setting\"; the "
          "new line is checked again.\n"
          "Skip: keep the line as it is (unknown parameters only).\n"
          "Delete: remove the line from the file.\n"
          "Close: stop checking; the file is not changed.")
          .arg(m_ui->code->text(), m_ui->description->text(), m_ui->failedName->text(),
               m_ui->failedValue->text());
  m_dialogs.Message(this, text, QStringLiteral("Help"), MessageIcon::kInformation,
                    MessageButtons::kOk);
}

void CSettingErrorDialog::OnNameChanged(const QString& name) {
  // The spin goes on from the row whose name the field shows, spun to or typed.
  const int row = m_schema.FindParameter(name.toStdString());
  // Only a known, non-security parameter whose name matches case-insensitively moves the row;
  // anything else leaves the spin where it was.
  if (row >= 0 && !PhoneSettings::IsSecuritySetting(m_schema.Parameter(row).Name()) &&
      name.compare(FromView(m_schema.Parameter(row).Name()), Qt::CaseInsensitive) == 0) {
    m_row = row;
  }
  // The value is prefilled from whatever name was typed, even one that did not move the row.
  const SettingValuePrefill prefill = SettingDialogPrefill(m_schema, name.toStdString());
  m_options.clear();
  for (const std::string& option : prefill.options) {
    m_options.push_back(QString::fromStdString(option));
  }
  m_hasRange = prefill.hasRange;
  m_minimum = prefill.minimum;
  m_maximum = prefill.maximum;
  m_ui->value->SetText(QString::fromStdString(prefill.value));
}

std::optional<QString> CSettingErrorDialog::StepName(int steps) const {
  const int row = SettingDialogStepRow(m_schema, m_row, steps);
  // When a step stays on the same row, for example at either end, nullopt leaves the field
  // unchanged.
  if (row == m_row) return std::nullopt;
  return FromView(m_schema.Parameter(row).Name());
}

std::optional<QString> CSettingErrorDialog::StepValue(const QString& text, int steps) const {
  if (!m_options.empty()) {
    const auto found = std::find_if(m_options.begin(), m_options.end(), [&](const QString& o) {
      return o.compare(text, Qt::CaseInsensitive) == 0;
    });
    // With options {A,B,C}: text "b" and +1 gives C; +5 from C clamps to C; an unlisted text
    // ignores steps and gives A.
    const int at = found == m_options.end() ? 0 : static_cast<int>(found - m_options.begin());
    const int next = std::clamp(at + (found == m_options.end() ? 0 : steps), 0,
                                static_cast<int>(m_options.size()) - 1);
    return m_options[static_cast<size_t>(next)];
  }
  if (m_hasRange) {
    bool number = false;
    const long long current = text.toLongLong(&number);
    // A non-numeric text starts at the minimum; with range 1..10, "9" and +3 gives 12, which is
    // clamped to 10.
    const long long next = number ? current + steps : m_minimum;
    return QString::number(std::clamp<long long>(next, m_minimum, m_maximum));
  }
  // A parameter with neither options nor a range has no value steps.
  return std::nullopt;
}

}  // namespace mivo::app
