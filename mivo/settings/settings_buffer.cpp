/*
 * Implements the text edits of the fixed settings buffer. Each edit checks bounds and capacity
 * before it touches a byte, so a refused edit leaves the text as it was, and every accepted edit
 * zero-fills everything after the new end.
 */
#include "settings/settings_buffer.h"

#include <cstring>

namespace mivo {

std::string_view SettingsBuffer::Text() const {
  return {m_bytes.data(), strnlen(m_bytes.data(), m_bytes.size())};
}

bool SettingsBuffer::Assign(std::string_view text) {
  if (text.size() > kCapacity) return false;
  Clear();
  if (!text.empty()) std::memcpy(m_bytes.data(), text.data(), text.size());
  return true;
}

bool SettingsBuffer::Append(std::string_view text) { return Replace(Length(), 0, text); }

bool SettingsBuffer::Replace(size_t offset, size_t count, std::string_view text) {
  const size_t length = Length();
  // This is written as count > length - offset so that offset + count can never overflow size_t.
  if (offset > length || count > length - offset) return false;
  const size_t newLength = length - count + text.size();
  if (newLength > kCapacity) return false;
  char* at = m_bytes.data() + offset;
  // The tail moves before the copy so the inserted text cannot overwrite it; memmove allows the
  // overlap.
  std::memmove(at + text.size(), at + count, length - offset - count);
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  std::memset(m_bytes.data() + newLength, 0, m_bytes.size() - newLength);
  return true;
}

}  // namespace mivo
