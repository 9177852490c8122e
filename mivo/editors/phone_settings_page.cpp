/*
 * Builds the phone settings tab: five filtered text fields, four lists, the back light radio pair,
 * the VDP box, and the ring tone list with its ring list file. Field edits, list and radio choices
 * and the VDP toggle go to the logic as they happen. RefreshFromDocument writes the logic's texts
 * and the settings' working numbers back into the widgets with their signals blocked. The ring
 * list path is shown as UTF-8 text; every other field is shown as Latin-1.
 */
#include "editors/phone_settings_page.h"

#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "pages/phone_book_page_logic.h"
#include "pages/phone_options_rows.h"
#include "pages/phone_settings_texts.h"
#include "settings/phone_settings.h"
#include "ui_phone_settings_page.h"

namespace mivo::editors {
namespace {

// Only the ring list path holds a file path, so its text goes through UTF-8 rather than Latin-1.
bool IsPathField(pages::PhoneSettingsField field) {
  return field == pages::PhoneSettingsField::kRingListPath;
}

// An index outside the list shows no selection. For example, 4 in a three-item list, or -1,
// becomes -1.
void ShowIndex(QComboBox& list, int index) {
  // Blocked so showing a value does not send it back to SetChoice.
  const QSignalBlocker blocker(list);
  list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

}  // namespace

PhoneSettingsPage::PhoneSettingsPage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent)
    : CPreferencePage(parent),
      m_settings(settings),
      m_dialogs(dialogs),
      m_logic(settings),
      m_ui(std::make_unique<Ui::PhoneSettingsPage>()) {
  m_ui->setupUi(this);
  setObjectName("PhoneSettingsPage");
  // The order follows PhoneSettingsField, so m_fields[i] is the edit for field i.
  m_fields = {m_ui->greetingEdit, m_ui->welcomeEdit, m_ui->vdpTtlEdit, m_ui->vdpIntervalEdit,
              m_ui->ringListEdit};
  for (int i = 0; i < pages::kPhoneSettingsFieldCount; ++i) {
    const auto field = static_cast<pages::PhoneSettingsField>(i);
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    edit->SetFilter(pages::PhoneSettingsFieldSettings(field).filter);
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { OnFieldChanged(field, text); });
  }
  // Each list passes its new index to the logic under the settings row it edits.
  const auto choice = [this](QComboBox* list, int row) {
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, row](int index) { m_logic.SetChoice(row, index); });
  };
  choice(m_ui->outputList, pages::kRowRingToneOutput);
  choice(m_ui->softkeyIdleList, pages::kRowSoftKeyIdle);
  choice(m_ui->softkeyCallUpList, pages::kRowSoftkeyCallUp);
  choice(m_ui->keylockList, pages::kRowKeypadLockType);
  // The two radios share the back light row: 0 for on, 1 for off. Only the radio turning on
  // writes, so one switch sets the row once.
  connect(m_ui->backLightOnRadio, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m_logic.SetChoice(pages::kRowBackLightType, 0);
  });
  connect(m_ui->backLightOffRadio, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m_logic.SetChoice(pages::kRowBackLightType, 1);
  });
  connect(m_ui->vdpCheck, &QCheckBox::toggled, this, &PhoneSettingsPage::OnVdpToggled);
  // activated comes only from the user's choice, so refilling the list in ShowRingTones chooses no
  // tone.
  connect(m_ui->ringToneList, &QComboBox::activated, this, &PhoneSettingsPage::OnRingToneChosen);
  connect(m_ui->ringListBrowseButton, &QPushButton::clicked, this,
          &PhoneSettingsPage::BrowseRingList);
}

PhoneSettingsPage::~PhoneSettingsPage() = default;

void PhoneSettingsPage::SetApplicationSettings(const PhoneSettings* application) {
  m_logic.SetApplicationSettings(application);
}

CFilterEdit& PhoneSettingsPage::Field(pages::PhoneSettingsField field) const {
  return *m_fields[static_cast<size_t>(field)];
}

QComboBox& PhoneSettingsPage::RingToneList() const { return *m_ui->ringToneList; }

void PhoneSettingsPage::RefreshFromDocument() {
  // The refresh takes the message sink and so may show messages before the widgets are redrawn.
  m_logic.RefreshFromDocument(m_dialogs.Messages());
  ShowFields();
  ShowChoices();
  ShowRingTones();
}

bool PhoneSettingsPage::StoreIntoDocument() {
  // Nothing is redrawn afterwards; a refusal is reported through the messages and the widgets keep
  // what the user entered.
  return m_logic.StoreIntoDocument(m_dialogs.Messages());
}

void PhoneSettingsPage::ShowFields() {
  for (int i = 0; i < pages::kPhoneSettingsFieldCount; ++i) {
    const auto field = static_cast<pages::PhoneSettingsField>(i);
    CFilterEdit* edit = m_fields[static_cast<size_t>(i)];
    const std::string value = m_logic.FieldText(field);
    // Path text is read as UTF-8; the others are 8-bit text shown as Latin-1.
    const QString text = IsPathField(field) ? QString::fromStdString(value) : FromLatin1Text(value);
    if (edit->text() == text) continue;
    const QSignalBlocker blocker(edit);
    edit->SetText(text);
  }
}

