/*
 * Turns a FleetPlan into terminal text or into one JSON document. Both walk plan.phones in order
 * and dereference each phone's row, so every row pointer must be set. The text form gives each
 * phone a heading, chosen in the order errors, never seen, then the revision it is based on. Only
 * planned phones are followed by their changes and open profiles. A recap table, padded by
 * character count, and the totals from Totals() come last. The JSON form carries the same facts
 * per phone and writes null where a phone is not planned or was never seen.
 */
#include "fleet/fleet_plan_render.h"

#include <algorithm>

#include "changes/change_json.h"
#include "changes/change_render.h"
#include "changes/security_sources.h"
#include "fleet/fleet_texts.h"
#include "settings/settings_messages.h"
#include "text/eight_bit.h"
#include "text/json_writer.h"
#include "text/terminal.h"
#include "text/utf8.h"

namespace mivo::fleet {
namespace {

// An empty group is shown as "-", so the heading and the recap's GROUP column never hold a blank
// cell. Any other group is escaped before it reaches the terminal.
std::string ShownGroup(const InventoryRow& row) {
  return row.group.empty() ? std::string("-") : text::EscapeForTerminal(row.group);
}

std::string BasedOn(const history::RevisionInfo& info) {
  std::string text = messages::Format(texts::kPlanRevision, info.number, info.stamp.time.c_str());
  return text;
}

// Errors are checked before the missing revision, so a phone with errors that the history never
// saw is still headed as having errors. The recap rows below use the same order.
std::string Heading(const PhonePlan& phone) {
  std::string heading = phone.row->mac + " (group " + ShownGroup(*phone.row) + "): ";
  if (!phone.errors.empty()) return heading + std::string(texts::kPlanErrors);
  if (!phone.basedOn) return heading + std::string(texts::kPlanNeverSeen);
  const history::RevisionInfo& info = *phone.basedOn;
  // The operation comes from the store's revision and is passed through Utf8OrLatin1 and then
  // terminal escaping before it is printed.
  heading += std::string(texts::kPlanBasedOn) + BasedOn(info) + " (" +
             text::EscapeForTerminal(text::Utf8OrLatin1(info.operation));
  // The bench run is named only when the revision records one.
  if (info.benchRun) heading += ", bench run " + std::to_string(*info.benchRun);
  return heading + ")";
}

// The table's cells, padded to each column's width (in characters).
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  // Each column's width is the largest character count, not byte count, of any cell in it, the
  // header row included. Example: "MAC" (3) and "00:11:22:33:44:55" (17) give a width of 17.
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], text::Utf8CharacterCount(row[i]));
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Every cell but a row's last is followed by its shortfall plus two blanks, so no line ends
      // in blanks. Example: "MAC" in a 17-wide column gets 14 + 2 = 16 blanks.
      if (i + 1 < row.size()) {
        line += std::string(widths[i] - text::Utf8CharacterCount(row[i]) + 2, ' ');
      }
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string RenderFleetPlanText(const FleetPlan& plan) {
  std::string out;
  for (const PhonePlan& phone : plan.phones) {
    out += Heading(phone) + "\n";
    // A phone with errors or with no revision gets only its heading and the blank line that
    // separates phones.
    if (phone.Planned()) {
      out += changes::RenderChangesText(phone.changes);
      if (!phone.openProfiles.empty()) {
        out += messages::Format(texts::kPlanOpenProfiles,
                                changes::ProfileList(phone.openProfiles).c_str()) +
               "\n";
      }
    }
    out += "\n";
  }
  // The header row goes into the same rows as the data, so its labels count toward the column
  // widths.
  std::vector<std::vector<std::string>> rows = {
      {"MAC", "GROUP", "CHANGES", "LOWERS SECURITY", "BASED ON"}};
  for (const PhonePlan& phone : plan.phones) {
    std::vector<std::string> row = {phone.row->mac, ShownGroup(*phone.row)};
    if (!phone.errors.empty()) {
      row.insert(row.end(), {"-", "-", std::string(texts::kPlanRecapErrors)});
    } else if (!phone.basedOn) {
      row.insert(row.end(), {"-", "-", std::string(texts::kPlanNeverSeen)});
    } else {
      // The count and the yes/no only appear for a planned phone. The other two cases fill these
      // columns with "-".
      row.insert(row.end(), {std::to_string(phone.changes.Count()),
                             phone.LowersSecurity() ? "yes" : "no", BasedOn(*phone.basedOn)});
    }
    rows.push_back(std::move(row));
  }
  const FleetPlanTotals totals = plan.Totals();
  out += std::string(texts::kPlanRecap) + "\n" + Table(rows) +
         messages::Format(texts::kPlanTotals, totals.phones, totals.withChanges, totals.unchanged,
                          totals.neverSeen, totals.withErrors, totals.lowering) +
         "\n";
  return out;
}

std::string RenderFleetPlanJson(const FleetPlan& plan) {
  std::string out;
  text::JsonWriter json(out);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("phones");
  json.BeginArray();
  for (const PhonePlan& phone : plan.phones) {
    json.BeginObject();
    json.Member("mac", phone.row->mac);
    // The group is written as it stands, and as "" when it is empty, unlike the text form, which
    // escapes it and shows "-".
    json.Member("group", phone.row->group);
    json.Key("based_on");
    if (phone.basedOn) {
      const history::RevisionInfo& info = *phone.basedOn;
      json.BeginObject();
      json.Member("revision", info.number);
      json.Member("time", info.stamp.time);
      json.Member("operation", info.operation);
      json.Member("result", info.result);
      json.Key("bench_run");
      if (info.benchRun) {
        json.Number(*info.benchRun);
      } else {
        json.Null();
      }
      json.EndObject();
    } else {
      json.Null();
    }
    json.Key("changes");
    // "changes" is null unless the phone is Planned(). The three members after it are always
    // written; "lowers_security" is false for an unplanned phone because LowersSecurity() requires
    // Planned().
    if (phone.Planned()) {
      json.BeginObject();
      changes::WriteChangesMembers(json, phone.changes);
      json.EndObject();
    } else {
      json.Null();
    }
    json.MemberBool("lowers_security", phone.LowersSecurity());
    json.Key("open_security_profiles");
    json.BeginArray();
    for (const int profile : phone.openProfiles) json.Number(profile);
    json.EndArray();
    json.Key("errors");
    json.BeginArray();
    for (const std::string& error : phone.errors) json.String(error);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  const FleetPlanTotals totals = plan.Totals();
  json.Key("totals");
  json.BeginObject();
  json.Member("phones", totals.phones);
  json.Member("with_changes", totals.withChanges);
  json.Member("unchanged", totals.unchanged);
  json.Member("never_seen", totals.neverSeen);
  json.Member("with_errors", totals.withErrors);
  json.Member("lowering_security", totals.lowering);
  json.EndObject();
  json.EndObject();
  // JsonWriter leaves the document without a final line break, so LF is appended here.
  return out + "\n";
}

}  // namespace mivo::fleet
