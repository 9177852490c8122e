#include "pages/phone_settings_page_logic.h"

#include <algorithm>

#include "pages/filter_rules.h"
#include "pages/phone_options_rows.h"
#include "settings/phone_settings.h"
#include "settings/settings_validation.h"
#include "text/utf8.h"

namespace mivo::pages {
namespace {

constexpr std::array<FilterField, kPhoneSettingsFieldCount> kFilterFields = {
    FilterField::kGreetingMessage, FilterField::kWelcomeMessage, FilterField::kVdpTimeToLive,
    FilterField::kVdpTransmitInterval, FilterField::kRingListPath};

constexpr std::array<int, kPhoneSettingsFieldCount> kFieldRows = {
    kRowDispGreetingMsg, kRowDispWelcomeMsg, kRowVdpTtl, kRowVdpTransmitInterval,
    kRowLocalRingListFilename};

// The settings the tab shows; RingToneFile follows from the others and is left out.
constexpr std::array<int, 16> kChangeRows = {
    kRowVdpEnable,           kRowVdpTransmitInterval,   kRowVdpTtl,         kRowNewFirmwareUpgrade,
    kRowNewFirmwareFilename, kRowLocalRingListFilename, kRowRingToneIndex,  kRowRingToneOutput,
    kRowRingToneName,        kRowDispGreetingMsg,       kRowDispWelcomeMsg, kRowBackLightType,
    kRowPhoneLogTftpWlan,    kRowSoftKeyIdle,           kRowSoftkeyCallUp,  kRowKeypadLockType};

bool IsNumber(PhoneSettingsField field) {
  return field == PhoneSettingsField::kVdpTtl || field == PhoneSettingsField::kVdpInterval;
}

// Decimal value of a text of digits (the number fields take no other); empty gives 0.
int32_t DecimalValue(std::u32string_view text) {
  int64_t value = 0;
  for (char32_t ch : text) {
    if (ch < U'0' || ch > U'9') break;
    value = std::min<int64_t>(value * 10 + (ch - U'0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

std::array<FieldCheck, kPhoneSettingsFieldCount> MakeChecks() {
  const auto make = [](PhoneSettingsField field) {
    const FieldFilterSpec spec = PhoneSettingsFieldSettings(field);
    return FieldCheck(spec.label, spec.filter.kind, spec.star);
  };
  return {make(PhoneSettingsField::kGreeting), make(PhoneSettingsField::kWelcome),
          make(PhoneSettingsField::kVdpTtl), make(PhoneSettingsField::kVdpInterval),
          make(PhoneSettingsField::kRingListPath)};
}

constexpr std::array<int, 3> kRingToneRows = {kRowRingToneIndex, kRowRingToneName,
                                              kRowRingToneFile};

bool IsRingToneRow(int row) {
  return std::find(kRingToneRows.begin(), kRingToneRows.end(), row) != kRingToneRows.end();
}

// Copies one value of `from` (its working or its committed copy) into the working copy of
// `to`.
void CopyToWorking(PhoneSettings& to, const PhoneSettings& from, int row, bool committed) {
  switch (to.Parameter(row).kind) {
    case kKindText:
    case kKindPath:
      to.SetWorkingText(row, committed ? from.CommittedText(row) : from.WorkingText(row));
      break;
    case kKindAddress:
      to.SetWorkingAddress(row, committed ? from.CommittedAddress(row) : from.WorkingAddress(row));
      break;
    default:
      to.SetWorkingNumber(row, committed ? from.CommittedNumber(row) : from.WorkingNumber(row));
  }
}

// The ring tone settings become committed as they are, the rest of the group keeps both of
// its copies. Commit copies the whole group, so the other rows lend it their committed
// values for the moment.
void CommitRingToneOnly(PhoneSettings& settings) {
  const PhoneSettings before = settings;
  for (int row = kRowVdpEnable; row <= kRowKeypadLockType; ++row) {
    if (!IsRingToneRow(row)) CopyToWorking(settings, before, row, /*committed=*/true);
  }
  settings.Commit(CommitGroup::kPhoneOptions);
  for (int row = kRowVdpEnable; row <= kRowKeypadLockType; ++row) {
    if (!IsRingToneRow(row)) CopyToWorking(settings, before, row, /*committed=*/false);
  }
}

bool RingToneUnchanged(const PhoneSettings& settings) {
  return std::all_of(kRingToneRows.begin(), kRingToneRows.end(), [&settings](int row) {
    return settings.WorkingValueText(row) == settings.CommittedValueText(row);
  });
}

}  // namespace

FieldFilterSpec PhoneSettingsFieldSettings(PhoneSettingsField field) {
  return FieldFilter(kFilterFields[static_cast<size_t>(field)]);
}

int PhoneSettingsFieldRow(PhoneSettingsField field) {
  return kFieldRows[static_cast<size_t>(field)];
}

PhoneSettingsPageLogic::PhoneSettingsPageLogic(PhoneSettings& settings)
    : m_settings(settings), m_checks(MakeChecks()) {}

FieldCheck& PhoneSettingsPageLogic::Check(PhoneSettingsField field) {
  return m_checks[static_cast<size_t>(field)];
}

void PhoneSettingsPageLogic::RefreshFromDocument(MessagePort& messages) {
  m_pathText = std::string(m_settings.WorkingText(kRowLocalRingListFilename));
  for (int i = 0; i < kPhoneSettingsFieldCount; ++i) {
    const auto field = static_cast<PhoneSettingsField>(i);
    const std::string value = FieldText(field);
    // The path is UTF-8 bytes; only what the user picked in a file dialog can hold more
    // than ASCII, since the field's check refuses it when typed.
    Check(field).Accept(field == PhoneSettingsField::kRingListPath ? text::CodePointsFromUtf8(value)
                                                                   : FromLatin1(value));
  }
  const std::string current = CurrentRingToneText(m_settings);
  const bool unchanged = RingToneUnchanged(m_settings);
  FillRingToneList(m_settings, m_pathText, m_ringList, m_ringTones, current, m_display,
                   m_application, messages);
  ApplyRingToneSelection(&m_settings, m_pathText, m_ringList, m_ringTones, m_display);
  // The list puts the tone settings in the form it shows them (a built-in tone under its
  // own name, the file from the list): that is no change of the user's.
  if (unchanged) CommitRingToneOnly(m_settings);
}

std::string PhoneSettingsPageLogic::FieldText(PhoneSettingsField field) const {
  const int row = PhoneSettingsFieldRow(field);
  if (IsNumber(field)) return std::to_string(m_settings.WorkingNumber(row));
  if (field == PhoneSettingsField::kRingListPath) return m_pathText;
  return std::string(m_settings.WorkingText(row));
}

bool PhoneSettingsPageLogic::OnFieldChanged(PhoneSettingsField field, std::u32string_view text,
                                            bool focused, MessagePort& messages) {
  FieldCheck& check = Check(field);
  if (focused && !text.empty() && !check.OnChange(text, messages)) return false;
  check.Accept(text);
  TakeFieldText(field, text);
  return true;
}

void PhoneSettingsPageLogic::TakeFieldText(PhoneSettingsField field, std::u32string_view typed) {
  const int row = PhoneSettingsFieldRow(field);
  if (IsNumber(field)) {
    m_settings.SetWorkingNumber(row, DecimalValue(typed));
  } else if (field == PhoneSettingsField::kRingListPath) {
    m_pathText = text::Utf8FromCodePoints(typed);
    if (m_pathText != m_settings.WorkingText(row)) m_settings.SetWorkingText(row, m_pathText);
  } else {
    m_settings.SetWorkingText(row, ToLatin1(typed));
  }
}

void PhoneSettingsPageLogic::SetChoice(int row, int value) {
  m_settings.SetWorkingNumber(row, value);
}

void PhoneSettingsPageLogic::ChooseRingTone(int position) {
  m_ringTones.selected = position;
  ApplyRingToneSelection(&m_settings, m_pathText, m_ringList, m_ringTones, m_display);
}

void PhoneSettingsPageLogic::ChooseRingListFile(const std::string& path, MessagePort& messages) {
  m_pathText = SetRingListPath(m_settings, path, m_ringList, m_ringTones, m_display, m_application,
                               messages);
  Check(PhoneSettingsField::kRingListPath).Accept(text::CodePointsFromUtf8(m_pathText));
}

bool PhoneSettingsPageLogic::StoreIntoDocument(MessagePort& messages) {
  if (!CheckPhoneSettings(&m_settings, messages)) return false;
  m_settings.Commit(CommitGroup::kPhoneOptions);
  return true;
}

bool PhoneSettingsPageLogic::HasChanges() const {
  return std::any_of(kChangeRows.begin(), kChangeRows.end(), [this](int row) {
    return m_settings.WorkingValueText(row) != m_settings.CommittedValueText(row);
  });
}

std::u32string ClampedNumberText(std::u32string_view text, int maximum) {
  if (DecimalValue(text) <= maximum) return std::u32string(text);
  const std::string digits = std::to_string(maximum);
  return std::u32string(digits.begin(), digits.end());
}

}  // namespace mivo::pages
