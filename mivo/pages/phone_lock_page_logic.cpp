/*
 * Holds a phone lock page's three boxes and two password fields over a PhoneSettings reference. On
 * the tab, every box change and new-password edit goes at once into the working values through
 * WriteBoxes and OnFieldChanged, and StoreIntoDocument checks the fields before committing the
 * PhoneLock group. The wizard keeps its values in members until StoreWizard writes them, without a
 * commit. ResetRule and ChangeRule keep reset and change from both being set and empty the fields
 * when change is off.
 */
#include "pages/phone_lock_page_logic.h"

#include "pages/phone_options_rows.h"
#include "pages/phone_settings_texts.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

size_t Index(PhoneLockField field) { return static_cast<size_t>(field); }

void Plain(MessagePort& messages, std::string_view text) {
  messages.MessageBox(text, {}, MessageIcon::kNone);
}

std::array<FieldCheck, 2> MakeChecks(PhoneLockPageKind kind) {
  const auto make = [kind](PhoneLockField field) {
    const FieldFilterSpec spec = PhoneLockFieldSettings(kind, field);
    return FieldCheck(spec.label, spec.filter.kind, spec.star);
  };
  return {make(PhoneLockField::kNewPassword), make(PhoneLockField::kVerifyPassword)};
}

}  // namespace

FieldFilterSpec PhoneLockFieldSettings(PhoneLockPageKind kind, PhoneLockField field) {
  FieldFilterSpec spec =
      FieldFilter(field == PhoneLockField::kNewPassword ? FilterField::kNewPassword
                                                        : FilterField::kVerifyNewPassword);
  // The wizard loses only the change check; its typing filter stays the tab's.
  if (kind == PhoneLockPageKind::kWizard) spec.changeCheck = false;
  return spec;
}

PhoneLockPageLogic::PhoneLockPageLogic(PhoneLockPageKind kind, PhoneSettings& settings)
    : m_kind(kind), m_settings(settings), m_checks(MakeChecks(kind)) {}

const std::string& PhoneLockPageLogic::FieldText(PhoneLockField field) const {
  return m_fields[Index(field)];
}

void PhoneLockPageLogic::SetField(PhoneLockField field, std::string text) {
  m_checks[Index(field)].Accept(FromLatin1(text));
  m_fields[Index(field)] = std::move(text);
}

void PhoneLockPageLogic::WriteBoxes() {
  // On the wizard the boxes live only in members until StoreWizard.
  if (!IsTab()) return;
  m_settings.SetWorkingNumber(kRowPhoneLockEnable, m_lock ? kEnable : kDisable);
  m_settings.SetWorkingNumber(kRowResetPhoneLockPw, m_reset ? kEnable : kDisable);
  m_settings.SetWorkingNumber(kRowChangePhoneLockPw, m_change ? kEnable : kDisable);
}

void PhoneLockPageLogic::SetLockEnabled(bool checked) {
  m_lock = checked;
  WriteBoxes();
}

void PhoneLockPageLogic::ResetRule() {
  // The box the user did not just tick is cleared. The mutual calls stop after one step, because
  // each clears a flag first. Example: change is on and the user ticks reset, so change becomes
  // false and ChangeRule writes the boxes and empties the passwords; ResetRule then writes and
  // empties again.
  if (m_reset && m_change) {
    m_change = false;
    ChangeRule();
  }
  WriteBoxes();
  EmptyPasswords();
}

void PhoneLockPageLogic::ChangeRule() {
  if (m_reset && m_change) {
    m_reset = false;
    ResetRule();
  }
  WriteBoxes();
  // Turning change on keeps whatever is typed; turning it off empties the fields.
  if (!m_change) EmptyPasswords();
}

void PhoneLockPageLogic::EmptyPasswords() {
  SetField(PhoneLockField::kNewPassword, {});
  SetField(PhoneLockField::kVerifyPassword, {});
  // A password the disabled field no longer shows would make the two fields differ on
  // Apply with no way left to make them agree.
  if (IsTab()) m_settings.SetWorkingText(kRowPhoneLockPw, "");
}

void PhoneLockPageLogic::SetReset(bool checked) {
  m_reset = checked;
  ResetRule();
}

void PhoneLockPageLogic::SetChange(bool checked) {
  m_change = checked;
  ChangeRule();
}

bool PhoneLockPageLogic::OnFieldChanged(PhoneLockField field, std::u32string_view text,
                                        bool focused, MessagePort& messages) {
  FieldCheck& check = m_checks[Index(field)];
  // On refusal the field is left unchanged, and the widget restores it from FieldText.
  if (IsTab() && focused && !text.empty() && !check.OnChange(text, messages)) return false;
  check.Accept(text);
  m_fields[Index(field)] = ToLatin1(text);
  if (IsTab() && field == PhoneLockField::kNewPassword) {
    // Only the new password goes to PhoneLockPW; the verification stays in m_fields.
    m_settings.SetWorkingText(kRowPhoneLockPw, m_fields[Index(field)]);
  }
  return true;
}

