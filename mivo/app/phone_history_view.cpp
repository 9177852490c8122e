/*
 * Shows the change history kept by the safe changes' store. Refresh lists the phones by MAC;
 * choosing one sets m_mac and ShowRevisions fills the revisions of that phone, newest first; the
 * selection then drives ShowDetails, which shows the settings text of one revision or the
 * differences between two. Open builds a new phone preference document from one revision. m_mac is
 * the phone shown now and is what Load and ShowRevisions read, so it must be set before either
 * runs.
 */
#include "app/phone_history_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>

#include "app/app_admin.h"
#include "app/app_dialogs.h"
#include "app/app_windows.h"
#include "app/changes_window.h"
#include "app/commands.h"
#include "app/mivo_doc.h"
#include "app/phone_preference.h"
#include "app/safe_changes.h"
#include "app/safe_changes_texts.h"
#include "changes/change_groups.h"
#include "changes/security_sources.h"
#include "changes/settings_comparison.h"
#include "changes/settings_text.h"
#include "settings/config_file.h"
#include "settings/settings_messages.h"
#include "ui_phone_history_view.h"

namespace mivo::app {
namespace {

// Uses the explicit length, so the text needs no terminating null.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CPhoneHistoryView::CPhoneHistoryView(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandPhoneHistory, parent),
      m_ui(std::make_unique<Ui::CPhoneHistoryView>()) {
  m_ui->setupUi(this);
  m_ui->phonesLabel->setText(Utf8(texts::kHistoryPhones));
  m_ui->revisionsLabel->setText(Utf8(texts::kHistoryRevisions));
  m_ui->detailsLabel->setText(Utf8(texts::kHistoryDetails));
  m_ui->HistoryRefresh->setText(Utf8(texts::kHistoryRefresh));
  m_ui->HistoryOpen->setText(Utf8(texts::kHistoryOpen));
  // Wide enough for a colon-separated MAC of that shape plus a margin.
  m_ui->HistoryPhones->setMaximumWidth(fontMetrics().horizontalAdvance("00:00:00:00:00:00") + 48);
  QStringList headings;
  for (const std::string_view heading : texts::kRevisionHeadings) headings << Utf8(heading);
  m_ui->HistoryRevisions->setHeaderLabels(headings);
  SetChangesHeadings(*m_ui->HistoryDifferences, "", "");
  // Enter presses Open; Esc presses nothing.
  SetDialogButtons(m_ui->HistoryOpen, nullptr);

  connect(m_ui->HistoryPhones, &QListWidget::currentTextChanged, this, [this](const QString& mac) {
    m_mac = mac;
    ShowRevisions();
  });
  connect(m_ui->HistoryRevisions, &QTreeWidget::itemSelectionChanged, this,
          [this] { ShowDetails(); });
  connect(m_ui->HistoryRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(m_ui->HistoryOpen, &QPushButton::clicked, this, [this] { OpenAsDocument(); });
  // Nothing is selected yet, so this leaves Open disabled and the empty settings page showing.
  ShowDetails();
}

CPhoneHistoryView::~CPhoneHistoryView() = default;

QListWidget& CPhoneHistoryView::Phones() const { return *m_ui->HistoryPhones; }
QTreeWidget& CPhoneHistoryView::Revisions() const { return *m_ui->HistoryRevisions; }
QPlainTextEdit& CPhoneHistoryView::SettingsText() const { return *m_ui->HistorySettings; }
QTreeWidget& CPhoneHistoryView::Differences() const { return *m_ui->HistoryDifferences; }
QLabel& CPhoneHistoryView::DetailsLabel() const { return *m_ui->detailsLabel; }
QPushButton& CPhoneHistoryView::OpenButton() const { return *m_ui->HistoryOpen; }

QString CPhoneHistoryView::Caption() const { return Utf8(texts::kHistoryTitle); }

void CPhoneHistoryView::Refresh() {
  history::HistoryStore* store = Admin().SafeChanges().Store();
  // Keeps the phone shown now selected after the refill; on the first refresh it prefers the phone
  // connected now.
  const QString keep =
      m_mac.isEmpty() ? QString::fromStdString(Admin().SafeChanges().PhoneMac()) : m_mac;
  // Blocks the list's signals so clear and setCurrentRow do not rebuild the revisions on each
  // change; m_mac is set by hand and ShowRevisions called once.
  const QSignalBlocker blocker(m_ui->HistoryPhones);
  m_ui->HistoryPhones->clear();
  // Without a store the status shows the store's problem and clearing m_mac empties the revisions
  // and details.
  if (store == nullptr) {
    m_ui->HistoryStatus->setText(Utf8(
        messages::Format(texts::kHistoryUnusable, Admin().SafeChanges().StoreProblem().c_str())));
    m_mac.clear();
    ShowRevisions();
    return;
  }
  const history::Result<std::vector<history::PhoneInfo>> phones = store->Phones();
  // On a failed read only the status changes; m_mac and the revisions shown stay as they were.
  if (!phones) {
    m_ui->HistoryStatus->setText(
        Utf8(messages::Format(texts::kHistoryUnusable, phones.error().c_str())));
    return;
  }
  m_ui->HistoryStatus->setText(phones->empty() ? Utf8(texts::kHistoryEmpty)
                                               : Utf8(texts::kHistoryHint));
  // The row of the kept phone when it is listed, else the first row, else -1 for an empty list;
  // with phones A, B, C and B kept, current is 1.
  int current = phones->empty() ? -1 : 0;
  for (const history::PhoneInfo& phone : *phones) {
    if (QString::fromStdString(phone.mac) == keep) current = m_ui->HistoryPhones->count();
    m_ui->HistoryPhones->addItem(QString::fromStdString(phone.mac));
  }
  m_ui->HistoryPhones->setCurrentRow(current);
  m_mac = current < 0 ? QString() : m_ui->HistoryPhones->item(current)->text();
  ShowRevisions();
}

void CPhoneHistoryView::ShowRevisions() {
  // Remembers the selected revision numbers before the tree is cleared, so those still present are
  // selected again.
  const std::vector<int> selected = SelectedNumbers();
  m_ui->HistoryRevisions->clear();
  history::HistoryStore* store = m_mac.isEmpty() ? nullptr : Admin().SafeChanges().Store();
  if (store != nullptr) {
    const auto revisions = store->Revisions(m_mac.toStdString());
    // A failed read leaves the tree empty.
    if (revisions) {
      // Newest first, as the Log History window lists.
      for (auto info = revisions->rbegin(); info != revisions->rend(); ++info) {
        auto* item = new QTreeWidgetItem(m_ui->HistoryRevisions);
        item->setText(0, QString::number(info->number));
        // The number is also kept as item data, which SelectedNumbers reads instead of the column
        // text.
        item->setData(0, Qt::UserRole, info->number);
        item->setText(1, QString::fromStdString(info->stamp.time));
        item->setText(2, QString::fromStdString(info->operation));
        item->setText(3, QString::fromStdString(info->stamp.user));
        item->setText(4, QString::fromStdString(info->result));
        item->setText(5, QString::fromStdString(info->firmware));
        if (std::find(selected.begin(), selected.end(), info->number) != selected.end()) {
          item->setSelected(true);
        }
      }
      for (int column = 0; column < 5; ++column)
        m_ui->HistoryRevisions->resizeColumnToContents(column);
    }
  }
  // Refreshes the details, since the selection may have changed.
  ShowDetails();
}

std::vector<int> CPhoneHistoryView::SelectedNumbers() const {
  std::vector<int> numbers;
  for (const QTreeWidgetItem* item : m_ui->HistoryRevisions->selectedItems()) {
    numbers.push_back(item->data(0, Qt::UserRole).toInt());
  }
  // Sorted ascending, so with revisions 7 and 3 selected ShowDetails compares from 3 to 7.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::optional<history::Revision> CPhoneHistoryView::Load(int number) {
  history::HistoryStore* store = Admin().SafeChanges().Store();
  if (store == nullptr) return std::nullopt;
  auto found = store->FindRevision(m_mac.toStdString(), number);
  // Empty when the read failed or the phone has no revision with that number.
  if (!found || !*found) return std::nullopt;
  return std::move(**found);
}

void CPhoneHistoryView::ShowDetails() {
  const std::vector<int> numbers = SelectedNumbers();
  m_ui->HistoryOpen->setEnabled(numbers.size() == 1);
  m_ui->HistorySettings->clear();
  m_ui->HistoryDifferences->clear();
  // Each call starts from the empty settings page with the default label, which is what none, or
  // three or more, selections leave.
  m_ui->details->setCurrentWidget(m_ui->HistorySettings);
  m_ui->detailsLabel->setText(Utf8(texts::kHistoryDetails));
  if (numbers.size() == 1) {
    if (const auto revision = Load(numbers[0])) {
      // The stored text is read as Latin-1 and its CRLF line ends turned into LF for display.
      m_ui->HistorySettings->setPlainText(
          QString::fromLatin1(revision->settingsText.data(),
                              qsizetype(revision->settingsText.size()))
              .replace("\r\n", "\n"));
    }
  } else if (numbers.size() == 2) {
    const auto from = Load(numbers[0]);
    const auto to = Load(numbers[1]);
    // When either revision cannot be read the empty settings page stays.
    if (!from || !to) return;
    const PhoneSettings before = changes::SettingsFromText(from->settingsText);
    const PhoneSettings after = changes::SettingsFromText(to->settingsText);
    // Both texts are parsed into settings; the security values are compared through their stored
    // digests with the store's digest key.
    const changes::ChangeSet set =
        changes::CompareSettings({before, &from->security}, {after, &to->security},
                                 Admin().SafeChanges().Store()->DigestKey());
    SetChangesHeadings(*m_ui->HistoryDifferences, QStringLiteral("%1").arg(numbers[0]),
                       QStringLiteral("%1").arg(numbers[1]));
    FillChangesTree(*m_ui->HistoryDifferences, set);
    m_ui->details->setCurrentWidget(m_ui->HistoryDifferences);
    m_ui->detailsLabel->setText(
        Utf8(messages::Format(texts::kHistoryDifferences, numbers[0], numbers[1])));
  }
}

void CPhoneHistoryView::OpenAsDocument() {
  const std::vector<int> numbers = SelectedNumbers();
  if (numbers.size() != 1) return;
  const std::optional<history::Revision> revision = Load(numbers[0]);
  if (!revision) return;
  // Named in the user's documents folder after the phone and the revision, never in the
  // program's folder, whatever New would choose.
  std::string mac = revision->info.mac;
  // Colons are swapped for hyphens so the MAC can form part of a file name.
  std::replace(mac.begin(), mac.end(), ':', '-');
  const std::string stem =
      messages::Format(texts::kRevisionDocumentName, mac.c_str(), revision->info.number);
  CPhonePreference* document = Windows().NewDocument(Windows().DocumentName(stem));
  // Nothing happens when no new document could be made.
  if (document == nullptr) return;
  PhoneSettings& settings = document->Settings();
  // Replaces the new document's settings wholesale with those parsed from the revision.
  settings = changes::SettingsFromText(revision->settingsText);
  // Security values are kept as digests only: those of the defaults or of what the phone
  // connected now holds come back; the user is told which did not, and the export asks
  // before it sends their defaults.
  CSafeChanges& safe = Admin().SafeChanges();
  std::optional<PhoneSettings> phone = safe.PhoneSettingsNow();
  // The phone's current settings help only when the phone connected now is the revision's phone;
  // otherwise an empty PhoneSettings is used, so no other phone's values come back.
  if (!phone || safe.PhoneMac() != revision->info.mac) phone.emplace();
  std::vector<std::string> unrestored;
  // Without a store nothing is restored and the unrestored list stays empty, so no warning
  // follows.
  if (history::HistoryStore* store = safe.Store()) {
    unrestored = changes::RestoreSecuritySettings(settings, revision->security, *phone,
                                                  store->DigestKey(), {})
                     .unknownNames;
  }
  settings.CommitAll();
  SyncPhoneBookAndSpeedDial(settings, SyncMode::kCommit, nullptr);
  // Every attached view hears that the settings were replaced, so the new window shows the
  // revision.
  Windows().Document().UpdateAllViews(UpdateHint::kSettingsReplaced);
  // Written to its untitled file at once, as Save writes a new document, so that Export
  // has its file to read and nothing asks to save first.
  document->Save(false);
  if (!unrestored.empty()) {
    std::string list;
    // Each setting not restored is listed by its heading, one per line.
    for (const std::string& name : unrestored) list += changes::SettingHeading(name) + "\n";
    Dialogs().Messages().MessageBox(
        messages::Format(texts::kNotRestored, revision->info.number, list.c_str()), kWarningCaption,
        MessageIcon::kWarning);
  }
}

}  // namespace mivo::app
