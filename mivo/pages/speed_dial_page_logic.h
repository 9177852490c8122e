#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pages/field_check.h"
#include "pages/filter_fields.h"
#include "pages/phone_book_table.h"
#include "ports/message_port.h"
#include "settings/setting_parameter.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The keys 2 to 9, one speed dial number each, in SpeedDial_Num2 .. SpeedDial_Num9.
inline constexpr int kFirstSpeedDialKey = 2;
inline constexpr int kLastSpeedDialKey = 9;
inline constexpr int kSpeedDialKeyCount = kSpeedDialCount;

// The setting row of a key's number; key must be 2..9.
constexpr int SpeedDialRow(int key) { return kRowSpeedDialFirst + key - kFirstSpeedDialKey; }

// The preference window's "Speed Dial" tab and the wizard's speed dial page. The wizard's
// page runs no change check and keeps no has-changes flag; it checks for a selected key
// before it looks at the phone book, and stores all eight numbers when the wizard stores it.
enum class SpeedDialPageKind { kPreferenceTab, kWizard };

// How a key's field filters its input: the dial characters, at most 23 of them. The tab's
// fields type them with Backspace and check under "Speed Button %d Edit"; the wizard's also
// let the clipboard keys through and run no check.
FieldFilterSpec SpeedDialFieldSettings(SpeedDialPageKind kind, int key);

// The import button's caption: "Import from Phone Book" while no key is selected, else
// "Set Speed Dial %d Phone Number" with the key.
std::string SpeedDialImportCaption(std::optional<int> key);

// The columns of the picker window, in order; they are the phone book's first four fields.
inline constexpr int kPickerColumnCount = 4;

// What a click on cell (row, column) of the picker does.
struct PickerChoice {
  enum class Action {
    kNothing,     // no such cell, or an empty number
    kNotANumber,  // not a number column: "Please Click Any Item of ..." and stay open
    kAsk,         // ask "Do you want to add Name : %s , Num : %s to Speed Dial ?"
  };
  Action action = Action::kNothing;
  std::string name;  // kAsk: the row's name and the cell's number (8-bit, Latin-1)
  std::string number;
};
PickerChoice ChoosePickerCell(const PhoneBookTable& book, int row, int column);

// The logic of a speed dial page, below its widget: the eight fields' texts, the selected
// key, the has-changes flag. The widget shows FieldText() in its fields, passes the user's
// actions in, and after each call brings its fields and the import button's caption up to
// date from here. Calls that take a MessagePort may show modal boxes; the page's state is
// consistent before each box opens. Runs on the GUI thread.
class SpeedDialPageLogic {
 public:
  explicit SpeedDialPageLogic(SpeedDialPageKind kind);

  SpeedDialPageKind Kind() const { return m_kind; }
  // The text a key's field shows (8-bit, Latin-1); key must be 2..9.
  const std::string& FieldText(int key) const;
  // The key whose field last had the focus (the widget reports it 50 ms after the focus
  // arrived), or none.
  std::optional<int> SelectedKey() const { return m_selected; }
  void SelectKey(int key);
  // The tab's has-changes flag, cleared when the document was saved.
  bool HasChanges() const { return m_changed; }
  void OnDocumentSaved() { m_changed = false; }

  // Each field shows its key's working value (the tab's refresh, the wizard page's
  // prepare). Last accepted texts follow, so a refused change returns to these.
  void RefreshFromDocument(const PhoneSettings& settings);
  // The tab: every field whose text differs from its working value writes it there and
  // sets the flag. The wizard's page: all eight texts go into the working values. Nothing
  // is committed.
  void StoreIntoDocument(PhoneSettings& settings);

  // The text of a key's field changed. On the tab with the focus in the field: the flag is
  // set when the text differs from the working value (and cleared when it and every other
  // field equal theirs); then the change check under "Speed Button %d Edit": an accepted
  // (or empty) text is written to the working value at once; a refused one returns false
  // after the message, and the widget sets the field back to FieldText(key). Otherwise the
  // field only takes the text (the tab's Store writes it later).
  bool OnFieldChanged(int key, std::u32string_view text, bool focused, PhoneSettings& settings,
                      MessagePort& messages);

  // The import button. True when the picker may open. Otherwise a message has been shown:
  // "Phone Book is empty!" when `phoneBookEmpty`, "Please select a Speed Dial number." with
  // no key selected; the tab asks in this order, the wizard's page the other way round.
  bool CanImport(bool phoneBookEmpty, MessagePort& messages) const;

  // A number chosen in the picker goes into the selected key's field, cleaned as the field
  // cleans set text. The tab then runs the change check under "Import from PhoneBook Edit"
  // and writes an accepted number to the working value (setting the flag when it differs
  // from it); the wizard's page only takes the text. False when nothing changed: no key is
  // selected (the tab shows "Rcv Error , please Try again !!") or the check refused it.
  bool TakeNumber(std::string_view number, PhoneSettings& settings, MessagePort& messages);

  // The tab takes the numbers the wizard's page stored: its fields show them, and the flag
  // is set when one differs from what the field showed, so the window's title and the
  // save prompt know of the wizard's edit.
  void AdoptNumbers(const std::array<std::string, kSpeedDialKeyCount>& numbers);
  std::array<std::string, kSpeedDialKeyCount> Numbers() const { return m_fields; }

 private:
  bool IsWizard() const { return m_kind == SpeedDialPageKind::kWizard; }
  static size_t Index(int key);
  void SetField(int key, std::string text);
  bool AllFieldsStored(const PhoneSettings& settings) const;

  SpeedDialPageKind m_kind;
  std::array<std::string, kSpeedDialKeyCount> m_fields;
  std::array<FieldCheck, kSpeedDialKeyCount> m_checks;
  std::optional<int> m_selected;
  bool m_changed = false;
};

}  // namespace mivo::pages
