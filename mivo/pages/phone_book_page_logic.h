#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pages/field_check.h"
#include "pages/filter_fields.h"
#include "pages/filter_rules.h"
#include "pages/phone_book_csv.h"
#include "pages/phone_book_table.h"
#include "ports/message_port.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The two pages that edit the phone book: the preference window's "Phone Book" tab and
// the wizard's phone book page. The wizard's page has no modified flag and no change
// check, types fewer characters, reads CSV files more strictly (printable ASCII only,
// ending at the first empty line), checks for a number before anything else, and shows
// the first row when a row is selected with none chosen.
enum class PhoneBookPageKind { kPreferenceTab, kWizard };

// How one edit field of a phone book page filters its input (FieldFilter of the tab's
// fields; the wizard's fields type printable ASCII or digits only and run no check).
FieldFilterSpec FieldSettings(PhoneBookPageKind kind, PhoneBookField field);

// Asks the user for a file (a file dialog); nullopt when the user cancelled. The page
// widget shows the dialog with texts::kCsvDefaultName (Save only) and texts::kCsvFilter.
using FileChooser = std::function<std::optional<std::string>()>;

enum class EditCommand { kCut, kCopy, kPaste };

// The Edit menu on a page: Cut and Copy act on the focused field only when it has a
// selection, Paste always; nothing without a focused field.
bool EditCommandApplies(EditCommand command, bool fieldFocused, bool fieldHasSelection);

// The logic of a phone book page, below its widget. The widget shows Table() in its
// list and FieldText() in its five CFilterEdits, passes the user's actions in, and
// after each call brings the list, the fields and the focus (TakeNameFocusRequest) up
// to date from here. Calls that take a MessagePort may show modal boxes; the page's
// state is consistent before each box opens. Runs on the GUI thread.
class PhoneBookPageLogic {
 public:
  explicit PhoneBookPageLogic(PhoneBookPageKind kind);

  PhoneBookPageKind Kind() const { return m_kind; }
  const PhoneBookTable& Table() const { return m_table; }
  // The text a field shows (8-bit, Latin-1).
  const std::string& FieldText(PhoneBookField field) const;
  // The row last chosen with SelectRow, until an edit of the list forgets it.
  std::optional<int> RememberedRow() const { return m_remembered; }
  // The modified flag: set by Add, Modify, Delete and Load of the tab, cleared when the
  // document was saved (the list had been stored into it).
  bool HasChanges() const { return m_modified; }
  void OnDocumentSaved() { m_modified = false; }
  bool IsEmpty() const { return m_table.IsEmpty(); }
  // True once after an operation that moves the keyboard focus to the Name field.
  bool TakeNameFocusRequest();

  // The text of a field changed. With the focus in the field, the tab runs its change
  // check: false means the change was refused (the message has been shown) and the
  // widget sets the field back to FieldText(field). Otherwise the text is taken.
  bool OnFieldChanged(PhoneBookField field, std::u32string_view text, bool focused,
                      MessagePort& messages);

  // Add: a new row from the five fields as they stand; "Phone Book Data Can Not Exceed
  // %d !!" when 100 rows exist, "Phone Number Required!" without a number (fields kept).
  void Add(MessagePort& messages);
  // Modify: the remembered row takes the five fields, each without leading and trailing
  // white space, and moves to its place in name order; "Item Saved!" (information).
  // "Phone Number Required!" without a number (fields kept).
  void Modify(MessagePort& messages);
  // Delete: removes `selectedRow` (the list's selection) if it is a row, forgets the
  // remembered row, clears the fields.
  void Delete(std::optional<int> selectedRow);
  // Select row: remembers `row` and copies its cells into the fields.
  void SelectRow(std::optional<int> row);

  // Load: replaces the list by a phone book CSV file chosen by `chooseFile`. Refusals
  // ("Can not Open...", and those of ReadPhoneBookCsv: "File is Empty !!", "File Format
  // Error in record number %d!!..." with a hint at the format expected, ...) leave the list
  // as it was. More than 100 entries: the first 100 are loaded and "Phone Book data are
  // over %d !!..." is shown.
  void Load(MessagePort& messages, const FileChooser& chooseFile);
  // Save: "Phone Book is empty!" for an empty list, else writes the list to the file
  // chosen by `chooseFile` ("Can not Save %s file !!" or "Phone Book Save Error !!").
  void Save(MessagePort& messages, const FileChooser& chooseFile);

  // Refresh from the document: while the modified flag is clear and the document holds
  // at least one entry, the list is rebuilt from its working values.
  void RefreshFromDocument(const PhoneSettings& settings);
  // Store into the document: working PhBook_Count and records from the list.
  void StoreIntoDocument(PhoneSettings& settings) const { m_table.StoreInto(settings); }
  // Reload after an import from the phone: the list is rebuilt whatever the flag says,
  // the fields are cleared and Name gets the focus.
  void ReloadAfterImport(const PhoneSettings& settings);
  // The tab takes the list the wizard stored into the document, whatever its modified flag
  // says and even when that list is empty, so a later Apply writes the wizard's list and not
  // the tab's older one. A list that differs from the tab's sets the modified flag.
  void AdoptList(const PhoneBookTable& list);
  // The wizard's page takes the tab's list (unsaved changes included) when it is shown.
  void Prepare(const PhoneBookTable& list);

 private:
  bool IsWizard() const { return m_kind == PhoneBookPageKind::kWizard; }
  PhoneBookEntry FieldsAsEntry() const;
  void SetField(PhoneBookField field, std::string text);
  void ClearFieldsAndFocusName();
  void MarkModified();
  bool RequireNumber(MessagePort& messages) const;

  PhoneBookPageKind m_kind;
  PhoneBookTable m_table;
  std::array<std::string, kPhoneBookFieldCount> m_fields;
  std::array<FieldCheck, kPhoneBookFieldCount> m_checks;
  std::optional<int> m_remembered;
  bool m_modified = false;
  bool m_focusName = false;
};

}  // namespace mivo::pages
