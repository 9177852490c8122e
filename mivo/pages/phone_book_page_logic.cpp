/*
 * Holds a phone book page's editable state and applies the widget's actions to it: the sorted
 * table, the five field texts with their change checks, the remembered row, and the modified and
 * focus flags. Field edits come in through OnFieldChanged or SetField, which keep each
 * FieldCheck's accepted text equal to its field. Add, Modify, Delete and SelectRow move data
 * between the fields and the table. Load and Save go through a FileChooser and the CSV helpers.
 * The refresh, import, adopt and prepare calls rebuild the table from settings or another page.
 * The kind decides the order of the number check, the CSV rules and whether the modified flag is
 * ever set.
 */
#include "pages/phone_book_page_logic.h"

#include <algorithm>
#include <utility>

#include "pages/editor_texts.h"
#include "pages/phone_book_file.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

bool IsNumberField(PhoneBookField field) {
  return field == PhoneBookField::kOffice || field == PhoneBookField::kHome ||
         field == PhoneBookField::kCell;
}

// Strips space, tab, CR, LF, VT and FF at both ends; empty or all-white text gives an empty
// string. Example: "  Ann \t" gives first 2 and last 4, so the substring has length 3 and is
// "Ann".
std::string Trimmed(std::string_view text) {
  constexpr std::string_view kWhite = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kWhite);
  return std::string(text.substr(first, last - first + 1));
}

void Plain(MessagePort& messages, std::string_view text) {
  messages.MessageBox(text, {}, MessageIcon::kNone);
}

// Slot i must hold the check for the field whose enum value is i, because m_checks and m_fields
// are both indexed by static_cast<size_t>(field).
std::array<FieldCheck, kPhoneBookFieldCount> MakeChecks(PhoneBookPageKind kind) {
  const auto make = [kind](PhoneBookField field) {
    const FieldFilterSpec spec = FieldSettings(kind, field);
    return FieldCheck(spec.label, spec.filter.kind, spec.star);
  };
  return {make(PhoneBookField::kName), make(PhoneBookField::kOffice), make(PhoneBookField::kHome),
          make(PhoneBookField::kCell), make(PhoneBookField::kEmail)};
}

}  // namespace

FieldFilterSpec FieldSettings(PhoneBookPageKind kind, PhoneBookField field) {
  constexpr std::array<FilterField, kPhoneBookFieldCount> kTabFields = {
      FilterField::kPhoneBookName, FilterField::kPhoneBookOffice, FilterField::kPhoneBookHome,
      FilterField::kPhoneBookCell, FilterField::kPhoneBookEmail};
  // The field's enum value indexes kTabFields, so that array has to list the fields in enum order.
  FieldFilterSpec spec = FieldFilter(kTabFields[static_cast<size_t>(field)]);
  if (kind == PhoneBookPageKind::kWizard) {
    // The wizard runs no change check; typing is the only filter.
    spec.changeCheck = false;
    // Office, Home and Cell take digits only, Name and Email any printable character, and both
    // keep the clipboard keys.
    spec.filter.allowed = IsNumberField(field) ? WithClipboardKeys(kDigitCharacters)
                                               : WithClipboardKeys(PrintableCharacters());
  }
  return spec;
}

bool EditCommandApplies(EditCommand command, bool fieldFocused, bool fieldHasSelection) {
  if (!fieldFocused) return false;
  // Example: in a focused field with no selection, Paste applies but Cut and Copy do not.
  return command == EditCommand::kPaste || fieldHasSelection;
}

PhoneBookPageLogic::PhoneBookPageLogic(PhoneBookPageKind kind)
    : m_kind(kind), m_checks(MakeChecks(kind)) {}

const std::string& PhoneBookPageLogic::FieldText(PhoneBookField field) const {
  return m_fields[static_cast<size_t>(field)];
}

// Returns the pending request and clears it, so a repeated call returns false until
// ClearFieldsAndFocusName sets it again.
bool PhoneBookPageLogic::TakeNameFocusRequest() { return std::exchange(m_focusName, false); }

