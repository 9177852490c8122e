#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/mivo_form_view.h"
#include "history/history_store.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace mivo::app {

// "Phone History": the phones the history knows and, for the selected phone, its
// revisions (number, time, operation, user, result, firmware). One revision selected
// shows its settings as Save writes them; two show their differences as Compare with
// Phone shows changes. "Open as Document" opens the selected revision in a new phone
// preference window (untitled, saved there at once, so not marked new), with the security
// settings whose digests match the phone's current ones or the defaults; its Export is the
// restore. One window, not counted among the preference windows. GUI thread only.
class CPhoneHistoryView : public CMivoFormView {
  Q_OBJECT

 public:
  CPhoneHistoryView(AppServices& app, CMivoObjectID id, QWidget* parent = nullptr);

  QString Caption() const override;
  QSize sizeHint() const override { return {900, 560}; }

  // Reads the phones and revisions again, keeping the selection where it can.
  void Refresh();

  QListWidget& Phones() const { return *m_phones; }
  QTreeWidget& Revisions() const { return *m_revisions; }
  QPlainTextEdit& SettingsText() const { return *m_settingsText; }
  QTreeWidget& Differences() const { return *m_differences; }
  QLabel& DetailsLabel() const { return *m_detailsLabel; }
  QPushButton& OpenButton() const { return *m_open; }
  // Opens the one selected revision as a document; nullptr-safe no-op otherwise.
  void OpenAsDocument();

 protected:
  void OnInitialUpdate() override { Refresh(); }

 private:
  void ShowRevisions();
  void ShowDetails();
  std::optional<history::Revision> Load(int number);
  std::vector<int> SelectedNumbers() const;

  QLabel* m_status;
  QListWidget* m_phones;
  QTreeWidget* m_revisions;
  QLabel* m_detailsLabel;
  QStackedWidget* m_details;
  QPlainTextEdit* m_settingsText;
  QTreeWidget* m_differences;
  QPushButton* m_refresh;
  QPushButton* m_open;
  QString m_mac;
};

}  // namespace mivo::app
