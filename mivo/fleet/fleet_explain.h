#pragma once

#include <string>

#include "fleet/fleet_render.h"

namespace mivo::fleet {

// A phone's rendered file explained, for a terminal (UTF-8, lines ended by LF): each line
// of the file with where it came from ("base.txt:11", "groups/Lab.txt:2", "inv.csv:5
// column Prof1_SSID", "fleet.secrets:4 [group Lab]") in a first column, a security
// setting by its name only; then, under "Replaced:", each line of a lower layer that a
// higher one replaced, as "NAME: HIGHER replaces LOWER" (a phone book's lines as one,
// with their count). Texts of the file are Latin-1 and shown in UTF-8 with control
// characters escaped.
std::string ExplainPhone(const RenderedPhone& rendered);

}  // namespace mivo::fleet
