#pragma once

#include <functional>
#include <vector>

#include "app/mivo_object_id.h"

namespace mivo::app {

class AppServices;
class CMivoFormView;

// Which frame and view a child-window command opens. Lookup takes the first entry whose
// command matches and whose identity pattern matches the window's identity. Every window
// is registered in RegisterShellWindows.
class ViewRegistry {
 public:
  using ViewFactory = std::function<CMivoFormView*(AppServices&, const CMivoObjectID&)>;

  // Every child window uses the one child frame class; the entry says the command has it.
  void RegisterFrame(int commandId, CMivoObjectID pattern = CMivoObjectID::Window());
  // A later registration for the same command and pattern replaces the earlier one.
  void RegisterView(int commandId, ViewFactory create,
                    CMivoObjectID pattern = CMivoObjectID::Window());

  bool HasFrame(int commandId, const CMivoObjectID& id) const;
  // nullptr when no view is registered.
  const ViewFactory* FindView(int commandId, const CMivoObjectID& id) const;

 private:
  struct FrameEntry {
    int commandId;
    CMivoObjectID pattern;
  };
  struct ViewEntry {
    int commandId;
    CMivoObjectID pattern;
    ViewFactory create;
  };
  std::vector<FrameEntry> m_frames;
  std::vector<ViewEntry> m_views;
};

// The windows of the program: phone preference, Log History, Current Phone Settings,
// Upload Firmware Image, Login, Logout and Phone History.
void RegisterShellWindows(ViewRegistry& registry);

}  // namespace mivo::app
