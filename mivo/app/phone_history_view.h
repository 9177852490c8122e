#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/mivo_form_view.h"
#include "history/history_store.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace Ui {
class CPhoneHistoryView;
}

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
  ~CPhoneHistoryView() override;

  QString Caption() const override;
  QSize sizeHint() const override { return {900, 560}; }

  // Reads the phones and revisions again, keeping the selection where it can.
  void Refresh();

  QListWidget& Phones() const;
  QTreeWidget& Revisions() const;
  QPlainTextEdit& SettingsText() const;
  QTreeWidget& Differences() const;
  QLabel& DetailsLabel() const;
  QPushButton& OpenButton() const;
  // Opens the one selected revision as a document; nullptr-safe no-op otherwise.
  void OpenAsDocument();

 protected:
  void OnInitialUpdate() override { Refresh(); }

 private:
  void ShowRevisions();
  void ShowDetails();
  std::optional<history::Revision> Load(int number);
  std::vector<int> SelectedNumbers() const;

  std::unique_ptr<Ui::CPhoneHistoryView> m_ui;
  QString m_mac;
};

}  // namespace mivo::app
