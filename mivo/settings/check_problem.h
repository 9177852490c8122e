#pragma once

#include <string>
#include <string_view>

namespace mivo::messages {

// The text of a check code (CheckCodeText) for a value of the setting `name`, as a line
// names it (any case, legacy names too); for a value too long for its field (code 1)
// followed by the field's limit: "String length is too long. (at most 10 characters)".
std::string CheckProblemText(int code, std::string_view name);

}  // namespace mivo::messages
