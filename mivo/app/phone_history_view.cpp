#include "app/phone_history_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>

#include "app/app_services.h"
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

namespace mivo::app {
namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* Label(std::string_view text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(Utf8(text), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

CPhoneHistoryView::CPhoneHistoryView(AppServices& app, CMivoObjectID id, QWidget* parent)
    : CMivoFormView(app, std::move(id), kCommandPhoneHistory, parent),
      m_status(new QLabel(this)),
      m_phones(new QListWidget(this)),
      m_revisions(new QTreeWidget(this)),
      m_detailsLabel(new QLabel(Utf8(texts::kHistoryDetails), this)),
      m_details(new QStackedWidget(this)),
      m_settingsText(new QPlainTextEdit(this)),
      m_differences(new QTreeWidget(this)),
      m_refresh(new QPushButton(Utf8(texts::kHistoryRefresh), this)),
      m_open(new QPushButton(Utf8(texts::kHistoryOpen), this)) {
  setObjectName("PhoneHistory");
  m_phones->setObjectName("HistoryPhones");
  m_revisions->setObjectName("HistoryRevisions");
  m_settingsText->setObjectName("HistorySettings");
  m_differences->setObjectName("HistoryDifferences");
  m_open->setObjectName("HistoryOpen");
  m_refresh->setObjectName("HistoryRefresh");

  m_phones->setMaximumWidth(fontMetrics().horizontalAdvance("00:00:00:00:00:00") + 48);
  m_revisions->setRootIsDecorated(false);
  m_revisions->setUniformRowHeights(true);
  m_revisions->setAllColumnsShowFocus(true);
  m_revisions->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QStringList headings;
  for (const std::string_view heading : texts::kRevisionHeadings) headings << Utf8(heading);
  m_revisions->setHeaderLabels(headings);
  m_revisions->header()->setStretchLastSection(true);
  m_settingsText->setReadOnly(true);
  m_settingsText->setLineWrapMode(QPlainTextEdit::NoWrap);
  SetChangesHeadings(*m_differences, "", "");
  m_details->addWidget(m_settingsText);
  m_details->addWidget(m_differences);
  m_detailsLabel->setBuddy(m_details);
  m_status->setObjectName("HistoryStatus");
  m_status->setWordWrap(true);

  auto* lists = new QGridLayout;
  lists->addWidget(Label(texts::kHistoryPhones, m_phones, this), 0, 0);
  lists->addWidget(Label(texts::kHistoryRevisions, m_revisions, this), 0, 1);
  lists->addWidget(m_phones, 1, 0);
  lists->addWidget(m_revisions, 1, 1);
  lists->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_status, 1);
  buttons->addWidget(m_refresh);
  buttons->addWidget(m_open);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists, 2);
  layout->addWidget(m_detailsLabel);
  layout->addWidget(m_details, 3);
  layout->addLayout(buttons);
  m_settingsText->setTabChangesFocus(true);
  setTabOrder(m_phones, m_revisions);
  setTabOrder(m_revisions, m_settingsText);
  setTabOrder(m_settingsText, m_differences);
  setTabOrder(m_differences, m_refresh);
  setTabOrder(m_refresh, m_open);
  SetDialogButtons(m_open, nullptr);

  connect(m_phones, &QListWidget::currentTextChanged, this, [this](const QString& mac) {
    m_mac = mac;
    ShowRevisions();
  });
  connect(m_revisions, &QTreeWidget::itemSelectionChanged, this, [this] { ShowDetails(); });
  connect(m_refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(m_open, &QPushButton::clicked, this, [this] { OpenAsDocument(); });
  ShowDetails();
}

QString CPhoneHistoryView::Caption() const { return Utf8(texts::kHistoryTitle); }

void CPhoneHistoryView::Refresh() {
  history::HistoryStore* store = m_app.SafeChanges().Store();
  const QString keep =
      m_mac.isEmpty() ? QString::fromStdString(m_app.SafeChanges().PhoneMac()) : m_mac;
  const QSignalBlocker blocker(m_phones);
  m_phones->clear();
  if (store == nullptr) {
    m_status->setText(Utf8(
        messages::Format(texts::kHistoryUnusable, m_app.SafeChanges().StoreProblem().c_str())));
    m_mac.clear();
    ShowRevisions();
    return;
  }
  const history::Result<std::vector<history::PhoneInfo>> phones = store->Phones();
  if (!phones) {
    m_status->setText(Utf8(messages::Format(texts::kHistoryUnusable, phones.error().c_str())));
    return;
  }
  m_status->setText(phones->empty() ? Utf8(texts::kHistoryEmpty) : Utf8(texts::kHistoryHint));
  int current = phones->empty() ? -1 : 0;
  for (const history::PhoneInfo& phone : *phones) {
    if (QString::fromStdString(phone.mac) == keep) current = m_phones->count();
    m_phones->addItem(QString::fromStdString(phone.mac));
  }
  m_phones->setCurrentRow(current);
  m_mac = current < 0 ? QString() : m_phones->item(current)->text();
  ShowRevisions();
}

void CPhoneHistoryView::ShowRevisions() {
  const std::vector<int> selected = SelectedNumbers();
  m_revisions->clear();
  history::HistoryStore* store = m_mac.isEmpty() ? nullptr : m_app.SafeChanges().Store();
  if (store != nullptr) {
    const auto revisions = store->Revisions(m_mac.toStdString());
    if (revisions) {
      // Newest first, as the Log History window lists.
      for (auto info = revisions->rbegin(); info != revisions->rend(); ++info) {
        auto* item = new QTreeWidgetItem(m_revisions);
        item->setText(0, QString::number(info->number));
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
      for (int column = 0; column < 5; ++column) m_revisions->resizeColumnToContents(column);
    }
  }
  ShowDetails();
}

std::vector<int> CPhoneHistoryView::SelectedNumbers() const {
  std::vector<int> numbers;
  for (const QTreeWidgetItem* item : m_revisions->selectedItems()) {
    numbers.push_back(item->data(0, Qt::UserRole).toInt());
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::optional<history::Revision> CPhoneHistoryView::Load(int number) {
  history::HistoryStore* store = m_app.SafeChanges().Store();
  if (store == nullptr) return std::nullopt;
  auto found = store->FindRevision(m_mac.toStdString(), number);
  if (!found || !*found) return std::nullopt;
  return std::move(**found);
}

void CPhoneHistoryView::ShowDetails() {
  const std::vector<int> numbers = SelectedNumbers();
  m_open->setEnabled(numbers.size() == 1);
  m_settingsText->clear();
  m_differences->clear();
  m_details->setCurrentWidget(m_settingsText);
  m_detailsLabel->setText(Utf8(texts::kHistoryDetails));
  if (numbers.size() == 1) {
    if (const auto revision = Load(numbers[0])) {
      m_settingsText->setPlainText(QString::fromLatin1(revision->settingsText.data(),
                                                       qsizetype(revision->settingsText.size()))
                                       .replace("\r\n", "\n"));
    }
  } else if (numbers.size() == 2) {
    const auto from = Load(numbers[0]);
    const auto to = Load(numbers[1]);
    if (!from || !to) return;
    const PhoneSettings before = changes::SettingsFromText(from->settingsText);
    const PhoneSettings after = changes::SettingsFromText(to->settingsText);
    const changes::ChangeSet set =
        changes::CompareSettings({before, &from->security}, {after, &to->security},
                                 m_app.SafeChanges().Store()->DigestKey());
    SetChangesHeadings(*m_differences, QStringLiteral("%1").arg(numbers[0]),
                       QStringLiteral("%1").arg(numbers[1]));
    FillChangesTree(*m_differences, set);
    m_details->setCurrentWidget(m_differences);
    m_detailsLabel->setText(
        Utf8(messages::Format(texts::kHistoryDifferences, numbers[0], numbers[1])));
  }
}

void CPhoneHistoryView::OpenAsDocument() {
  const std::vector<int> numbers = SelectedNumbers();
  if (numbers.size() != 1) return;
  const std::optional<history::Revision> revision = Load(numbers[0]);
  if (!revision) return;
  const int windows = static_cast<int>(m_app.Document().Views().size());
  m_app.OnFileNew();
  CPhonePreference* document = m_app.ActiveDocument();
  if (document == nullptr || static_cast<int>(m_app.Document().Views().size()) == windows) return;
  PhoneSettings& settings = document->Settings();
  settings = changes::SettingsFromText(revision->settingsText);
  // Security values are kept as digests only: those of the defaults or of what the phone
  // connected now holds come back; the user is told which did not, and the export asks
  // before it sends their defaults.
  CSafeChanges& safe = m_app.SafeChanges();
  std::optional<PhoneSettings> phone = safe.PhoneSettingsNow();
  if (!phone || safe.PhoneMac() != revision->info.mac) phone.emplace();
  std::vector<std::string> unrestored;
  if (history::HistoryStore* store = safe.Store()) {
    unrestored = changes::RestoreSecuritySettings(settings, revision->security, *phone,
                                                  store->DigestKey(), {})
                     .unknownNames;
  }
  settings.CommitAll();
  SyncPhoneBookAndSpeedDial(settings, SyncMode::kCommit, nullptr);
  m_app.Document().UpdateAllViews(UpdateHint::kSettingsReplaced);
  // Written to its untitled file at once, as Save writes a new document, so that Export
  // has its file to read and nothing asks to save first.
  document->Save(false);
  if (!unrestored.empty()) {
    std::string list;
    for (const std::string& name : unrestored) list += changes::SettingHeading(name) + "\n";
    m_app.Messages().MessageBox(
        messages::Format(texts::kNotRestored, revision->info.number, list.c_str()), kWarningCaption,
        MessageIcon::kWarning);
  }
}

}  // namespace mivo::app
