/*
 * Holds every setting row's value as raw bytes in per-group buffers, each row owning a slot at its
 * table offset with a working copy and a committed copy. Text from a file or dialog reaches a row
 * through FindParameter, gets an item index or a verdict from CheckValue, and goes into the
 * working copy through StoreValue. Commit and its groups copy working to committed, and ValueText
 * and FormatLine read the committed copy back as text. Index kinds keep two 4-byte integers, text
 * kinds two zero-ended buffers, and addresses four interleaved working/committed octet pairs.
 */
#include "settings/phone_settings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "settings/setting_table.h"
#include "settings/settings_ui.h"
#include "text/ascii.h"

namespace mivo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal digits of text as a number, saturating at `limit`; 0 when the
// text does not start with a digit.
int64_t LeadingNumber(std::string_view text, int64_t limit = std::numeric_limits<int32_t>::max()) {
  int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    const int64_t digit = c - '0';
    // The test is value * 10 + digit > limit rearranged so that nothing overflows, and once
    // saturated every further digit keeps the limit: with limit 100000, "1000001" gives 100000 and
    // "256." gives 256.
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  return value;
}

// An empty text is not all digits, so an empty number value is refused.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Visits the items of an option list ("On/Off") in order until `found(index, item)` says
// so; that item's index, or -1.
template <typename Found>
int32_t FindOptionItem(std::string_view options, Found found) {
  // Empty items count: "On//Off" has "Off" at index 2, and an empty list has one empty item at
  // index 0.
  int32_t index = 0;
  for (size_t start = 0;; ++index) {
    const size_t slash = options.find('/', start);
    const std::string_view item =
        options.substr(start, slash == std::string_view::npos ? options.npos : slash - start);
    if (found(index, item)) return index;
    if (slash == std::string_view::npos) return -1;
    start = slash + 1;
  }
}

// The item of an option list with index `index`, or false when there is none.
bool OptionItem(std::string_view options, int32_t index, std::string_view& item) {
  // A negative index names no item, so a stored -1 reads as an empty value.
  if (index < 0) return false;
  return FindOptionItem(options, [&](int32_t at, std::string_view candidate) {
           if (at != index) return false;
           item = candidate;
           return true;
         }) >= 0;
}

// Index of the first item equal to value ignoring case, or -1.
int32_t OptionIndex(std::string_view options, std::string_view value) {
  return FindOptionItem(options, [&](int32_t, std::string_view item) {
    return text::EqualIgnoringAsciiCase(item, value);
  });
}

// The four numbers of a dotted address: the first three parts and the rest after
// the third "." read from their leading digits. false for fewer than three "." or
// an empty fourth part.
bool AddressParts(std::string_view text, std::array<int64_t, 4>& parts) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) return false;
    parts[static_cast<size_t>(i)] = LeadingNumber(text.substr(start, dot - start), 100000);
    start = dot + 1;
  }
  const std::string_view rest = text.substr(start);
  if (rest.empty()) return false;
  parts[3] = LeadingNumber(rest, 100000);
  return true;
}

// byLowerName's keys are views into lowerNames, so those strings must not move once the map is
// filled.
struct NameIndex {
  std::vector<std::string> lowerNames;                    // keys of byLowerName, row order
  std::unordered_map<std::string_view, int> byLowerName;  // first row of each name
};

const NameIndex& Names() {
  // Never destroyed: a program gives nothing back at its exit.
  static const NameIndex& index = *new NameIndex([] {
    NameIndex names;
    const auto table = SettingTable();
    // Reserving the full size keeps each string where it is while the vector fills, and moving the
    // vector keeps its elements in place.
    names.lowerNames.reserve(kSettingRowCount);
    names.byLowerName.reserve(kSettingRowCount);
    for (int row = 0; row < kSettingRowCount; ++row) {
      names.lowerNames.push_back(text::AsciiLowered(table[static_cast<size_t>(row)].Name()));
    }
    // try_emplace keeps the first row, so a name shared by several rows finds the lowest of them.
    for (int row = 0; row < kSettingRowCount; ++row) {
      names.byLowerName.try_emplace(names.lowerNames[static_cast<size_t>(row)], row);
    }
    return names;
  }());
  return index;
}

