#pragma once

#include <functional>
#include <vector>

namespace mivo::app {

// Each menu and keyboard command's handler and the rules of its enabled and checked
// state, registered once by the main frame (CMainFrame::RegisterCommands). The main frame
// runs a command through Execute and asks the rules whenever it refreshes its actions.
// GUI thread.
class CommandRegistry {
 public:
  using Handler = std::function<void()>;
  using Rule = std::function<bool()>;

  // A command without an enabled rule is always enabled; one without a checked rule is
  // never checked. An id registered twice keeps both entries; the first one is used.
  void Register(int id, Handler handler, Rule enabled = {}, Rule checked = {});

  // Runs the command's handler whatever its enabled rule says (the caller decides). The
  // handler may open modal dialogs. False when no handler is registered.
  bool Execute(int id) const;
  // False for an id without a registration.
  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  // How many entries of that id have a handler: 1 for every command of the program.
  int Registrations(int id) const;
  // Every registered id, in the order of registration.
  std::vector<int> Ids() const;

 private:
  struct Entry {
    int id;
    Handler handler;
    Rule enabled;
    Rule checked;
  };
  const Entry* Find(int id) const;

  std::vector<Entry> m_entries;
};

}  // namespace mivo::app
