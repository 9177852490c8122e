#include "pages/field_check.h"

#include <algorithm>
#include <utility>

#include "pages/editor_texts.h"
#include "text/utf8.h"

namespace mivo::pages {

FieldCheck::FieldCheck(std::string label, FilterKind kind, bool star)
    : m_label(std::move(label)), m_kind(kind), m_star(star) {}

namespace {

// The part of `text` that is not in `before`: what lies between their common start and
// their common end (which do not overlap).
std::u32string_view BroughtIn(std::u32string_view before, std::u32string_view text) {
  const std::size_t shorter = std::min(before.size(), text.size());
  std::size_t start = 0;
  while (start < shorter && before[start] == text[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && before[before.size() - 1 - end] == text[text.size() - 1 - end])
    ++end;
  return text.substr(start, text.size() - start - end);
}

}  // namespace

bool FieldCheck::OnChange(std::u32string_view text, MessagePort& messages) {
  const ChangeCheckResult check = ChangeCheck(BroughtIn(m_lastAccepted, text), m_star, m_kind);
  if (check.valid) {
    m_lastAccepted = text;
    return true;
  }
  // The message box runs a nested loop; the texts it shows are copies.
  const std::string message = texts::Format(texts::kInvalidCharacter, m_label.c_str(),
                                            text::Utf8FromCodePoints(check.offending).c_str());
  messages.MessageBox(message, {}, MessageIcon::kNone);
  return false;
}

}  // namespace mivo::pages
