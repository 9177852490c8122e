/*
 * Binds eight line edits (keys 2 to 9) and an import button to a SpeedDialPageLogic. Typed text
 * goes to the logic, which accepts it or makes the field revert. A field's focus reaches the logic
 * as the selected key after a short timer. The button opens a picker over the current phone book,
 * and the logic takes the chosen number for the selected key. After the logic changes, Sync copies
 * its texts back into the edits without re-entering OnFieldChanged.
 */
#include "editors/speed_dial_panel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "editors/speed_dial_picker.h"
#include "pages/editor_texts.h"
#include "pages/speed_dial_texts.h"
#include "ui_speed_dial_panel.h"

namespace mivo::editors {
namespace {

// Key 2 maps to slot 0 and key 9 to slot 7, matching the order of m_fields and m_labels.
size_t Index(int key) { return static_cast<size_t>(key - pages::kFirstSpeedDialKey); }

}  // namespace

SpeedDialPanel::SpeedDialPanel(pages::SpeedDialPageKind kind, PhoneSettings& settings,
                               PageDialogs& dialogs, PhoneBookSource phoneBook, QWidget* parent)
    : QWidget(parent),
      m_logic(kind),
      m_settings(settings),
      m_dialogs(dialogs),
      m_phoneBook(std::move(phoneBook)),
      m_ui(std::make_unique<Ui::SpeedDialPanel>()) {
  m_ui->setupUi(this);
  m_fields = {m_ui->key2Edit, m_ui->key3Edit, m_ui->key4Edit, m_ui->key5Edit,
              m_ui->key6Edit, m_ui->key7Edit, m_ui->key8Edit, m_ui->key9Edit};
  m_labels = {m_ui->key2Label, m_ui->key3Label, m_ui->key4Label, m_ui->key5Label,
              m_ui->key6Label, m_ui->key7Label, m_ui->key8Label, m_ui->key9Label};
  const bool wizard = kind == pages::SpeedDialPageKind::kWizard;
  for (int key = pages::kFirstSpeedDialKey; key <= pages::kLastSpeedDialKey; ++key) {
    CFilterEdit* edit = m_fields[Index(key)];
    // Each field gets the filter for its page kind and key; the event filter lets eventFilter see
    // its focus-in.
    edit->SetFilter(pages::SpeedDialFieldSettings(kind, key).filter);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this,
            [this, key](const QString& text) { OnFieldChanged(key, text); });
    if (wizard) {
      m_labels[Index(key)]->setText(
          FromView(pages::texts::Format(pages::texts::kWizardSpeedDialLabel, key)));
    }
  }
  QPushButton& button = *m_ui->importButton;
  button.setToolTip(FromView(wizard ? pages::texts::kWizardSpeedDialImportTip
                                    : pages::texts::kSpeedDialImportTip));
  // Wide enough for every caption, so the button keeps its size when the key changes.
  const QString widest = FromView(pages::SpeedDialImportCaption(pages::kLastSpeedDialKey));
  button.setMinimumWidth(button.fontMetrics().horizontalAdvance(widest) + 40);
  // Names the logic's selected key before any field has had the focus.
  ShowCaption();
  connect(&button, &QPushButton::clicked, this, &SpeedDialPanel::Import);

  // Single shot and restarted on each focus-in, so quick moves across several fields select only
  // the last one.
  m_selectTimer.setSingleShot(true);
  m_selectTimer.setInterval(kSelectDelayMs);
  connect(&m_selectTimer, &QTimer::timeout, this, &SpeedDialPanel::OnSelectTimer);
}

SpeedDialPanel::~SpeedDialPanel() = default;

CFilterEdit& SpeedDialPanel::Field(int key) const { return *m_fields[Index(key)]; }

QLabel& SpeedDialPanel::Label(int key) const { return *m_labels[Index(key)]; }

QPushButton& SpeedDialPanel::ImportButton() const { return *m_ui->importButton; }

void SpeedDialPanel::Sync() {
  for (int key = pages::kFirstSpeedDialKey; key <= pages::kLastSpeedDialKey; ++key) {
    CFilterEdit& edit = Field(key);
    const QString text = FromLatin1Text(m_logic.FieldText(key));
    // Unchanged fields are left alone, so their cursor and selection stay. Changed ones are set
    // with signals blocked, so text the logic already holds does not come back through
    // OnFieldChanged and its checks.
    if (edit.text() == text) continue;
    const QSignalBlocker blocker(&edit);
    edit.SetText(text);
  }
}

bool SpeedDialPanel::eventFilter(QObject* watched, QEvent* event) {
  // Focus-in on a field records its key and restarts the timer; the event still reaches the field,
  // because the base class's answer is returned.
  if (event->type() == QEvent::FocusIn) {
    for (int key = pages::kFirstSpeedDialKey; key <= pages::kLastSpeedDialKey; ++key) {
      if (watched != m_fields[Index(key)]) continue;
      m_focusedKey = key;
      m_selectTimer.start();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SpeedDialPanel::OnSelectTimer() {
  m_logic.SelectKey(m_focusedKey);
  ShowCaption();
}

void SpeedDialPanel::ShowCaption() {
  m_ui->importButton->setText(FromView(pages::SpeedDialImportCaption(m_logic.SelectedKey())));
}

void SpeedDialPanel::OnFieldChanged(int key, const QString& text) {
  CFilterEdit& edit = Field(key);
  // Whether the change came from the focused field goes to the logic along with the settings and
  // message port, and the logic decides whether to accept it.
  const bool focused = FocusedField() == &edit;
  if (m_logic.OnFieldChanged(key, text.toStdU32String(), focused, m_settings,
                             m_dialogs.Messages())) {
    return;
  }
  // Refused: the message has been shown; the field goes back to its last accepted text.
  const QSignalBlocker blocker(&edit);
  edit.SetText(FromLatin1Text(m_logic.FieldText(key)));
}

void SpeedDialPanel::Import() {
  // Stops when the logic refuses, given whether the phone book is empty at this moment.
  if (!m_logic.CanImport(m_phoneBook().IsEmpty(), m_dialogs.Messages())) return;
  ClosePicker();
  const PickerForm form =
      m_logic.Kind() == pages::SpeedDialPageKind::kWizard ? PickerForm::kWizard : PickerForm::kTab;
  // m_phoneBook() is called at this click, so the picker copies the table as it stands now.
  m_picker = new SpeedDialPicker(m_phoneBook(), form, m_dialogs.Messages(), this);
  connect(m_picker, &SpeedDialPicker::chosen, this,
          [this](int, int, const std::string& number) { OnNumberChosen(number); });
  m_picker->Present();
}

void SpeedDialPanel::ClosePicker() {
  if (m_picker == nullptr) return;
  // The window deletes itself once closed; it may be inside a call of its own.
  m_picker->close();
  // m_picker is a QPointer, so it also turns null by itself when the picker deletes itself after a
  // choice.
  m_picker = nullptr;
}

void SpeedDialPanel::OnNumberChosen(const std::string& number) {
  m_logic.TakeNumber(number, m_settings, m_dialogs.Messages());
  // Shows the taken number, since the logic changes no edit itself.
  Sync();
}

void SpeedDialPanel::EditCommand(pages::EditCommand command) {
  RunEditCommand(command, FocusedField());
}

CFilterEdit* SpeedDialPanel::FocusedField() const { return FocusedFieldOf(*this, m_fields); }

}  // namespace mivo::editors
