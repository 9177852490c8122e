/*
 * Parses what users type for the history (MAC addresses, "MAC@N" revision names and times) into
 * the fixed forms the store keeps. It also makes the Stamp of the current moment, user and host.
 * It gives HistoryStore a ForEachAudit that reads the whole log through Audit, then hands the rows
 * on one at a time. Time checks go through Field, which reads a fixed-width decimal field and
 * checks its range, with DaysInMonth setting the day limit.
 */
#include "history/history_store.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>

namespace mivo::history {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only ASCII digits pass, because from_chars alone would accept a leading '-'; a value too large
// for int makes from_chars fail. "007" gives 7.
bool ParseNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12 or kDays is indexed out of range; NormalizeTime calls this only after
  // its month field passed.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// A fixed-width number field of a time text.
bool Field(std::string_view text, size_t at, size_t width, int low, int high, int& value) {
  // A field that would run past the end fails, so a text that is too short is refused instead of
  // yielding a truncated field.
  if (at + width > text.size()) return false;
  return ParseNumber(text.substr(at, width), value) && value >= low && value <= high;
}

}  // namespace

bool IsRevisionOperation(std::string_view operation) {
  return operation == kOperationBackup || operation == kOperationExport ||
         operation == kOperationImport || operation == kOperationRollback;
}

Result<Done> HistoryStore::ForEachAudit(const AuditQuery& query,
                                        const std::function<bool(const AuditEntry&)>& row) {
  const Result<std::vector<AuditEntry>> entries = Audit(query);
  if (!entries) return StoreError{entries.error()};
  // Keeps the last query.last rows: with 10 rows and last 3, rows 7 to 9 are handed on, oldest
  // first. With last 0, or no more rows than last, every row is handed on.
  const size_t skipped = query.last > 0 && entries->size() > static_cast<size_t>(query.last)
                             ? entries->size() - static_cast<size_t>(query.last)
                             : 0;
  for (size_t i = skipped; i < entries->size(); ++i) {
    // A false from `row` ends the walk and still returns Done.
    if (!row((*entries)[i])) break;
  }
  return Done{};
}

std::optional<std::string> NormalizeMac(std::string_view text) {
  std::string digits;
  char separator = '\0';
  size_t group = 0;  // digits since the last separator
  size_t groupWidth = 0;
  for (const char c : text) {
    if (IsHexDigit(c)) {
      // Lower-case digits become upper case; digits and upper-case letters sort below 'a' and stay
      // as they are.
      digits += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
      ++group;
      continue;
    }
    if (c != ':' && c != '-' && c != '.') return std::nullopt;
    // One kind of separator, between groups of one width (2 or 4 digits).
    if ((separator != '\0' && c != separator) || group == 0 ||
        (groupWidth != 0 && group != groupWidth)) {
      return std::nullopt;
    }
    // The first separator fixes both the kind of separator and the group width that every later
    // group must match.
    separator = c;
    groupWidth = group;
    group = 0;
  }
  // The final group must match as well, which also rejects a trailing separator (group 0).
  // "0200.0000.5837" passes with width 4; "020:000:000:837" has 12 digits but width 3, and the
  // next check refuses it.
  if (digits.size() != 12 || (separator != '\0' && group != groupWidth)) return std::nullopt;
  if (separator != '\0' && groupWidth != 2 && groupWidth != 4) return std::nullopt;
  std::string mac;
  for (size_t i = 0; i < digits.size(); i += 2) {
    if (i > 0) mac += ':';
    mac += digits.substr(i, 2);
  }
  return mac;
}

std::optional<RevisionName> ParseRevisionName(std::string_view text) {
  // The last '@' splits the text, so the MAC part may be in any form NormalizeMac accepts.
  // "02-00-00-00-58-37@3" gives "02:00:00:00:58:37" and 3; 0 and signed numbers are refused.
  const size_t at = text.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::optional<std::string> mac = NormalizeMac(text.substr(0, at));
  int number = 0;
  if (!mac || !ParseNumber(text.substr(at + 1), number) || number < 1) return std::nullopt;
  return RevisionName{std::move(*mac), number};
}

std::optional<std::string> NormalizeTime(std::string_view text) {
  // After dropping one final Z, the text must be 10, 16 or 19 characters long: the date, the date
  // with HH:MM, or the date with HH:MM:SS.
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Short-circuiting evaluates DaysInMonth only after month has passed its field. The same call
  // makes day 29 of month 2 valid only in leap years, and seconds allow 60.
  if (!Field(text, 0, 4, 1970, 9999, year) || text.substr(4, 1) != "-" ||
      !Field(text, 5, 2, 1, 12, month) || text.substr(7, 1) != "-" ||
      !Field(text, 8, 2, 1, DaysInMonth(year, month), day)) {
    return std::nullopt;
  }
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ') || !Field(text, 11, 2, 0, 23, hour) ||
        text.substr(13, 1) != ":" || !Field(text, 14, 2, 0, 59, minute)) {
      return std::nullopt;
    }
    if (text.size() > 16 &&
        (text[16] != ':' || !Field(text, 17, 2, 0, 60, second) || text.size() != 19)) {
      return std::nullopt;
    }
    if (text.size() != 16 && text.size() != 19) return std::nullopt;
  } else if (text.size() != 10) {
    return std::nullopt;
  }
  // Parts not given stay 0, so a date alone becomes midnight; the year range keeps the year to
  // four digits, so the 20 characters fit the buffer.
  char normal[24];
  std::snprintf(normal, sizeof normal, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour,
                minute, second);
  return std::string(normal);
}

Stamp CurrentStamp() {
  Stamp stamp;
  // gmtime_r gives UTC, matching the Z that strftime writes.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char time[24];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  stamp.time = time;

  // The effective user is named. When it has no passwd entry, or the 4096-byte buffer is too
  // small, the user's number is used instead.
  const uid_t uid = geteuid();
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    stamp.user = found->pw_name;
  } else {
    stamp.user = std::to_string(uid);
  }
  std::array<char, HOST_NAME_MAX + 1> host{};
  // One byte is held back and the array starts zeroed, so the name ends in NUL even if gethostname
  // truncates it; on failure host stays empty.
  if (gethostname(host.data(), host.size() - 1) == 0) stamp.host = host.data();
  return stamp;
}

}  // namespace mivo::history