// Each group is sized to the end of its farthest slot, so every row's slot lies inside its buffer.
std::array<size_t, kValueGroupCount> GroupSizes() {
  std::array<size_t, kValueGroupCount> sizes{};
  const auto table = SettingTable();
  for (int row = 0; row < kSettingRowCount; ++row) {
    const SettingParameter& p = table[static_cast<size_t>(row)];
    const auto index = static_cast<size_t>(ValueGroupIndex(p.group));
    sizes[index] = std::max(sizes[index], static_cast<size_t>(p.offset + SlotSize(p.kind)));
  }
  return sizes;
}

// Kinds stored as a 4-byte working integer followed by a 4-byte committed one.
bool IsIndexKind(int32_t kind) {
  return kind == kKindChoice || kind == kKindList || kind == kKindNumber;
}
bool IsTextKind(int32_t kind) { return kind == kKindText || kind == kKindPath; }
// One byte past the capacity for the terminating zero; the committed copy follows the working one
// at this distance.
size_t TextSlotSize(int32_t kind) {
  return kind == kKindPath ? kPathCapacity + 1 : kTextCapacity + 1;
}

}  // namespace

// Zero-filled buffers of the right sizes, the start from which the defaults are built.
PhoneSettings::PhoneSettings(Blank) {
  const auto sizes = GroupSizes();
  for (size_t i = 0; i < m_groups.size(); ++i) m_groups[i].assign(sizes[i], 0);
}

PhoneSettings::PhoneSettings() {
  // The defaults are checked and stored once; every new set of settings copies them.
  static const PhoneSettings& defaults = *new PhoneSettings([] {
    PhoneSettings settings{Blank{}};
    settings.SetDefaults();
    return settings;
  }());
  // Copying the byte buffers gives the new set the defaults' working and committed copies.
  m_groups = defaults.m_groups;
}

const SettingParameter& PhoneSettings::Parameter(int row) const {
  static constexpr SettingParameter kNoParameter{};
  // Rows outside the table get an empty parameter instead of an index past the table.
  if (row < 0 || row >= kSettingRowCount) return kNoParameter;
  return SettingTable()[static_cast<size_t>(row)];
}

uint8_t* PhoneSettings::SlotBytes(int row) {
  const SettingParameter& p = Parameter(row);
  return m_groups[static_cast<size_t>(ValueGroupIndex(p.group))].data() + p.offset;
}

const uint8_t* PhoneSettings::SlotBytes(int row) const {
  const SettingParameter& p = Parameter(row);
  return m_groups[static_cast<size_t>(ValueGroupIndex(p.group))].data() + p.offset;
}

void PhoneSettings::SetDefaults(SettingsUi* ui) {
  // Rows without a default text keep all-zero slots: item 0, an empty text, 0.0.0.0.
  for (auto& group : m_groups) std::fill(group.begin(), group.end(), 0);
  for (int row = 0; row < kSettingRowCount; ++row) {
    const std::string_view value = DefaultValueText(row);
    if (value.empty()) continue;
    // The check's item index is stored even when the check fails, so a choice whose default is not
    // in its list stores index 0.
    const CheckResult check = CheckValue(row, value);
    StoreValue(row, value, check.itemIndex);
    // Both copies, as stored: no normalisation for defaults.
    uint8_t* slot = SlotBytes(row);
    const int32_t kind = Parameter(row).kind;
    if (IsIndexKind(kind)) {
      std::memcpy(slot + 4, slot, 4);
    } else if (IsTextKind(kind)) {
      std::memcpy(slot + TextSlotSize(kind), slot, TextSlotSize(kind));
    } else if (kind == kKindAddress) {
      for (int i = 0; i < 4; ++i) slot[2 * i + 1] = slot[2 * i];
    }
  }
  if (ui != nullptr) ui->NotifyAllViews(UpdateHint::kSettingsReplaced, {});
}

