/*
 * Implements the speed dial page's logic for both the preference tab and the wizard page, keeping
 * one Latin-1 field text and one FieldCheck per key 2..9 at the same index. Text enters through
 * RefreshFromDocument, OnFieldChanged, TakeNumber and AdoptNumbers. The tab writes each change to
 * the PhoneSettings working values once it passes its check, while the wizard page only collects
 * texts until StoreIntoDocument. SetField keeps each check's last accepted text equal to its
 * field, and a refused change falls back to that text. The has-changes flag is raised only on the
 * tab.
 */
#include "pages/speed_dial_page_logic.h"

#include <utility>

#include "pages/editor_texts.h"
#include "pages/speed_dial_texts.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

// Shows the text in a box with no caption and no icon.
void Plain(MessagePort& messages, std::string_view text) {
  messages.MessageBox(text, {}, MessageIcon::kNone);
}

FieldCheck MakeCheck(const FieldFilterSpec& spec) {
  return FieldCheck(spec.label, spec.filter.kind, spec.star);
}

// Builds the checks in key order, so index 0 holds key 2's check and index 7 holds key 9's,
// matching Index().
std::array<FieldCheck, kSpeedDialKeyCount> MakeChecks(SpeedDialPageKind kind) {
  const auto make = [kind](int key) { return MakeCheck(SpeedDialFieldSettings(kind, key)); };
  return {make(2), make(3), make(4), make(5), make(6), make(7), make(8), make(9)};
}

}  // namespace

FieldFilterSpec SpeedDialFieldSettings(SpeedDialPageKind kind, int key) {
  FieldFilterSpec spec = FieldFilter(FilterField::kSpeedDialKey, key);
  if (kind == SpeedDialPageKind::kWizard) {
    // The wizard runs no change check; typing is the only filter, and the clipboard keys
    // copy, cut and paste.
    spec.changeCheck = false;
    spec.filter.allowed = WithClipboardKeys(kDialCharacters);
  }
  return spec;
}

std::string SpeedDialImportCaption(std::optional<int> key) {
  if (!key) return std::string(texts::kSpeedDialImport);
  // The selected key fills the %d of the caption, so key 5 names speed dial 5.
  return texts::Format(texts::kSpeedDialSetKey, *key);
}

PickerChoice ChoosePickerCell(const PhoneBookTable& book, int row, int column) {
  PickerChoice choice;
  // A cell outside the table or the picker's columns leaves the action at kNothing, with an empty
  // name and number.
  if (row < 0 || row >= book.Count() || column < 0 || column >= kPickerColumnCount) return choice;
  if (column == static_cast<int>(PhoneBookField::kName)) {
    choice.action = PickerChoice::Action::kNotANumber;
    return choice;
  }
  const PhoneBookEntry& entry = book.Row(row);
  // The column number doubles as the field index, so columns 1 to 3 read the entry's number
  // fields. This holds only while the picker's columns follow the phone book's field order.
  const std::string& number = entry[static_cast<PhoneBookField>(column)];
  // An empty number cell gives kNothing rather than asking.
  if (number.empty()) return choice;
  choice.action = PickerChoice::Action::kAsk;
  choice.name = entry[PhoneBookField::kName];
  choice.number = number;
  return choice;
}

SpeedDialPageLogic::SpeedDialPageLogic(SpeedDialPageKind kind)
    : m_kind(kind), m_checks(MakeChecks(kind)) {}

// Maps keys 2..9 to 0..7, so key 5 maps to 3. Nothing checks the range, so callers must pass only
// keys 2..9.
size_t SpeedDialPageLogic::Index(int key) { return static_cast<size_t>(key - kFirstSpeedDialKey); }

const std::string& SpeedDialPageLogic::FieldText(int key) const { return m_fields[Index(key)]; }

void SpeedDialPageLogic::SelectKey(int key) {
  // A key outside 2..9 is ignored, and the previous selection stays.
  if (key >= kFirstSpeedDialKey && key <= kLastSpeedDialKey) m_selected = key;
}

void SpeedDialPageLogic::SetField(int key, std::string text) {
  // The check learns the text first, so a later refused change returns the field to exactly this
  // text.
  m_checks[Index(key)].Accept(FromLatin1(text));
  m_fields[Index(key)] = std::move(text);
}

void SpeedDialPageLogic::RefreshFromDocument(const PhoneSettings& settings) {
  for (int key = kFirstSpeedDialKey; key <= kLastSpeedDialKey; ++key) {
    SetField(key, std::string(settings.WorkingText(SpeedDialRow(key))));
  }
}

