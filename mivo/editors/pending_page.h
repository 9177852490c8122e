#pragma once

#include "editors/preference_page.h"

namespace mivo::editors {

// A tab whose page is not built yet: it shows nothing, stores nothing, never refuses and
// never has changes. The Network Profile, Phone Settings and Phone Lock Password tabs use it
// until their pages exist.
class CPendingPage final : public CPreferencePage {
  Q_OBJECT

 public:
  using CPreferencePage::CPreferencePage;

  void RefreshFromDocument() override {}
  bool StoreIntoDocument() override { return true; }
  bool HasChanges() const override { return false; }
  void OnEditCut() override {}
  void OnEditCopy() override {}
  void OnEditPaste() override {}
};

}  // namespace mivo::editors