void PhoneLockPageLogic::RefreshFromDocument() {
  m_lock = m_settings.WorkingNumber(kRowPhoneLockEnable) == kEnable;
  m_reset = m_settings.WorkingNumber(kRowResetPhoneLockPw) == kEnable;
  m_change = m_settings.WorkingNumber(kRowChangePhoneLockPw) == kEnable;
  // With change off, or with both boxes set, the passwords and PhoneLockPW are emptied here, so
  // the next line reads an empty password. Only with change on and reset off do PhoneLockPW and
  // the verification survive.
  ChangeRule();
  SetField(PhoneLockField::kNewPassword, std::string(m_settings.WorkingText(kRowPhoneLockPw)));
}

bool PhoneLockPageLogic::StoreIntoDocument(MessagePort& messages) {
  // The mismatch test runs first; with change off both fields are empty and match.
  if (FieldText(PhoneLockField::kVerifyPassword) != FieldText(PhoneLockField::kNewPassword)) {
    Plain(messages, texts::kPhoneLockMismatch);
    return false;
  }
  if (m_change && FieldText(PhoneLockField::kNewPassword).empty()) {
    Plain(messages, texts::kPhoneLockBlank);
    return false;
  }
  // Emptying before the commit makes the committed PhoneLockPW empty.
  if (m_reset) EmptyPasswords();
  m_settings.Commit(CommitGroup::kPhoneLock);
  return true;
}

bool PhoneLockPageLogic::HasChanges() const {
  // The boxes are compared working against committed; the password is judged only by the fields
  // against their saved copies.
  for (int row : {kRowPhoneLockEnable, kRowResetPhoneLockPw, kRowChangePhoneLockPw}) {
    if (m_settings.WorkingNumber(row) != m_settings.CommittedNumber(row)) return true;
  }
  return m_fields != m_savedFields;
}

void PhoneLockPageLogic::ResetAfterImport() {
  // Commit copies the whole group; PhoneLock itself keeps each of its two values.
  const int32_t lockWorking = m_settings.WorkingNumber(kRowPhoneLockEnable);
  // Setting the working PhoneLock to its committed value makes the commit leave that copy
  // unchanged; the working value is restored afterwards.
  m_settings.SetWorkingNumber(kRowPhoneLockEnable, m_settings.CommittedNumber(kRowPhoneLockEnable));
  m_settings.SetWorkingNumber(kRowResetPhoneLockPw, kDisable);
  m_settings.SetWorkingNumber(kRowChangePhoneLockPw, kDisable);
  m_settings.SetWorkingText(kRowPhoneLockPw, "");
  m_settings.Commit(CommitGroup::kPhoneLock);
  m_settings.SetWorkingNumber(kRowPhoneLockEnable, lockWorking);
  // With empty saved copies, any non-empty field counts as a change.
  m_savedFields = {};
  RefreshFromDocument();
}

void PhoneLockPageLogic::TakeVerifyFromNewPassword(MessagePort& messages) {
  const std::u32string text = FromLatin1(FieldText(PhoneLockField::kNewPassword));
  FieldCheck& check = m_checks[Index(PhoneLockField::kVerifyPassword)];
  // Runs the verification check as if the new password had been typed into it; on refusal the
  // verification falls back to its last accepted text.
  if (!text.empty() && !check.OnChange(text, messages)) {
    m_fields[Index(PhoneLockField::kVerifyPassword)] = ToLatin1(check.LastAccepted());
    return;
  }
  SetField(PhoneLockField::kVerifyPassword, ToLatin1(text));
}

void PhoneLockPageLogic::Prepare(std::string_view verify) {
  m_lock = m_settings.WorkingNumber(kRowPhoneLockEnable) == kEnable;
  m_reset = m_settings.WorkingNumber(kRowResetPhoneLockPw) == kEnable;
  m_change = m_settings.WorkingNumber(kRowChangePhoneLockPw) == kEnable;
  ChangeRule();
  // With change off, ChangeRule has already emptied both fields; the wizard's EmptyPasswords
  // leaves PhoneLockPW alone.
  if (!m_change) return;
  SetField(PhoneLockField::kNewPassword, std::string(m_settings.WorkingText(kRowPhoneLockPw)));
  SetField(PhoneLockField::kVerifyPassword, std::string(verify));
}

bool PhoneLockPageLogic::StoreWizard(MessagePort& messages) {
  if (FieldText(PhoneLockField::kVerifyPassword) != FieldText(PhoneLockField::kNewPassword)) {
    Plain(messages, texts::kPhoneLockMismatch);
    return false;
  }
  // Writes working values only: no commit and, unlike the tab, no blank check.
  m_settings.SetWorkingNumber(kRowPhoneLockEnable, m_lock ? kEnable : kDisable);
  m_settings.SetWorkingNumber(kRowResetPhoneLockPw, m_reset ? kEnable : kDisable);
  m_settings.SetWorkingNumber(kRowChangePhoneLockPw, m_change ? kEnable : kDisable);
  m_settings.SetWorkingText(kRowPhoneLockPw, FieldText(PhoneLockField::kNewPassword));
  return true;
}

}  // namespace mivo::pages
