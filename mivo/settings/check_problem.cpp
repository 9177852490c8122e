/*
 * Turns a check code into its message text and, only for a too-long value of a text or path
 * setting, appends that setting's character limit, read as a decimal number from the start of its
 * constraint; for any other code, an unknown name, another kind or an unusable constraint the bare
 * text comes back.
 */
#include "settings/check_problem.h"

#include <charconv>

#include "settings/phone_settings.h"
#include "settings/settings_messages.h"

namespace mivo::messages {

std::string CheckProblemText(int code, std::string_view name) {
  std::string text(CheckCodeText(code));
  if (code != kCheckTooLong) return text;
  // The names are the table's, the same for every set.
  static const PhoneSettings schema;
  const int row = schema.FindParameter(name);
  if (row < 0) return text;
  const SettingParameter& parameter = schema.Parameter(row);
  if (parameter.kind != kKindText && parameter.kind != kKindPath) return text;
  const std::string_view rule = parameter.Constraint();
  int limit = 0;
  // An empty constraint, one not starting with a digit or a limit of zero gives the bare text; a
  // constraint "12" gives "... (at most 12 characters)".
  if (std::from_chars(rule.data(), rule.data() + rule.size(), limit).ec != std::errc() ||
      limit <= 0) {
    return text;
  }
  return text + " (at most " + std::to_string(limit) +
         (limit == 1 ? " character)" : " characters)");
}

}  // namespace mivo::messages
