/*
 * Decides what the setting error dialog shows and whether Apply may close it. One function formats
 * the error code, another offers Skip only for an unknown name. The start and step functions move
 * the parameter spin over table rows through PhoneSettings::FindParameter and Parameter, passing
 * over rows whose names are in the security list. The prefill is derived from the row's constraint
 * text. Apply builds the corrected line and checks it against the line limit and the room left in
 * the settings buffer.
 */
#include "settings/setting_error_dialog.h"

#include <algorithm>
#include <cstdio>

#include "settings/config_line.h"
#include "settings/phone_settings.h"
#include "settings/settings_buffer.h"
#include "settings/settings_messages.h"
#include "text/ascii.h"

namespace mivo {
namespace {

// Reads leading digits only, stopping at the first non-digit, and saturates at INT32_MAX; an empty
// or non-digit text gives 0. For "0-65535" the two halves give 0 and 65535.
int32_t Decimal(std::string_view text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<int64_t>(INT32_MAX, value * 10 + (c - '0'));
  }
  return static_cast<int32_t>(value);
}

bool IsSecurityRow(const PhoneSettings& settings, int row) {
  return PhoneSettings::IsSecuritySetting(settings.Parameter(row).Name());
}

}  // namespace

std::string SettingErrorCodeText(int32_t code) {
  char text[32];
  // Pads to three digits: 1 gives "ERR 001", 202 gives "ERR 202".
  std::snprintf(text, sizeof text, "ERR %03d", code);
  return text;
}

bool SettingDialogSkipEnabled(int32_t code) { return code == kCheckUnknownName; }

int SettingDialogStartRow(const PhoneSettings& settings, const ParsedSettingLine& line) {
  // An unknown name (201) is not looked up; -1 sends it to the fallback below.
  int row = line.code == kCheckUnknownName ? -1 : settings.FindParameter(line.name);
  if (row >= 0) return row;
  row = 0;
  while (row < settings.RowCount() - 1 && IsSecurityRow(settings, row)) ++row;
  return row;
}

int SettingDialogStepRow(const PhoneSettings& settings, int row, int step) {
  if (row < 0 || row >= settings.RowCount() || step == 0) return row;
  // Any step size moves by one row only.
  step = step > 0 ? 1 : -1;
  for (int next = row + step; next >= 0 && next < settings.RowCount(); next += step) {
    if (!IsSecurityRow(settings, next)) return next;
  }
  // Every row that way is a security row, so the spin stays put.
  return row;
}

SettingValuePrefill SettingDialogPrefill(const PhoneSettings& settings,
                                         std::string_view parameter) {
  SettingValuePrefill prefill;
  const int row = settings.FindParameter(parameter);
  // Unknown name: the prefill stays empty, with no options and no range.
  if (row < 0) return prefill;
  const SettingParameter& p = settings.Parameter(row);
  const std::string_view rule = p.Constraint();
  switch (p.kind) {
    case kKindChoice:
    case kKindList: {
      // Splits the rule at each '/': "Tone/Vibration/Off" gives three items and the value "Tone".
      // The loop adds at least one item, an empty one for an empty rule, so front() always has an
      // element.
      size_t start = 0;
      while (true) {
        const size_t slash = rule.find('/', start);
        prefill.options.emplace_back(
            rule.substr(start, slash == rule.npos ? rule.npos : slash - start));
        if (slash == rule.npos) break;
        start = slash + 1;
      }
      prefill.value = prefill.options.front();
      break;
    }
    case kKindNumber: {
      // "1-7" gives the range 1 to 7 and the value "1".
      const size_t dash = rule.find('-');
      if (dash == rule.npos) break;
      prefill.hasRange = true;
      prefill.minimum = Decimal(rule.substr(0, dash));
      prefill.maximum = Decimal(rule.substr(dash + 1));
      prefill.value = std::to_string(prefill.minimum);
      break;
    }
    case kKindAddress:
      prefill.value = text::ContainsLowerAscii(parameter, "mask") ? "255.255.255.0" : "1.0.0.1";
      break;
    default:
      break;
  }
  return prefill;
}

bool SettingDialogApply(std::string_view parameter, std::string_view value, size_t restSize,
                        std::string& line, std::string& warning) {
  line.assign(parameter);
  line += '=';
  line += value;
  line += "\r\n";
  // The length counts the CR LF, so the name and value may have at most 251 characters together.
  if (line.size() >= kMaxLineLength) {
    warning = messages::kCorrectedLineTooLong;
    return false;
  }
  // The buffer keeps a zero byte after the text, so the text itself has one byte less.
  if (restSize + line.size() > SettingsBuffer::kCapacity) {
    // The message states the buffer size in KiB: 30720 / 1024 = 30.
    warning = messages::Format(messages::kCorrectedLineTooLarge,
                               static_cast<int>(kSettingsBufferSize / 1024));
    return false;
  }
  return true;
}

}  // namespace mivo
