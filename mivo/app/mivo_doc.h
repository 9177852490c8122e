#pragma once

#include <cstdint>
#include <vector>

#include "ports/window_port.h"

namespace mivo::app {

class AppServices;
class CMivoFormView;
class UpdateTarget;

inline constexpr int kMaxPreferenceWindows = 5;

// The one document of the program, to which every child window's view is attached. Holds
// no settings (each phone preference window holds its own file): it enumerates the views,
// limits the preference windows, finds a view and broadcasts its hints. GUI thread only.
class CMivoDoc {
 public:
  explicit CMivoDoc(AppServices& app) : m_app(app) {}

  void AddView(UpdateTarget& view);
  // Harmless for a view not attached.
  void RemoveView(const UpdateTarget& view);
  // The views attached, in the order they were.
  std::vector<CMivoFormView*> Views() const;

  // True when one more phone preference window would pass the limit of five (the user's
  // windows are counted); then, with showMessage, after "The limit on the number of Phone
  // Preference Window has been reached!".
  bool IsWindowLimitReached(bool showMessage);

  // The first view with that command identifier, or nullptr.
  CMivoFormView* FindView(int commandId) const;

  // Passes a hint of the document (initial update, settings replaced or refreshed) to every
  // view, in the order they were attached. A view detached or attached by a hook meanwhile
  // is skipped; the hooks may open dialogs.
  void UpdateAllViews(UpdateHint hint, const HintArgument& argument = std::monostate{});

 private:
  struct Entry {
    UpdateTarget* view;
    std::uint64_t serial;  // tells a view attached again apart from its detached self
  };

  AppServices& m_app;
  std::vector<Entry> m_views;
  std::uint64_t m_nextSerial = 0;
};

}  // namespace mivo::app
