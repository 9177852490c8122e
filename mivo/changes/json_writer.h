#pragma once

// The JSON writer lives in text/; mivo-cli still takes it from here under this name.
#include "text/json_writer.h"

namespace mivo::changes {
using text::JsonWriter;
}  // namespace mivo::changes
