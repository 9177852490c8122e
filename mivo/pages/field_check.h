#pragma once

#include <string>
#include <string_view>

#include "pages/filter_rules.h"
#include "ports/message_port.h"

namespace mivo::pages {

// The change check of one field of a page: its label for messages, its class and star
// flag, and the last text it accepted. Runs on the GUI thread.
class FieldCheck {
 public:
  FieldCheck(std::string label, FilterKind kind, bool star);

  // The page change handler, run when the field's text changed while it had the focus.
  // Only what the change brought in is judged: the characters of `text` between the part
  // it shares with the last accepted text at its start and the part it shares at its end.
  // So a character outside the class that the field already held (a name read from a file)
  // never blocks an edit around it, and removing characters is always accepted. An
  // accepted text becomes the last accepted text and true is returned; the caller copies
  // it to the field's destination. Otherwise shows "%s : You Input the Invalidate
  // character : %s" with the label and the offending characters brought in (a plain,
  // modal box) and returns false: the caller sets the field back to LastAccepted() and
  // leaves the destination as it was.
  bool OnChange(std::u32string_view text, MessagePort& messages);

  // The page put `text` into the field itself (a selected row, cleared fields): a later
  // refused change returns the field to that text, not to an older one.
  void Accept(std::u32string_view text) { m_lastAccepted = text; }

  const std::u32string& LastAccepted() const { return m_lastAccepted; }
  const std::string& Label() const { return m_label; }

 private:
  std::string m_label;
  FilterKind m_kind;
  bool m_star;
  std::u32string m_lastAccepted;
};

}  // namespace mivo::pages