int PhoneSettings::FindParameter(std::string_view name) const {
  const NameIndex& names = Names();
  int found = -1;
  // A row's name fits its kNameSize bytes: a longer name is none of them, in any case.
  if (name.size() < static_cast<size_t>(kNameSize)) {
    // The size test above keeps the lower-cased copy inside this fixed buffer.
    std::array<char, kNameSize> lower;
    std::transform(name.begin(), name.end(), lower.begin(), text::AsciiLower);
    const auto it = names.byLowerName.find(std::string_view(lower.data(), name.size()));
    if (it != names.byLowerName.end()) found = it->second;
  }
  // A legacy name maps to its current name's row, and when both lookups match, the lower of the
  // two rows wins.
  const std::string_view current = LegacyCurrentName(name);
  if (!current.empty()) {
    const int legacyRow = RowOfName(current);
    if (legacyRow >= 0 && (found < 0 || legacyRow < found)) found = legacyRow;
  }
  return found;
}

CheckResult PhoneSettings::CheckValue(int row, std::string_view value) const {
  if (row < 0 || row >= kSettingRowCount) return {kCheckNotAvailable, 0};
  const SettingParameter& p = Parameter(row);
  const std::string_view rule = p.Constraint();
  switch (p.kind) {
    case kKindChoice:
    case kKindList: {
      // Case-blind match of the value against the "/" list in the row's constraint; the index is
      // what StoreValue later keeps.
      const int32_t index = OptionIndex(rule, value);
      if (index < 0) return {kCheckNotAvailable, 0};
      return {kCheckAccepted, index};
    }
    case kKindNumber: {
      // Digits only, so signs and blanks are refused: with constraint "1-65535", "70000" is out of
      // range, and a constraint holding no "-" accepts only its one number.
      if (!AllDigits(value)) return {kCheckNotAvailable, 0};
      const int64_t number = LeadingNumber(value, std::numeric_limits<int64_t>::max() / 10);
      const size_t dash = rule.find('-');
      if (dash != std::string_view::npos) {
        const int64_t minimum = LeadingNumber(rule.substr(0, dash));
        const int64_t maximum = LeadingNumber(rule.substr(dash + 1));
        if (number < minimum || number > maximum) return {kCheckOutOfRange, 0};
      } else if (number != LeadingNumber(rule)) {
        return {kCheckOutOfRange, 0};
      }
      return {kCheckAccepted, 0};
    }
    case kKindText:
    case kKindPath:
      // The constraint's leading number is the longest value in bytes: with "32", a 33-byte value
      // is too long.
      if (static_cast<int64_t>(value.size()) > LeadingNumber(rule)) return {kCheckTooLong, 0};
      return {kCheckAccepted, 0};
    case kKindAddress: {
      std::array<int64_t, 4> parts{};
      if (!AddressParts(value, parts)) return {kCheckBadAddress, 0};
      const bool mask = text::ContainsLowerAscii(p.Name(), "mask");
      const bool ok = parts[0] >= 1 && parts[0] <= 255 && parts[1] <= 255 && parts[2] <= 255 &&
                      parts[3] >= (mask ? 0 : 1) && parts[3] <= 255;
      return {ok ? kCheckAccepted : kCheckBadAddress, 0};
    }
    default:
      return {kCheckNotAvailable, 0};
  }
}

bool PhoneSettings::IsSecuritySetting(std::string_view name) {
  return mivo::IsSecuritySetting(name);
}

bool PhoneSettings::IsStaticAddress(std::string_view name, int profile) {
  return mivo::IsStaticAddress(name, profile);
}

