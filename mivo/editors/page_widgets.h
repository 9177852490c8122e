#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "editors/filter_edit.h"
#include "pages/filter_rules.h"
#include "pages/phone_book_page_logic.h"

// What the pages' widgets share between the logic below them and the controls they show.
// GUI thread only.
namespace mivo::editors {

// Our own UTF-8 texts (captions, labels, lists) for a widget.
inline QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The phone's 8-bit texts are Latin-1, each byte one character.
inline QString FromLatin1Text(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A field's text in the phone's 8-bit form; a character it cannot hold becomes '?'.
inline std::string ToLatin1Text(const QString& text) {
  return pages::ToLatin1(text.toStdU32String());
}

// Shows the logic's state in a box without emitting toggled, so it does not feed back.
inline void ShowChecked(QCheckBox& box, bool checked) {
  const QSignalBlocker blocker(box);
  box.setChecked(checked);
}

// The field among `fields` that has the focus in `page`'s window; nullptr when none has.
template <typename Fields>
CFilterEdit* FocusedFieldOf(const QWidget& page, const Fields& fields) {
  const QWidget* focus = page.window()->focusWidget();
  for (CFilterEdit* field : fields) {
    if (field == focus) return field;
  }
  return nullptr;
}

// The Edit menu's `command` on `field` (nullptr when no field has the focus), where
// EditCommandApplies lets it act.
inline void RunEditCommand(pages::EditCommand command, CFilterEdit* field) {
  if (!pages::EditCommandApplies(command, field != nullptr, field && field->hasSelectedText()))
    return;
  switch (command) {
    case pages::EditCommand::kCut:
      field->Cut();
      break;
    case pages::EditCommand::kCopy:
      field->copy();
      break;
    case pages::EditCommand::kPaste:
      field->Paste();
      break;
  }
}

// Shows the button at `index` of a row of selector buttons down and the others up.
template <typename Buttons>
void SelectButton(const Buttons& buttons, int index) {
  int position = 0;
  for (QAbstractButton* button : buttons) button->setChecked(position++ == index);
}

// A row of push buttons of which exactly one is down (the profile or mode shown), each a
// stop of its own for Tab. Qt gives the buttons of a button group, or of an auto-exclusive
// row, one stop between them, which suits radio buttons (the arrows move within the group)
// but leaves a row of buttons unreached; so the buttons belong to no group. A click shows
// its button down alone, then calls `chosen` with the button's index.
template <typename Buttons, typename Chosen>
void MakeSelectorButtons(const Buttons& buttons, QObject* context, Chosen chosen) {
  int index = 0;
  for (QAbstractButton* button : buttons) {
    button->setAutoExclusive(false);
    QObject::connect(button, &QAbstractButton::clicked, context, [buttons, index, chosen] {
      SelectButton(buttons, index);
      chosen(index);
    });
    ++index;
  }
}

}  // namespace mivo::editors
