#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "pages/phone_book_page_logic.h"

namespace Ui {
class PhoneBookPanel;
}

class QTableWidget;

namespace mivo::editors {

class CFilterEdit;
class PageDialogs;

// The phone book list, its five filtered fields and the Add, Modify, Delete, Load and Save
// buttons, shared by the Phone Book tab and the wizard's phone book page. A thin widget over
// PhoneBookPageLogic: it passes the user's actions in and shows the logic's list and fields
// afterwards. GUI thread only; the actions may open modal boxes and file dialogs.
class PhoneBookPanel : public QWidget {
  Q_OBJECT

 public:
  PhoneBookPanel(pages::PhoneBookPageKind kind, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~PhoneBookPanel() override;

  pages::PhoneBookPageLogic& Logic() { return m_logic; }
  const pages::PhoneBookPageLogic& Logic() const { return m_logic; }
  QTableWidget& List() const;
  CFilterEdit& Field(pages::PhoneBookField field) const;

  // Shows the logic's list and fields, and moves the focus to Name when it asks for it.
  void Sync();

  void Add();
  void Modify();
  void Delete();
  void Load();
  void Save();
  void SelectRow();

  // The Edit menu on the focused field; nothing when no field of the panel has the focus.
  void EditCommand(pages::EditCommand command);

 private:
  void OnFieldChanged(pages::PhoneBookField field, const QString& text);
  // The field of the panel that has (or last had) the window's focus, or nullptr.
  CFilterEdit* FocusedField() const;
  void ShowList();
  void ShowFields();

  PageDialogs& m_dialogs;
  pages::PhoneBookPageLogic m_logic;
  std::unique_ptr<Ui::PhoneBookPanel> m_ui;
  std::array<CFilterEdit*, pages::kPhoneBookFieldCount> m_fields{};
};

}  // namespace mivo::editors
