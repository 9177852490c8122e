#include <algorithm>
#include <string>
#include <unordered_map>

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

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Pairs each entry of `before` without a partner with the first entry of `after` not yet
// taken whose key is the same, in the order of `before`.
template <typename KeyOf>
void PairBy(const std::vector<PhoneBookRecord>& before, const std::vector<PhoneBookRecord>& after,
            std::vector<size_t>& partner, std::vector<bool>& taken, KeyOf keyOf) {
  // The entries of `after` still free, by key; each list from last to first, so that its
  // back is the first.
  std::unordered_map<std::string, std::vector<size_t>> free;
  for (size_t j = after.size(); j-- > 0;) {
    if (!taken[j]) free[keyOf(after[j])].push_back(j);
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (partner[i] != kNone) continue;
    const auto found = free.find(keyOf(before[i]));
    if (found == free.end() || found->second.empty()) continue;
    partner[i] = found->second.back();
    found->second.pop_back();
    taken[partner[i]] = true;
  }
}

// Every field with its length before it: equal keys, equal entries.
std::string WholeEntry(const PhoneBookRecord& record) {
  std::string key;
  for (const std::string& field : record.fields) {
    key += std::to_string(field.size());
    key += ':';
    key += field;
  }
  return key;
}

}  // namespace

std::vector<PhoneBookChange> ComparePhoneBooks(const std::vector<PhoneBookRecord>& before,
                                               const std::vector<PhoneBookRecord>& after) {
  std::vector<size_t> partner(before.size(), kNone);  // index in `after`
  std::vector<bool> taken(after.size(), false);
  // Entries that stayed as they were first, then entries of one name.
  PairBy(before, after, partner, taken, WholeEntry);
  PairBy(before, after, partner, taken,
         [](const PhoneBookRecord& record) { return std::string(record.Name()); });

  std::vector<PhoneBookChange> changes;
  changes.reserve(before.size() + after.size());  // no entry copied twice on the way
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
