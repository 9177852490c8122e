#pragma once

#include <optional>
#include <string>

#include "settings/phone_settings.h"

class QWidget;

namespace mivo::app {

// A phone preference window as its Export, Import, Change Phone and Compare with Phone see
// it: its file, its settings, its Phone Book tab, its save, and the widget their dialogs and
// windows belong to. Implemented by CPhonePreference. GUI thread only; Save and
// SettingsToSave may open dialogs.
class TransferWindow {
 public:
  virtual ~TransferWindow() = default;

  // The parent of the transfers' dialogs and windows, and the context of their timers.
  virtual QWidget& Widget() = 0;
  // The configuration file.
  virtual std::string Path() const = 0;
  virtual PhoneSettings& Settings() = 0;
  // The Phone Book tab's list as it stands (an edit not saved yet counts).
  virtual bool PhoneBookEmpty() const = 0;
  // Some tab holds a change not saved, or the document is new and was never saved.
  virtual bool NeedsSave() const = 0;
  // File Save; showMessage tells the user it was saved. True when written.
  virtual bool Save(bool showMessage) = 0;
  // The settings as Save would write them, nothing committed; nullopt when a tab refused.
  virtual std::optional<PhoneSettings> SettingsToSave() = 0;
  // The settings were replaced (an import): the tabs reload from them.
  virtual void OnSettingsReplaced() = 0;
  // An import from the phone finished: the tabs that keep their own state start over.
  virtual void OnImportFinished() = 0;
  // The window's Export, as its button runs it.
  virtual void RunExport() = 0;
};

}  // namespace mivo::app