bool PhoneSettings::StoreValue(int row, std::string_view value, int32_t itemIndex) {
  if (row < 0 || row >= kSettingRowCount) return false;
  const int32_t kind = Parameter(row).kind;
  uint8_t* slot = SlotBytes(row);
  // The item index comes from the caller's check; value is not read for these kinds.
  if (kind == kKindChoice || kind == kKindList) {
    std::memcpy(slot, &itemIndex, 4);
    return true;
  }
  if (kind == kKindNumber) {
    // Stored without a range check: digits past the int32 range saturate, so "99999999999" stores
    // 2147483647, and a value not starting with a digit stores 0.
    const auto number = static_cast<int32_t>(LeadingNumber(value));
    std::memcpy(slot, &number, 4);
    return true;
  }
  if (IsTextKind(kind)) {
    const size_t size = TextSlotSize(kind);
    // With a capacity of 4, "ab  cd" is cut to "ab  " and then trimmed to "ab"; an uncut value
    // keeps its blanks.
    size_t length = std::min(value.size(), size - 1);
    // The reader trims blanks from a value's ends, so blanks that a cut leaves at the
    // end would not read back from a written file.
    if (length < value.size()) {
      while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t')) --length;
    }
    std::memset(slot, 0, size);
    if (length > 0) std::memcpy(slot, value.data(), length);
    return true;
  }
  if (kind == kKindAddress) {
    std::array<int64_t, 4> parts{};
    // A bad address or a part above 255 leaves the slot as it was and returns false; an octet 0 is
    // stored as is, and only CommitRow normalises it.
    if (!AddressParts(value, parts)) return false;
    if (std::any_of(parts.begin(), parts.end(), [](int64_t part) { return part > 255; })) {
      return false;
    }
    for (size_t i = 0; i < 4; ++i) slot[2 * i] = static_cast<uint8_t>(parts[i]);
    return true;
  }
  return false;
}

int32_t PhoneSettings::NumberOf(int row, Copy copy) const {
  if (row < 0 || row >= kSettingRowCount || !IsIndexKind(Parameter(row).kind)) return 0;
  int32_t value = 0;
  // The committed integer sits 4 bytes after the working one; rows of other kinds read as 0.
  std::memcpy(&value, SlotBytes(row) + (copy == Copy::kWorking ? 0 : 4), 4);
  return value;
}

std::string_view PhoneSettings::TextOf(int row, Copy copy) const {
  if (row < 0 || row >= kSettingRowCount || !IsTextKind(Parameter(row).kind)) return {};
  const size_t size = TextSlotSize(Parameter(row).kind);
  const auto* text =
      reinterpret_cast<const char*>(SlotBytes(row)) + (copy == Copy::kWorking ? 0 : size);
  // strnlen stops at the capacity, so a copy without a zero byte still ends inside its buffer.
  return {text, strnlen(text, size - 1)};
}

Octets PhoneSettings::AddressOf(int row, Copy copy) const {
  Octets octets{};
  if (row < 0 || row >= kSettingRowCount || Parameter(row).kind != kKindAddress) return octets;
  const uint8_t* slot = SlotBytes(row);
  // Working octet i sits at byte 2i, its committed twin at 2i+1.
  for (size_t i = 0; i < 4; ++i) octets[i] = slot[2 * i + (copy == Copy::kWorking ? 0 : 1)];
  return octets;
}

std::string PhoneSettings::ValueText(int row, Copy copy) const {
  if (row < 0 || row >= kSettingRowCount) return {};
  const SettingParameter& p = Parameter(row);
  switch (p.kind) {
    case kKindChoice:
    case kKindList: {
      std::string_view item;
      // An index naming no item, such as -1 or one past the list, reads as an empty text.
      if (!OptionItem(p.Constraint(), NumberOf(row, copy), item)) return {};
      return std::string(item);
    }
    case kKindNumber:
      return std::to_string(NumberOf(row, copy));
    case kKindText:
    case kKindPath:
      return std::string(TextOf(row, copy));
    case kKindAddress: {
      const Octets o = AddressOf(row, copy);
      return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
             std::to_string(o[3]);
    }
    default:
      return {};
  }
}

