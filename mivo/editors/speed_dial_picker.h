#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "pages/phone_book_table.h"

namespace Ui {
class SpeedDialPicker;
}

class QTableWidget;

namespace mivo {
class MessagePort;
}

namespace mivo::editors {

// How the picker is opened. For the Speed Dial tab it comes up centred on the window with
// a 500 ms animation that expands it from its centre; for the wizard's page it just shows.
enum class PickerForm { kTab, kWizard };

// "Select Speed Dial Num": a modeless window listing the phone book's names and numbers
// (a copy of the list it was given, in that order) so that the user takes a number from it
// into a speed dial key. A click or double-click on a number cell asks for confirmation
// (OK and Cancel, warning icon); OK emits chosen() and the window fades out over 500 ms
// and deletes itself. A click on a name shows which columns to click; an empty cell does
// nothing. GUI thread only; the boxes are modal and run a nested loop.
class SpeedDialPicker : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAnimationMs = 500;

  // `messages` must outlive the window.
  SpeedDialPicker(const pages::PhoneBookTable& book, PickerForm form, MessagePort& messages,
                  QWidget* parent);
  ~SpeedDialPicker() override;

  PickerForm Form() const { return m_form; }
  QTableWidget& List() const;
  // True once a number was taken: the window is fading out and takes no more clicks.
  bool IsClosing() const { return m_closing; }

  // Shows the window as its form says (tab: centred on `parent`'s window, expanding).
  void Present();

  // A click or double-click on cell (row, column) of the list.
  void ChooseCell(int row, int column);

 signals:
  // The user confirmed the number of cell (row, column); `number` is that cell's text
  // (8-bit, Latin-1) as the confirmation named it.
  void chosen(int row, int column, const std::string& number);

 private:
  void FillList();
  void FadeOut();

  std::unique_ptr<Ui::SpeedDialPicker> m_ui;
  pages::PhoneBookTable m_book;
  PickerForm m_form;
  MessagePort& m_messages;
  bool m_asking = false;
  bool m_closing = false;
};

}  // namespace mivo::editors
