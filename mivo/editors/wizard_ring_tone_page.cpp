/*
 * The wizard's ring tone page keeps its own copy of the ring tone list, its selection and the
 * shown tone, taken from the Phone Settings tab the first time the page is prepared. Path edits,
 * whether typed or chosen with "...", go through OnPathChanged. That hands the path, the copy and
 * the tab's ring logic to SetRingListPath and then redraws the list. Choosing a tone goes through
 * ApplyRingToneSelection, which updates the shown tone and m_filePath. The output list writes its
 * working number at once, and StorePage writes the rest. Signal blockers keep each programmatic
 * change of the path or lists from re-entering these handlers.
 */
#include "editors/wizard_ring_tone_page.h"

#include <QSignalBlocker>
#include <algorithm>

#include "editors/filter_edit.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "editors/phone_settings_page.h"
#include "editors/preference_pages.h"
#include "pages/phone_options_rows.h"
#include "pages/phone_settings_texts.h"
#include "settings/phone_settings.h"
#include "ui_wizard_ring_tone_page.h"

namespace mivo::editors {
namespace {

// The values the output list's items carry; ShowOutput selects the item whose value equals the
// working RingToneOutput.
constexpr int kOutputHeadset = 0;
constexpr int kOutputSpeaker = 1;
// The highest RingToneIndex StorePage writes: a selection at position 5 gives 6, which is stored
// as 3.
constexpr int kIndexNotListed = 3;

}  // namespace

WizardRingTonePage::WizardRingTonePage(CPreferencePages& window, PageDialogs& dialogs,
                                       QWidget* parent)
    : CWizardPage(pages::kWizardRingTone, parent),
      m_window(window),
      m_dialogs(dialogs),
      m_ui(std::make_unique<Ui::WizardRingTonePage>()) {
  m_ui->setupUi(this);
  setObjectName("WizardRingTonePage");
  // "Output :" lists its two choices in sorted order; each item carries its value.
  m_ui->outputList->addItem(QStringLiteral("Speaker"), kOutputSpeaker);
  m_ui->outputList->addItem(QStringLiteral("Headset"), kOutputHeadset);
  // Sorting by text may reorder the items, but each item keeps its value as item data.
  m_ui->outputList->model()->sort(0);
  m_ui->ringListEdit->SetMaximumLength(static_cast<int>(pages::kRingPathLength));
  // Reads the item's data, not its position, so the stored value stays right whatever order the
  // sort left.
  connect(m_ui->outputList, &QComboBox::activated, this, [this](int position) {
    m_window.Settings().SetWorkingNumber(pages::kRowRingToneOutput,
                                         m_ui->outputList->itemData(position).toInt());
  });
  // Runs on every edit of the path, each keystroke included; only programmatic sets under a
  // QSignalBlocker skip it.
  connect(m_ui->ringListEdit, &QLineEdit::textChanged, this, &WizardRingTonePage::OnPathChanged);
  connect(m_ui->ringListBrowseButton, &QPushButton::clicked, this,
          &WizardRingTonePage::BrowseRingList);
  connect(m_ui->ringToneList, &QComboBox::activated, this, &WizardRingTonePage::OnRingToneChosen);
}

WizardRingTonePage::~WizardRingTonePage() = default;

CFilterEdit& WizardRingTonePage::PathField() const { return *m_ui->ringListEdit; }
QComboBox& WizardRingTonePage::RingToneList() const { return *m_ui->ringToneList; }
QComboBox& WizardRingTonePage::OutputList() const { return *m_ui->outputList; }
QString WizardRingTonePage::CurrentRingTone() const { return m_ui->currentRingToneEdit->text(); }

void WizardRingTonePage::PreparePage() {
  // The output is re-shown on every visit, because its working value can change between visits,
  // while the copy below is taken only once so later visits keep this page's own choices.
  ShowOutput();
  if (m_copied) return;
  m_copied = true;
  // The tab's list as it stands, item by item, with its selection.
  const QComboBox& tab = m_window.PhoneSettingsTab().RingToneList();
  m_ringTones.items.clear();
  for (int i = 0; i < tab.count(); ++i) {
    // Items are kept as Latin-1 bytes, as the ring tone logic works on them; FromLatin1Text turns
    // them back for display.
    m_ringTones.items.push_back(pages::ToLatin1(tab.itemText(i).toStdU32String()));
  }
  const int selected = tab.currentIndex();
  // An empty tab list or no current item (index -1) becomes 0; e.g. a tab with three tones and
  // none selected starts this page at the first.
  m_ringTones.selected = selected >= 0 && selected < tab.count() ? selected : 0;
  m_display = m_ringTones.SelectedText();
  ShowRingTones();
  // Blocked so setting the copied path does not run OnPathChanged, which would re-read the ring
  // list and could open message boxes just from showing the page.
  const QSignalBlocker blocker(m_ui->ringListEdit);
  m_ui->ringListEdit->SetText(
      m_window.PhoneSettingsTab().Field(pages::PhoneSettingsField::kRingListPath).text());
}

// Never refuses; `final` makes no difference.
bool WizardRingTonePage::StorePage(bool /*final*/) {
  PhoneSettings& settings = m_window.Settings();
  settings.SetWorkingText(pages::kRowRingToneName, m_display);
  settings.SetWorkingText(pages::kRowLocalRingListFilename,
                          m_ui->ringListEdit->text().toStdString());
  // No selection (a current tone found in no list) counts as the first item, so the index
  // always stays a value the phone knows.
  settings.SetWorkingNumber(pages::kRowRingToneIndex,
                            std::clamp(m_ringTones.selected + 1, 1, kIndexNotListed));
  ShowOutput();
  return true;
}

void WizardRingTonePage::BrowseRingList() {
  const std::optional<std::string> path =
      m_dialogs.OpenFileName(this, {std::string(pages::texts::kRingListDefaultName),
                                    std::string(pages::texts::kRingListFilter), "xml",
                                    /*mustExist=*/true});
  if (!path) return;
  {
    // The text is set with signals blocked and OnPathChanged is then called directly, so the
    // chosen file is read exactly once.
    const QSignalBlocker blocker(m_ui->ringListEdit);
    m_ui->ringListEdit->SetText(QString::fromStdString(*path));
  }
  OnPathChanged();
}

void WizardRingTonePage::OnPathChanged() {
  pages::PhoneSettingsPageLogic& tab = m_window.PhoneSettingsTab().Logic();
  // SetRingListPath reads the ring list into m_ringTones and m_display, updates the window's
  // settings, and returns the path the field should show.
  const std::string path = pages::SetRingListPath(
      m_window.Settings(), m_ui->ringListEdit->text().toStdString(), tab.Ring(), m_ringTones,
      m_display, tab.ApplicationSettings(), m_dialogs.Messages());
  ShowRingTones();
  const QString shown = QString::fromStdString(path);
  // A path that comes back as typed is left alone; only a different one is written, blocked so it
  // does not run this method again.
  if (m_ui->ringListEdit->text() == shown) return;
  const QSignalBlocker blocker(m_ui->ringListEdit);
  m_ui->ringListEdit->SetText(shown);
}

void WizardRingTonePage::OnRingToneChosen(int position) {
  m_ringTones.selected = position;
  // Only the page's shown tone and m_filePath change here; the list is not rebuilt and no working
  // value is written until StorePage.
  pages::ApplyRingToneSelection(nullptr, m_ui->ringListEdit->text().toStdString(),
                                m_window.PhoneSettingsTab().Logic().Ring(), m_ringTones, m_display,
                                &m_filePath);
  m_ui->currentRingToneEdit->setText(FromLatin1Text(m_display));
}

void WizardRingTonePage::ShowRingTones() {
  QComboBox& list = *m_ui->ringToneList;
  {
    // Blocked so clearing and refilling the list emits no index signals into the page.
    const QSignalBlocker blocker(list);
    list.clear();
    for (const std::string& item : m_ringTones.items) list.addItem(FromLatin1Text(item));
    list.setCurrentIndex(m_ringTones.selected);
  }
  m_ui->currentRingToneEdit->setText(FromLatin1Text(m_display));
}

void WizardRingTonePage::ShowOutput() {
  QComboBox& list = *m_ui->outputList;
  const QSignalBlocker blocker(list);
  // findData gives -1 when the working value matches no item, which leaves the list with no
  // selection.
  list.setCurrentIndex(list.findData(m_window.Settings().WorkingNumber(pages::kRowRingToneOutput)));
}

}  // namespace mivo::editors
