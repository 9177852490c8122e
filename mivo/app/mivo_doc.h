#pragma once

#include <QPointer>
#include <vector>

#include "ports/window_port.h"

namespace mivo::app {

class AppServices;
class CMivoFormView;

inline constexpr int kMaxPreferenceWindows = 5;

// The one document of the program, to which every child window's view is attached. Holds
// no settings (each phone preference window holds its own file): it enumerates the views,
// limits the preference windows, finds a view and broadcasts hints. GUI thread only.
class CMivoDoc {
 public:
  explicit CMivoDoc(AppServices& app) : m_app(app) {}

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

 private:
  AppServices& m_app;
  std::vector<CMivoFormView*> m_views;
};

}  // namespace mivo::app