bool PhoneBookPageLogic::OnFieldChanged(PhoneBookField field, std::u32string_view text,
                                        bool focused, MessagePort& messages) {
  const auto index = static_cast<size_t>(field);
  FieldCheck& check = m_checks[index];
  // The check runs only on the tab, with focus, on non-empty text; empty text and unfocused
  // changes are always taken. On refusal the stored field falls back to the check's last accepted
  // text, which the widget then restores.
  if (focused && !IsWizard() && !text.empty() && !check.OnChange(text, messages)) {
    m_fields[index] = ToLatin1(check.LastAccepted());
    return false;
  }
  check.Accept(text);
  m_fields[index] = ToLatin1(text);
  return true;
}

void PhoneBookPageLogic::Add(MessagePort& messages) {
  // The wizard's page asks for a number before it looks at the row count.
  if (IsWizard() && !RequireNumber(messages)) return;
  if (m_table.IsFull()) {
    Plain(messages, texts::Format(texts::kBookFull, kPhoneBookCapacity));
    return;
  }
  // On the tab a full book is reported before a missing number.
  if (!IsWizard() && !RequireNumber(messages)) return;
  // The fields go in untrimmed, unlike Modify, and Insert puts the entry at its place in name
  // order.
  m_table.Insert(FieldsAsEntry());
  MarkModified();
  // An insertion can shift rows, so the remembered index might now name a different entry.
  m_remembered.reset();
  ClearFieldsAndFocusName();
}

void PhoneBookPageLogic::Modify(MessagePort& messages) {
  if (IsWizard() && !RequireNumber(messages)) return;
  // Without a remembered row nothing is replaced and no message is shown.
  if (!m_remembered) {
    // The tab clears the fields; the wizard's page keeps them.
    if (!IsWizard()) ClearFieldsAndFocusName();
    return;
  }
  // On the tab this is the only number check, and it runs after the remembered-row test.
  if (!RequireNumber(messages)) return;
  PhoneBookEntry entry;
  for (size_t i = 0; i < m_fields.size(); ++i) entry.fields[i] = Trimmed(m_fields[i]);
  // Replace erases and reinserts, so the row can move; this is why the remembered index is dropped
  // afterwards.
  m_table.Replace(*m_remembered, std::move(entry));
  MarkModified();
  m_remembered.reset();
  ClearFieldsAndFocusName();
  messages.MessageBox(texts::kItemSaved, kWarningCaption, MessageIcon::kInformation);
}

void PhoneBookPageLogic::Delete(std::optional<int> selectedRow) {
  // Erase ignores an out-of-range row, and then the flag stays as it was; the fields are cleared
  // either way.
  if (selectedRow && m_table.Erase(*selectedRow)) MarkModified();
  // The remembered row would now name the row that moved into its place.
  m_remembered.reset();
  ClearFieldsAndFocusName();
}

void PhoneBookPageLogic::SelectRow(std::optional<int> row) {
  // An out-of-range row or no row leaves the remembered row and the fields unchanged.
  if (IsWizard() && !row && !m_table.IsEmpty()) row = 0;
  if (!row || *row < 0 || *row >= m_table.Count()) return;
  m_remembered = row;
  for (int i = 0; i < kPhoneBookFieldCount; ++i) {
    // SetField also resets each check's accepted text, so a refused edit falls back to the row's
    // text.
    SetField(static_cast<PhoneBookField>(i), m_table.Row(*row).fields[static_cast<size_t>(i)]);
  }
}

