#include <algorithm>

#include "changes/settings_comparison.h"

namespace mivo::changes {

std::vector<PhoneBookRecord> PhoneBookRecords(const PhoneSettings& settings) {
  const int32_t count = std::clamp(settings.CommittedNumber(kRowPhBookCount), 0, kPhoneBookRecords);
  std::vector<PhoneBookRecord> records(static_cast<size_t>(count));
  for (int32_t record = 0; record < count; ++record) {
    for (int field = 0; field < kRowsPerRecord; ++field) {
      records[static_cast<size_t>(record)].fields[static_cast<size_t>(field)] =
          settings.CommittedText(kRowPhBookFirst + kRowsPerRecord * record + field);
    }
  }
  return records;
}

std::vector<PhoneBookChange> ComparePhoneBooks(const std::vector<PhoneBookRecord>& before,
                                               const std::vector<PhoneBookRecord>& after) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> partner(before.size(), kNone);  // index in `after`
  std::vector<bool> taken(after.size(), false);
  const auto pair = [&](auto matches) {
    for (size_t i = 0; i < before.size(); ++i) {
      if (partner[i] != kNone) continue;
      for (size_t j = 0; j < after.size(); ++j) {
        if (!taken[j] && matches(before[i], after[j])) {
          partner[i] = j;
          taken[j] = true;
          break;
        }
      }
    }
  };
  pair([](const PhoneBookRecord& a, const PhoneBookRecord& b) { return a == b; });
  pair([](const PhoneBookRecord& a, const PhoneBookRecord& b) { return a.Name() == b.Name(); });

  std::vector<PhoneBookChange> changes;
  for (size_t i = 0; i < before.size(); ++i) {
    if (partner[i] == kNone) {
      changes.push_back({RecordChange::kRemoved, before[i], {}});
    } else if (!(before[i] == after[partner[i]])) {
      changes.push_back({RecordChange::kChanged, before[i], after[partner[i]]});
    }
  }
  for (size_t j = 0; j < after.size(); ++j) {
    if (!taken[j]) changes.push_back({RecordChange::kAdded, {}, after[j]});
  }
  return changes;
}

}  // namespace mivo::changes
