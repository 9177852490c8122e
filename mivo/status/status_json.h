#pragma once

#include "status/status_model.h"
#include "text/json_writer.h"

namespace mivo::status {

// The JSON of the status page's events and of the API. Every text that came from a phone
// or a file (MAC, group, firmware version, error) goes through the writer's escaping;
// nothing here holds the value of a setting.

// {"port", "label", "state", "mac", "group", "firmware", "step", "progress" (null when
// unknown), "step_seconds", "last" (a phone row, or null)}
void WriteTile(text::JsonWriter& json, const Tile& tile);
// {"port", "time", "mac", "group", "result", "step", "error", "settings": [names],
// "firmware", "duration_ms"}
void WritePhoneRow(text::JsonWriter& json, const PhoneRow& row);
// {"done", "failed", "skipped", "not_in_inventory", "handled", "elapsed_seconds",
// "phones_per_hour", "median_ms", "inventory", "to_do", "eta_seconds"}; figures that
// cannot be told yet are null.
void WriteSummary(text::JsonWriter& json, const Summary& summary);
// {"name", "run", "started"}
void WriteBench(text::JsonWriter& json, const BenchInfo& bench);

}  // namespace mivo::status
