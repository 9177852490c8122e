#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "pages/phone_lock_page_logic.h"

class QCheckBox;

namespace mivo::editors {

class CFilterEdit;

// The phone lock box, the two password options and the new and verify password fields,
// which the "Phone Lock Password" tab and the wizard's phone lock page show alike over
// PhoneLockPageLogic. GUI thread only.
struct PhoneLockControls {
  QCheckBox* lockEnable = nullptr;
  QCheckBox* reset = nullptr;
  QCheckBox* change = nullptr;
  std::array<CFilterEdit*, 2> fields{};

  CFilterEdit& Field(pages::PhoneLockField field) const {
    return *fields[static_cast<size_t>(field)];
  }
};

// Gives the password fields the filters of `kind` and passes the boxes' toggles to `logic`;
// after a toggle of either password option `show` runs, since the option enables or clears
// the password fields. The connections live as long as `context`. Typing in the fields is
// left to the page: the tab and the wizard take it differently.
void ConnectPhoneLockControls(QObject* context, const PhoneLockControls& controls,
                              pages::PhoneLockPageKind kind, pages::PhoneLockPageLogic& logic,
                              const std::function<void()>& show);

// Shows `logic`'s boxes and passwords without emitting toggled or textChanged; a field's
// text is written only where it differs, so its cursor stays where it is otherwise.
void ShowPhoneLockControls(const PhoneLockControls& controls,
                           const pages::PhoneLockPageLogic& logic);

}  // namespace mivo::editors
