#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "editors/speed_dial_picker.h"
#include "pages/phone_book_page_logic.h"
#include "pages/speed_dial_page_logic.h"

namespace Ui {
class SpeedDialPanel;
}

class QLabel;
class QPushButton;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CFilterEdit;
class PageDialogs;

// The eight speed dial fields with their labels and the import button, shared by the
// Speed Dial tab and the wizard's speed dial page. A thin widget over SpeedDialPageLogic:
// 50 ms after a field gets the focus its key becomes the selected key and the button's
// caption names it; the button opens the picker (at most one; it closes with the panel)
// on the phone book that `phoneBook` gives at that moment, and the chosen number goes into
// the selected key's field. GUI thread only; the actions may open modal boxes.
class SpeedDialPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSelectDelayMs = 50;

  using PhoneBookSource = std::function<const pages::PhoneBookTable&()>;

  // `settings`, `dialogs` and what `phoneBook` refers to must outlive the panel.
  SpeedDialPanel(pages::SpeedDialPageKind kind, PhoneSettings& settings, PageDialogs& dialogs,
                 PhoneBookSource phoneBook, QWidget* parent = nullptr);
  ~SpeedDialPanel() override;

  pages::SpeedDialPageLogic& Logic() { return m_logic; }
  const pages::SpeedDialPageLogic& Logic() const { return m_logic; }
  // key must be 2..9.
  CFilterEdit& Field(int key) const;
  QLabel& Label(int key) const;
  QPushButton& ImportButton() const;
  // The open picker, or nullptr.
  SpeedDialPicker* Picker() const { return m_picker; }

  // Shows the logic's field texts.
  void Sync();
  // The import button, as a click on it does.
  void Import();
  // Closes the picker if one is open.
  void ClosePicker();
  // The Edit menu on the focused field; nothing when no field of the panel has the focus.
  void EditCommand(pages::EditCommand command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnFieldChanged(int key, const QString& text);
  void OnNumberChosen(const std::string& number);
  void OnSelectTimer();
  void ShowCaption();
  CFilterEdit* FocusedField() const;

  pages::SpeedDialPageLogic m_logic;
  PhoneSettings& m_settings;
  PageDialogs& m_dialogs;
  PhoneBookSource m_phoneBook;
  std::unique_ptr<Ui::SpeedDialPanel> m_ui;
  std::array<CFilterEdit*, pages::kSpeedDialKeyCount> m_fields{};
  std::array<QLabel*, pages::kSpeedDialKeyCount> m_labels{};
  QTimer m_selectTimer;
  int m_focusedKey = 0;
  QPointer<SpeedDialPicker> m_picker;
};

}  // namespace mivo::editors
