#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "changes/settings_comparison.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Ui {
class CChangesWindow;
}

namespace mivo::app {

// Fills `tree` (three columns: the setting, its value on the phone, its value after the
// export) with `changes` as the user reads them: first, marked, the changes that lower a
// profile's security, one line each saying why; then one item per tab of the preference
// window in tab order, holding its changed settings in table order (section and label
// with the name in brackets, old and new value; a security setting by name only) and, on
// Phone Book, the entries added, removed and changed. Everything is expanded.
void FillChangesTree(QTreeWidget& tree, const changes::ChangeSet& changes);

// The three column headings of such a tree, with the second and third as given.
void SetChangesHeadings(QTreeWidget& tree, const QString& before, const QString& after);

// "Changes on the Phone": what an export of a preference window would change on the phone
// connected now, and the buttons Export (the window's Export) and Close. Not modal; it
// belongs to the preference window and closes with it. Enter presses Export when there
// are changes (else Close), Esc closes. GUI thread only.
class CChangesWindow : public QDialog {
  Q_OBJECT

 public:
  CChangesWindow(const changes::ChangeSet& changes, const QString& phoneMac,
                 QWidget* parent = nullptr);
  ~CChangesWindow() override;

  QTreeWidget& Tree() const;
  QLabel& Summary() const;
  QPushButton& ExportButton() const;
  QPushButton& CloseButton() const;

 signals:
  // Export was pressed; the window closes itself afterwards.
  void exportRequested();

 private:
  std::unique_ptr<Ui::CChangesWindow> m_ui;
};

}  // namespace mivo::app