std::string PhoneSettings::CommittedValueText(int row) const {
  return ValueText(row, Copy::kCommitted);
}
std::string PhoneSettings::WorkingValueText(int row) const {
  return ValueText(row, Copy::kWorking);
}

bool PhoneSettings::FormatLine(int row, std::string& line) const {
  if (row < 0 || row >= kSettingRowCount) return false;
  const SettingParameter& p = Parameter(row);
  line += p.Name();
  line += '=';
  // Only the committed copy is written, as name=value CR LF; a choice or list whose committed
  // index names no item returns false.
  if (p.kind == kKindChoice || p.kind == kKindList) {
    std::string_view item;
    if (!OptionItem(p.Constraint(), NumberOf(row, Copy::kCommitted), item)) return false;
  }
  line += ValueText(row, Copy::kCommitted);
  line += "\r\n";
  return true;
}

void PhoneSettings::CommitRow(int row) {
  const SettingParameter& p = Parameter(row);
  uint8_t* slot = SlotBytes(row);
  if (IsIndexKind(p.kind)) {
    std::memcpy(slot + 4, slot, 4);
  } else if (IsTextKind(p.kind)) {
    const size_t size = TextSlotSize(p.kind);
    slot[size - 1] = 0;  // cut to the slot's capacity
    std::memcpy(slot + size, slot, size);
  } else if (p.kind == kKindAddress) {
    // Normalise the working copy first: no first octet 0, and, except for subnet
    // masks, no last octet 0.
    if (slot[0] == 0) slot[0] = 1;
    if (p.Name().find("SubnetMask") == std::string_view::npos && slot[6] == 0) slot[6] = 1;
    for (int i = 0; i < 4; ++i) slot[2 * i + 1] = slot[2 * i];
  }
}

void PhoneSettings::CommitRange(int first, int last) {
  for (int row = first; row <= last; ++row) CommitRow(row);
}

void PhoneSettings::Commit(CommitGroup group) {
  switch (group) {
    // The profile rows from kRowProfActive up to PhoneLock, then the four profiles' rows starting
    // at row 0.
    case CommitGroup::kNetworkProfiles:
      CommitRange(kRowProfActive, kRowPhoneLock - 1);
      CommitRange(0, 4 * kRowsPerProfile - 1);
      break;
    case CommitGroup::kPhoneOptions:
      CommitRange(kRowVdp, kRowUserProfActive - 1);
      break;
    case CommitGroup::kUserProfiles:
      CommitRange(kRowUserProfActive, kRowSpeedDialFirst - 1);
      break;
    case CommitGroup::kPhoneLock:
      CommitRange(kRowPhoneLock, kRowVdp - 1);
      break;
    case CommitGroup::kPhoneBook: {
      // The count is committed first, and only its first count records follow, with the working
      // count clamped to 0..kPhoneBookRecords: a count of 3 commits 3 * kRowsPerRecord rows, a
      // count of 0 none.
      CommitRow(kRowPhBookCount);
      const int count = std::clamp(NumberOf(kRowPhBookCount, Copy::kWorking), 0, kPhoneBookRecords);
      CommitRange(kRowPhBookFirst, kRowPhBookFirst + kRowsPerRecord * count - 1);
      break;
    }
    case CommitGroup::kSpeedDial:
      CommitRange(kRowSpeedDialFirst, kRowPhBookCount - 1);
      break;
  }
}

// Phone book and speed dial rows are not committed here; Commit with kPhoneBook or kSpeedDial does
// that.
void PhoneSettings::CommitAll() {
  Commit(CommitGroup::kPhoneOptions);
  Commit(CommitGroup::kPhoneLock);
  Commit(CommitGroup::kUserProfiles);
  Commit(CommitGroup::kNetworkProfiles);
}

