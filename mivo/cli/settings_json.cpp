#include "cli/settings_json.h"

#include <array>
#include <string_view>

#include "changes/settings_comparison.h"
#include "settings/config_file.h"
#include "settings/phone_settings.h"
#include "text/json_writer.h"
#include "text/lines.h"

namespace mivo::cli {
namespace {

constexpr std::array<std::string_view, 5> kRecordKeys = {"name", "office_number", "home_number",
                                                         "cell_number", "email_address"};
constexpr std::string_view kPhoneBookCount = "PhBook_Count";

}  // namespace

std::string RenderSettingsJson(PhoneSettings& settings, SettingsUi& ui) {
  // Save's own text decides which settings appear (no security settings, no addresses a
  // profile takes from its DHCP client), so the JSON never shows more than a saved file.
  const std::string saved = WriteToText(settings, &ui);
  std::string out;
  text::JsonWriter json(out);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("settings");
  json.BeginObject();
  for (const std::string_view line : text::SplitLines(saved, text::LineEnd::kCrLf)) {
    const std::size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    // The entries follow the count; they are listed under "phone_book".
    if (name == kPhoneBookCount) break;
    json.MemberLatin1(name, equals == std::string_view::npos ? "" : line.substr(equals + 1));
  }
  json.EndObject();
  json.Key("phone_book");
  json.BeginArray();
  for (const changes::PhoneBookRecord& record : changes::PhoneBookRecords(settings)) {
    json.BeginObject();
    for (std::size_t field = 0; field < kRecordKeys.size(); ++field) {
      json.MemberLatin1(kRecordKeys[field], record.fields[field]);
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return out + "\n";
}

}  // namespace mivo::cli