void SpeedDialPageLogic::StoreIntoDocument(PhoneSettings& settings) {
  for (int key = kFirstSpeedDialKey; key <= kLastSpeedDialKey; ++key) {
    const std::string& text = FieldText(key);
    // The tab skips texts that equal their working value, so only real edits set the flag. The
    // wizard page writes all eight.
    if (!IsWizard() && settings.WorkingText(SpeedDialRow(key)) == text) continue;
    settings.SetWorkingText(SpeedDialRow(key), text);
    if (!IsWizard()) m_changed = true;
  }
}

bool SpeedDialPageLogic::AllFieldsStored(const PhoneSettings& settings) const {
  for (int key = kFirstSpeedDialKey; key <= kLastSpeedDialKey; ++key) {
    if (settings.WorkingText(SpeedDialRow(key)) != FieldText(key)) return false;
  }
  return true;
}

bool SpeedDialPageLogic::OnFieldChanged(int key, std::u32string_view text, bool focused,
                                        PhoneSettings& settings, MessagePort& messages) {
  // A key outside 2..9 is accepted without touching any state.
  if (key < kFirstSpeedDialKey || key > kLastSpeedDialKey) return true;
  const size_t index = Index(key);
  const std::string latin1 = ToLatin1(text);
  // Wizard edits, and changes made while the field has no focus, skip the check and leave the
  // working value alone.
  if (IsWizard() || !focused) {
    m_checks[index].Accept(text);
    m_fields[index] = latin1;
    return true;
  }
  // The flag looks at the text before it is written to the working value.
  const int row = SpeedDialRow(key);
  if (settings.WorkingText(row) != latin1) {
    m_changed = true;
  } else if (m_changed) {
    // The field takes the text before AllFieldsStored runs, so this key compares equal. The flag
    // clears only when all eight fields match their working values.
    m_fields[index] = latin1;
    if (AllFieldsStored(settings)) m_changed = false;
  }
  // An empty text skips the check. A refused text puts the field back to the last accepted text
  // and leaves the working value unchanged.
  if (!text.empty() && !m_checks[index].OnChange(text, messages)) {
    m_fields[index] = ToLatin1(m_checks[index].LastAccepted());
    return false;
  }
  m_checks[index].Accept(text);
  m_fields[index] = latin1;
  settings.SetWorkingText(row, latin1);
  return true;
}

bool SpeedDialPageLogic::CanImport(bool phoneBookEmpty, MessagePort& messages) const {
  const auto bookCheck = [&] {
    if (phoneBookEmpty) Plain(messages, texts::kBookEmpty);
    return !phoneBookEmpty;
  };
  const auto keyCheck = [&] {
    if (!m_selected) Plain(messages, texts::kSpeedDialNoKey);
    return m_selected.has_value();
  };
  // && stops at the first failing check, so only one message is shown. With no key selected and an
  // empty book, the wizard shows the key message and the tab shows the book message.
  if (IsWizard()) return keyCheck() && bookCheck();
  return bookCheck() && keyCheck();
}

bool SpeedDialPageLogic::TakeNumber(std::string_view number, PhoneSettings& settings,
                                    MessagePort& messages) {
  if (!m_selected) {
    if (!IsWizard()) Plain(messages, texts::kSpeedDialReceiveError);
    return false;
  }
  const int key = *m_selected;
  const FieldFilterSpec spec = SpeedDialFieldSettings(m_kind, key);
  // Cleans with the key's own filter, so characters outside the dial set are dropped before any
  // check.
  const std::u32string cleaned = CleanText(FromLatin1(number), spec.filter);
  if (IsWizard()) {
    SetField(key, ToLatin1(cleaned));
    return true;
  }
  // Checked under its own label; a refused number leaves the field as it was.
  FieldCheck importCheck = MakeCheck(FieldFilter(FilterField::kSpeedDialImport));
  // An empty cleaned number skips the check, and it then empties both the field and the working
  // value.
  if (!cleaned.empty() && !importCheck.OnChange(cleaned, messages)) return false;
  const std::string text = ToLatin1(cleaned);
  const int row = SpeedDialRow(key);
  // The comparison runs before the write, so the flag shows whether the import changed the stored
  // number.
  if (settings.WorkingText(row) != text) m_changed = true;
  SetField(key, text);
  settings.SetWorkingText(row, text);
  return true;
}

void SpeedDialPageLogic::AdoptNumbers(const std::array<std::string, kSpeedDialKeyCount>& numbers) {
  for (int key = kFirstSpeedDialKey; key <= kLastSpeedDialKey; ++key) {
    const std::string& number = numbers[Index(key)];
    // Compares with the field, not the working value. Nothing is written to the settings here.
    if (FieldText(key) == number) continue;
    if (!IsWizard()) m_changed = true;
    SetField(key, number);
  }
}

}  // namespace mivo::pages
