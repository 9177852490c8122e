#pragma once

#include <QLineEdit>
#include <string>

#include "pages/filter_rules.h"

namespace mivo::editors {

// A single-line edit field that refuses unwanted characters as they are typed, cleans
// pasted, dropped and set text to its filter (FilterSettings), and keeps at most its
// maximum length: at the maximum a typed character overwrites the one after the caret
// (the selection, when there is one) and is dropped at the end of the text. The class
// (Kind) is for the page's change check; the field itself does not run it.
//
// A paste, drop or SetText emits textChanged once, with the cleaned text. Use SetText,
// Paste, Cut and Clear rather than QLineEdit's setText, paste, cut and del, which do not
// filter. Runs on the GUI thread.
class CFilterEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CFilterEdit(QWidget* parent = nullptr);

  const pages::FilterSettings& Filter() const { return m_filter; }
  // Each setter cleans the current text when the setting changes.
  void SetFilter(const pages::FilterSettings& filter);
  void SetAllowedCharacters(std::u32string_view characters);
  void SetExcludedCharacters(std::u32string_view characters);
  void SetMaximumLength(int length);  // 0: no maximum
  void SetKind(pages::FilterKind kind) { m_filter.kind = kind; }

  // The field is sized for its maximum length: at least the first 16 characters of it in
  // sight, at most 64, so that it is readable in a small window and does not stretch
  // without end in a large one. A field whose maximum changes (a WEP key, 10 or 26) is
  // given one width here instead; 0 follows the maximum again. Without a maximum the
  // field sizes as any line edit.
  void SetWidthCharacters(int characters);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  pages::FilterKind Kind() const { return m_filter.kind; }

  // Set text: `text`, cleaned.
  void SetText(const QString& text);
  // Paste: the clipboard's text, cleaned; when cleaning changed it, the selection that
  // was there before the paste is restored.
  void Paste();
  // Cut: with a selection, copies it and deletes it. Clear: with a selection, deletes
  // it (it never empties the whole field).
  void Cut();
  void Clear();

 protected:
  // A change may make the page open a modal box (the invalid-character message). The
  // characters the user types on before seeing it are kept for the field and typed into it
  // when the box has closed, instead of going to the box (where a blank would press OK);
  // Enter and Esc still answer the box.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class TypeAhead;
  // Runs `handle`, keeping the characters typed into another window meanwhile, and then
  // types them into the field. Nested calls leave the keeping to the outermost one.
  template <typename Handle>
  void KeepingTypeAhead(Handle handle);
  void HandleKey(QKeyEvent* event);

  // Runs `change` with the field's signals held back, cleans the result and then emits
  // textChanged and textEdited once when the text differs from before.
  template <typename Change>
  void ChangeFiltered(Change change, bool edited);
  // Replaces the text by its cleaned form; true when that changed it.
  bool CleanCurrentText();
  void ApplyFilter(const pages::FilterSettings& filter);
  // The characters the field is sized for, 0 when it has no maximum.
  int WidthCharacters() const;
  // The width of a field showing `characters` characters.
  int WidthFor(int characters) const;
  void UpdateMaximumWidth();

  pages::FilterSettings m_filter;
  TypeAhead* m_typeAhead = nullptr;
  int m_widthCharacters = 0;
};

}  // namespace mivo::editors
