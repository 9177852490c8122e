/*
 * Renders a ChangeSet as a tree: a marked group of security-lowering reasons first, then one bold
 * group per tab. Each setting row gets its own tool tips. The Changes on the Phone dialog builds
 * such a tree, adds a summary of phone and count, and picks its default button by whether there
 * are changes. Export closes the dialog before it signals.
 */
#include "app/changes_window.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "app/safe_changes_texts.h"
#include "changes/change_groups.h"
#include "changes/change_render.h"
#include "settings/settings_messages.h"
#include "ui_changes_window.h"

namespace mivo::app {
namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Values of the phone are Latin-1.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void Mark(QTreeWidgetItem& item, const QTreeWidget& tree) {
  // Dark red text in all three columns plus a warning icon in the first.
  for (int column = 0; column < 3; ++column) {
    item.setForeground(column, QColor(0xB0, 0x00, 0x00));
  }
  item.setIcon(0, tree.style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

QTreeWidgetItem* Group(QTreeWidget& tree, const QString& caption) {
  auto* group = new QTreeWidgetItem(&tree, {caption});
  QFont bold = group->font(0);
  bold.setBold(true);
  group->setFont(0, bold);
  // The group caption spans all columns.
  group->setFirstColumnSpanned(true);
  return group;
}

void AddSetting(QTreeWidgetItem& group, const changes::SettingChange& change,
                const QTreeWidget& tree) {
  auto* item = new QTreeWidgetItem(&group);
  item->setText(0, Utf8(changes::SettingHeading(change.name)));
  // Security settings never show their values, only fixed texts.
  if (change.security) {
    item->setText(1, Utf8(texts::kSecurityValueHidden));
    item->setText(2, Utf8(texts::kSecurityChanges));
  } else {
    item->setText(1, Latin1(change.before));
    item->setText(2, Latin1(change.after));
    item->setToolTip(1, item->text(1));
    item->setToolTip(2, item->text(2));
  }
  item->setToolTip(0, item->text(0));
  // A lowering reason replaces the heading tool tip set just above.
  if (!change.lowers.empty()) {
    Mark(*item, tree);
    item->setToolTip(0, Utf8(change.lowers));
  }
}

}  // namespace

void SetChangesHeadings(QTreeWidget& tree, const QString& before, const QString& after) {
  tree.setColumnCount(3);
  tree.setHeaderLabels({Utf8(texts::kColumnSetting), before, after});
}

void FillChangesTree(QTreeWidget& tree, const changes::ChangeSet& changes) {
  // Cleared first, so a second fill replaces the tree instead of appending.
  tree.clear();
  const changes::GroupedChanges grouped = changes::GroupChanges(changes);
  if (!grouped.lowering.empty()) {
    QTreeWidgetItem* group = Group(tree, Utf8(texts::kLowersSecurityGroup));
    Mark(*group, tree);
    for (const changes::SettingChange& change : grouped.lowering) {
      // Each row shows the reason, with the setting heading in its tool tip.
      auto* item = new QTreeWidgetItem(group, {Utf8(change.lowers)});
      item->setFirstColumnSpanned(true);
      item->setToolTip(0, Utf8(changes::SettingHeading(change.name)));
      Mark(*item, tree);
    }
  }
  for (const changes::TabChanges& tab : grouped.tabs) {
    QTreeWidgetItem* group = Group(tree, Utf8(changes::TabCaption(tab.tab)));
    for (const changes::SettingChange& change : tab.settings) AddSetting(*group, change, tree);
    for (const changes::PhoneBookChange& change : tab.phoneBook) {
      auto* item = new QTreeWidgetItem(group, {Utf8(changes::PhoneBookChangeText(change))});
      item->setFirstColumnSpanned(true);
    }
  }
  tree.expandAll();
  // Each column as wide as its texts (a long value is cut, its tool tip is whole).
  const int widest[] = {420, 260};
  for (int column = 0; column < 2; ++column) {
    tree.resizeColumnToContents(column);
    tree.setColumnWidth(column, std::min(tree.columnWidth(column), widest[column]));
  }
}

CChangesWindow::CChangesWindow(const changes::ChangeSet& changes, const QString& phoneMac,
                               QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CChangesWindow>()) {
  m_ui->setupUi(this);
  setWindowTitle(Utf8(texts::kChangesTitle));
  // The dialog deletes itself when closed.
  setAttribute(Qt::WA_DeleteOnClose);
  m_ui->ChangesExport->setText(Utf8(texts::kExportButton));
  m_ui->ChangesClose->setText(Utf8(texts::kCloseButton));
  QTreeWidget& tree = Tree();
  SetChangesHeadings(tree, Utf8(texts::kColumnOnPhone), Utf8(texts::kColumnAfterExport));
  FillChangesTree(tree, changes);

  const QString mac = Utf8(messages::Format(texts::kChangesPhone, phoneMac.toStdString().c_str()));
  // An empty set reads as kNoChanges. Otherwise CountText fills the count pattern.
  const QString count = changes.Empty()
                            ? Utf8(texts::kNoChanges)
                            : Utf8(messages::Format(texts::kChangesCount,
                                                    changes::CountText(changes.Count()).c_str()));
  Summary().setText(mac + "\n" + count);

  // Enter triggers Export when there is something to export, else Close.
  QPushButton* preferred = changes.Empty() ? &CloseButton() : &ExportButton();
  preferred->setDefault(true);
  preferred->setAutoDefault(true);
  connect(&CloseButton(), &QPushButton::clicked, this, &QDialog::close);
  connect(&ExportButton(), &QPushButton::clicked, this, [this] {
    // Closed first: the export opens its own dialogs.
    close();
    emit exportRequested();
  });
}

CChangesWindow::~CChangesWindow() = default;

QTreeWidget& CChangesWindow::Tree() const { return *m_ui->ChangesTree; }
QLabel& CChangesWindow::Summary() const { return *m_ui->ChangesSummary; }
QPushButton& CChangesWindow::ExportButton() const { return *m_ui->ChangesExport; }
QPushButton& CChangesWindow::CloseButton() const { return *m_ui->ChangesClose; }

}  // namespace mivo::app
