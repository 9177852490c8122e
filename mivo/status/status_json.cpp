/*
 * Turns the status model's tiles, phone rows, summary and bench info into JSON objects through a
 * shared text::JsonWriter. Each call writes exactly one object at the writer's current position,
 * so callers can nest it inside a larger document. WriteTile nests a WritePhoneRow for the tile's
 * last phone. Figures that may be absent go out as null through one helper rather than being left
 * out, so each object always carries the same keys.
 */
#include "status/status_json.h"

namespace mivo::status {
namespace {

// Writes the key before either branch, so an absent value still appears as an explicit null member
// instead of vanishing from the object.
void OptionalNumber(text::JsonWriter& json, std::string_view name,
                    const std::optional<int64_t>& value) {
  json.Key(name);
  if (value) {
    json.Number(*value);
  } else {
    json.Null();
  }
}

}  // namespace

void WriteTile(text::JsonWriter& json, const Tile& tile) {
  json.BeginObject();
  json.Member("port", tile.port);
  json.Member("label", tile.label);
  json.Member("state", TileStateName(tile.state));
  json.Member("mac", tile.phone.mac);
  json.Member("group", tile.phone.group);
  json.Member("firmware", tile.phone.firmware);
  json.Member("step", tile.step);
  // A negative progress (the tile default is -1) means unknown and is written as null; 0 to 100
  // pass through as numbers, e.g. 60 stays 60.
  OptionalNumber(json, "progress",
                 tile.progress >= 0 ? std::optional<int64_t>(tile.progress) : std::nullopt);
  json.Member("step_seconds", tile.stepSeconds);
  json.Key("last");
  if (tile.last) {
    WritePhoneRow(json, *tile.last);
  } else {
    json.Null();
  }
  json.EndObject();
}

void WritePhoneRow(text::JsonWriter& json, const PhoneRow& row) {
  const PhoneResult& result = row.result;
  json.BeginObject();
  json.Member("port", row.port);
  json.Member("time", row.time);
  json.Member("mac", result.mac);
  json.Member("group", result.group);
  json.Member("result", result.result);
  json.Member("step", result.step);
  json.Member("error", result.error);
  json.Key("settings");
  json.BeginArray();
  for (const std::string& name : result.settings) json.String(name);
  json.EndArray();
  json.Member("firmware", result.firmware);
  json.Member("duration_ms", result.durationMs);
  json.EndObject();
}

void WriteSummary(text::JsonWriter& json, const Summary& summary) {
  json.BeginObject();
  json.Member("done", summary.done);
  json.Member("failed", summary.failed);
  json.Member("skipped", summary.skipped);
  json.Member("not_in_inventory", summary.notInInventory);
  // handled is derived here rather than stored: 3 done, 1 failed, 1 skipped and 1 not in inventory
  // write 6.
  json.Member("handled", summary.done + summary.failed + summary.skipped + summary.notInInventory);
  json.Member("elapsed_seconds", summary.elapsedSeconds);
  OptionalNumber(json, "phones_per_hour", summary.phonesPerHour);
  OptionalNumber(json, "median_ms", summary.medianMs);
  json.Member("inventory", summary.inventory);
  OptionalNumber(json, "to_do", summary.toDo);
  OptionalNumber(json, "eta_seconds", summary.etaSeconds);
  json.EndObject();
}

void WriteBench(text::JsonWriter& json, const BenchInfo& bench) {
  json.BeginObject();
  json.Member("name", bench.name);
  json.Member("run", bench.run);
  json.Member("started", bench.started);
  json.EndObject();
}

}  // namespace mivo::status
