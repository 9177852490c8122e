#pragma once

#include <QPointer>
#include <vector>

#include "ports/window_port.h"

namespace mivo::app {

class CMivoApp;
class CChildFrame;
class CMivoFormView;
class CPhonePreference;

inline constexpr int kMaxPreferenceWindows = 5;

// The one document of the program, to which every child window's view is attached. Holds
// no settings (each phone preference window holds its own): it enumerates the views,
// limits the preference windows, finds a view, broadcasts hints and decides whether a
// child frame may close. GUI thread only.
class CMivoDoc {
 public:
  explicit CMivoDoc(CMivoApp& app) : m_app(app) {}

  void AddView(CMivoFormView* view);
  void RemoveView(CMivoFormView* view);
  const std::vector<CMivoFormView*>& Views() const { return m_views; }

  // True when one more phone preference window would pass the limit of five; then, with
  // showMessage, after "The limit on the number of Phone Preference Window has been
  // reached!".
  bool IsWindowLimitReached(bool showMessage);

  // The first view with that command identifier, or nullptr.
  CMivoFormView* FindView(int commandId) const;

  // Passes the hint to every view, in the order they were attached. A view closed or
  // added by a hook meanwhile is skipped; the hooks may open dialogs.
  void UpdateAllViews(UpdateHint hint, const HintArgument& argument = std::monostate{});

  // Whether the frame may close now. Log History and Current Phone Settings are
  // minimised instead. A phone preference window that is new or modified asks about
  // itself (Yes, No, Cancel); Yes saves it under a chosen name and keeps the window open
  // when that save did not happen. May open dialogs.
  bool CanCloseFrame(CChildFrame& frame);

  // The save prompt of a preference window closing: true when it may close.
  bool AskToSave(CPhonePreference& document);

 private:
  CMivoApp& m_app;
  std::vector<CMivoFormView*> m_views;
};

}  // namespace mivo::app
