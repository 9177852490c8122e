#include "editors/field_check.h"

#include <utility>

#include "editors/editor_texts.h"

namespace mivo::editors {

FieldCheck::FieldCheck(std::string label, FilterKind kind, bool star)
    : m_label(std::move(label)), m_kind(kind), m_star(star) {}

bool FieldCheck::OnChange(std::u32string_view text, MessagePort& messages) {
  const ChangeCheckResult check = ChangeCheck(text, m_star, m_kind);
  if (check.valid) {
    m_lastAccepted = text;
    return true;
  }
  // The message box runs a nested loop; the texts it shows are copies.
  const std::string message =
      texts::Format(texts::kInvalidCharacter, m_label.c_str(), ToUtf8(check.offending).c_str());
  messages.MessageBox(message, {}, MessageIcon::kNone);
  return false;
}

}  // namespace mivo::editors