void PhoneBookPageLogic::Load(MessagePort& messages, const FileChooser& chooseFile) {
  const std::optional<std::string> path = chooseFile();
  if (!path) return;
  std::string bytes;
  if (!ReadPhoneBookFile(*path, bytes)) {
    Plain(messages, texts::Format(texts::kCannotOpen, path->c_str()));
    return;
  }
  CsvRules rules;
  rules.eightBitLetters = !IsWizard();
  rules.stopAtEmptyLine = IsWizard();
  CsvLoad read = ReadPhoneBookCsv(bytes, *path, rules);
  // A refusal leaves the table, the remembered row and the flag untouched.
  if (!read.refusal.empty()) {
    Plain(messages, read.refusal);
    return;
  }
  CsvEntries& loaded = read.loaded;
  // The table is replaced only after a successful read; the fields keep their text.
  MarkModified();
  m_table.Clear();
  m_remembered.reset();
  for (PhoneBookEntry& entry : loaded.entries) m_table.Insert(std::move(entry));
  // The truncation message opens after the first entries are already in the table.
  if (loaded.truncated) Plain(messages, texts::Format(texts::kTooManyEntries, kPhoneBookCapacity));
}

void PhoneBookPageLogic::Save(MessagePort& messages, const FileChooser& chooseFile) {
  // An empty list is refused before the chooser opens.
  if (m_table.IsEmpty()) {
    Plain(messages, texts::kBookEmpty);
    return;
  }
  const std::optional<std::string> path = chooseFile();
  if (!path) return;
  switch (SavePhoneBookFile(*path, m_table.Rows())) {
    case CsvSaveStatus::kSaved:
      break;
    case CsvSaveStatus::kCannotOpen:
      Plain(messages, texts::Format(texts::kCannotSave, path->c_str()));
      break;
    case CsvSaveStatus::kWriteError:
      Plain(messages, texts::kSaveError);
      break;
  }
}

void PhoneBookPageLogic::RefreshFromDocument(const PhoneSettings& settings) {
  // Unsaved tab changes are never overwritten. A document count below 1 also leaves the table as
  // it is, even when the table is non-empty.
  if (m_modified || settings.WorkingNumber(kRowPhBookCount) < 1) return;
  m_table.LoadFrom(settings);
  m_remembered.reset();
}

void PhoneBookPageLogic::ReloadAfterImport(const PhoneSettings& settings) {
  // Unlike RefreshFromDocument, this ignores the flag and the document's count, and it does not
  // clear the flag.
  m_table.LoadFrom(settings);
  m_remembered.reset();
  ClearFieldsAndFocusName();
}

void PhoneBookPageLogic::AdoptList(const PhoneBookTable& list) {
  const auto rows = list.Rows();
  // Rows are compared entry by entry. Equal lists, two empty ones included, leave the flag and the
  // remembered row as they are.
  if (std::equal(rows.begin(), rows.end(), m_table.Rows().begin(), m_table.Rows().end())) return;
  m_table = list;
  m_remembered.reset();
  MarkModified();
}

void PhoneBookPageLogic::Prepare(const PhoneBookTable& list) {
  // Leaves the flag and the field texts unchanged.
  m_table = list;
  m_remembered.reset();
}

PhoneBookEntry PhoneBookPageLogic::FieldsAsEntry() const {
  PhoneBookEntry entry;
  entry.fields = m_fields;
  return entry;
}

void PhoneBookPageLogic::SetField(PhoneBookField field, std::string text) {
  const auto index = static_cast<size_t>(field);
  // The check and the field take the same text, which keeps them equal.
  m_checks[index].Accept(FromLatin1(text));
  m_fields[index] = std::move(text);
}

void PhoneBookPageLogic::ClearFieldsAndFocusName() {
  for (int i = 0; i < kPhoneBookFieldCount; ++i) SetField(static_cast<PhoneBookField>(i), {});
  m_focusName = true;
}

void PhoneBookPageLogic::MarkModified() {
  // The wizard never sets the flag, so its HasChanges stays false.
  if (!IsWizard()) m_modified = true;
}

bool PhoneBookPageLogic::RequireNumber(MessagePort& messages) const {
  // The number test is made on the untrimmed fields.
  if (FieldsAsEntry().HasNumber()) return true;
  Plain(messages, texts::kNumberRequired);
  return false;
}

}  // namespace mivo::pages