// Copies source's working copy into this set's committed copy only, leaving this set's working
// copy as it was; addresses are not normalised.
void PhoneSettings::TakeRowAsCommitted(const PhoneSettings& source, int row) {
  const int32_t kind = Parameter(row).kind;
  const uint8_t* from = source.SlotBytes(row);
  uint8_t* to = SlotBytes(row);
  if (IsIndexKind(kind)) {
    std::memcpy(to + 4, from, 4);
  } else if (IsTextKind(kind)) {
    const size_t size = TextSlotSize(kind);
    std::memcpy(to + size, from, size);
    // Forces a zero at the last byte of the committed copy so its text ends within capacity.
    to[2 * size - 1] = 0;
  } else if (kind == kKindAddress) {
    for (int i = 0; i < 4; ++i) to[2 * i + 1] = from[2 * i];
  }
}

void PhoneSettings::SnapshotTo(PhoneSettings& application, SettingsUi* ui) const {
  // PhoneLock, PhoneOptions, UserProfiles, SpeedDial, then PhBook_Count and all 100
  // records: the rows from PhoneLock to the end of the table.
  for (int row = kRowPhoneLock; row < kSettingRowCount; ++row) {
    application.TakeRowAsCommitted(*this, row);
  }
  // Network profile rows are not taken from this set: application commits its own working profiles
  // instead.
  application.Commit(CommitGroup::kNetworkProfiles);
  if (ui != nullptr) ui->NotifyAllViews(UpdateHint::kAppSettingsRefreshed, {});
}

int32_t PhoneSettings::WorkingNumber(int row) const { return NumberOf(row, Copy::kWorking); }
int32_t PhoneSettings::CommittedNumber(int row) const { return NumberOf(row, Copy::kCommitted); }

void PhoneSettings::SetWorkingNumber(int row, int32_t value) {
  if (row < 0 || row >= kSettingRowCount || !IsIndexKind(Parameter(row).kind)) return;
  std::memcpy(SlotBytes(row), &value, 4);
}

std::string_view PhoneSettings::WorkingText(int row) const { return TextOf(row, Copy::kWorking); }
std::string_view PhoneSettings::CommittedText(int row) const {
  return TextOf(row, Copy::kCommitted);
}

void PhoneSettings::SetWorkingText(int row, std::string_view text) {
  if (row < 0 || row >= kSettingRowCount || !IsTextKind(Parameter(row).kind)) return;
  // Goes through StoreValue, so the cut and blank trimming of too-long texts apply.
  StoreValue(row, text, 0);
}

Octets PhoneSettings::WorkingAddress(int row) const { return AddressOf(row, Copy::kWorking); }
Octets PhoneSettings::CommittedAddress(int row) const { return AddressOf(row, Copy::kCommitted); }

void PhoneSettings::SetWorkingAddress(int row, Octets octets) {
  if (row < 0 || row >= kSettingRowCount || Parameter(row).kind != kKindAddress) return;
  uint8_t* slot = SlotBytes(row);
  for (size_t i = 0; i < 4; ++i) slot[2 * i] = octets[i];
}

bool PhoneSettings::WorkingEqualsCommitted() const {
  for (int row = 0; row < kSettingRowCount; ++row) {
    if (ValueText(row, Copy::kWorking) != ValueText(row, Copy::kCommitted)) return false;
    // Text alone can match where indices differ: working index 7 and committed index 9 of a
    // two-item list both read as an empty text.
    const int32_t kind = Parameter(row).kind;
    if ((kind == kKindChoice || kind == kKindList) &&
        NumberOf(row, Copy::kWorking) != NumberOf(row, Copy::kCommitted)) {
      return false;
    }
  }
  return true;
}

}  // namespace mivo