void PhoneSettingsPage::ShowChoices() {
  // The lists and radios read the settings' working numbers directly, not the logic.
  ShowIndex(*m_ui->outputList, m_settings.WorkingNumber(pages::kRowRingToneOutput));
  ShowIndex(*m_ui->softkeyIdleList, m_settings.WorkingNumber(pages::kRowSoftKeyIdle));
  ShowIndex(*m_ui->softkeyCallUpList, m_settings.WorkingNumber(pages::kRowSoftkeyCallUp));
  ShowIndex(*m_ui->keylockList, m_settings.WorkingNumber(pages::kRowKeypadLockType));
  {
    const QSignalBlocker on(m_ui->backLightOnRadio);
    const QSignalBlocker off(m_ui->backLightOffRadio);
    // Any back light value other than 1 shows the On radio.
    const bool lightOff = m_settings.WorkingNumber(pages::kRowBackLightType) == 1;
    m_ui->backLightOnRadio->setChecked(!lightOff);
    m_ui->backLightOffRadio->setChecked(lightOff);
  }
  // VDP counts as on only when its row equals kEnable. TTL and interval are editable only then.
  const bool vdp = m_settings.WorkingNumber(pages::kRowVdpEnable) == pages::kEnable;
  {
    const QSignalBlocker blocker(m_ui->vdpCheck);
    m_ui->vdpCheck->setChecked(vdp);
  }
  m_ui->vdpTtlEdit->setEnabled(vdp);
  m_ui->vdpIntervalEdit->setEnabled(vdp);
}

void PhoneSettingsPage::ShowRingTones() {
  QComboBox& list = *m_ui->ringToneList;
  const pages::RingToneChoice& tones = m_logic.RingTones();
  {
    const QSignalBlocker blocker(list);
    // The list is rebuilt each time from the logic's items, then set to the logic's selected
    // index.
    list.clear();
    for (const std::string& item : tones.items) list.addItem(FromLatin1Text(item));
    list.setCurrentIndex(tones.selected);
  }
  // The current tone box has no connection on this page, so it is written without a blocker.
  m_ui->currentRingToneEdit->setText(FromLatin1Text(m_logic.CurrentRingTone()));
}

void PhoneSettingsPage::OnFieldChanged(pages::PhoneSettingsField field, const QString& text) {
  CFilterEdit& edit = Field(field);
  const bool focused = FocusedField() == &edit;
  if (m_logic.OnFieldChanged(field, text.toStdU32String(), focused, m_dialogs.Messages())) return;
  // Refused: the message has been shown; the field goes back to its last accepted text.
  const std::string value = m_logic.FieldText(field);
  const QSignalBlocker blocker(&edit);
  edit.SetText(IsPathField(field) ? QString::fromStdString(value) : FromLatin1Text(value));
}

void PhoneSettingsPage::OnVdpToggled(bool checked) {
  // The VDP row gets kEnable or kDisable, and the TTL and interval fields follow it, the same rule
  // ShowChoices applies.
  m_logic.SetChoice(pages::kRowVdpEnable, checked ? pages::kEnable : pages::kDisable);
  m_ui->vdpTtlEdit->setEnabled(checked);
  m_ui->vdpIntervalEdit->setEnabled(checked);
}

void PhoneSettingsPage::OnRingToneChosen(int position) {
  // The list is already at `position`; only the logic and the current tone box need updating.
  m_logic.ChooseRingTone(position);
  m_ui->currentRingToneEdit->setText(FromLatin1Text(m_logic.CurrentRingTone()));
}

void PhoneSettingsPage::BrowseRingList() {
  const std::optional<std::string> path =
      m_dialogs.OpenFileName(this, {std::string(pages::texts::kRingListDefaultName),
                                    std::string(pages::texts::kRingListFilter), "xml",
                                    /*mustExist=*/true});
  // A cancelled dialog leaves the logic and the widgets unchanged.
  if (!path) return;
  m_logic.ChooseRingListFile(*path, m_dialogs.Messages());
  // The ring tones are reloaded from the logic after the file is chosen. The path field then shows
  // the logic's path with signals blocked, so OnFieldChanged does not run for it.
  ShowRingTones();
  CFilterEdit& edit = Field(pages::PhoneSettingsField::kRingListPath);
  const QSignalBlocker blocker(&edit);
  edit.SetText(QString::fromStdString(m_logic.FieldText(pages::PhoneSettingsField::kRingListPath)));
}

void PhoneSettingsPage::OnEditCut() { RunEditCommand(pages::EditCommand::kCut, FocusedField()); }

void PhoneSettingsPage::OnEditCopy() { RunEditCommand(pages::EditCommand::kCopy, FocusedField()); }

void PhoneSettingsPage::OnEditPaste() {
  RunEditCommand(pages::EditCommand::kPaste, FocusedField());
}

// Returns nullptr when none of the five fields has the focus, and RunEditCommand then gets
// nullptr.
CFilterEdit* PhoneSettingsPage::FocusedField() const { return FocusedFieldOf(*this, m_fields); }

}  // namespace mivo::editors
