#pragma once

#include <memory>
#include <optional>
#include <string>

#include "history/history_store.h"

namespace mivo::cli {

struct BatchOptions;         // batch_session.h
struct WrittenBatchOptions;  // batch_options.h

// Opens the history store at a location as history::StoreLocation gives it.
using StoreOpener =
    history::Result<std::unique_ptr<history::HistoryStore>> (*)(const std::string& location);

// The shared steps a command of mivo-cli may need, named in the command table of main.cpp.
enum Needs : unsigned {
  kNeedsNothing = 0,
  kNeedsCoreApplication = 1,  // a QCoreApplication (the link's sockets and timers run on it)
  kNeedsHistory = 2,          // the history store of this user
  // Logs in to the phone: the batch options resolved (endpoints, password), then the core
  // application; the audit row goes to the history.
  kNeedsPhone = 4 | kNeedsCoreApplication | kNeedsHistory,
};

// The shared steps of one run of a command, owned by main. Each is made at most once, when
// the command first asks for it: after the command has checked its own arguments and files,
// so that a usage error or an unreadable file ends it before anything is set up (no history
// file made, no Qt). main ends them after the command: the history first, then the core
// application. Asking for a step the command's table row does not name is a fault of the
// program and aborts it. The steps of a command that talks to the phone are in
// session_phone.cpp, apart from the rest, so that a program without the phone's commands
// (front_main.cpp) links no Qt.
class Session {
 public:
  // `storeOption`: the command's --store (empty: MIVO_STORE, else this user's SQLite file);
  // `openStore` opens the history at that location.
  Session(unsigned needs, std::string storeOption, StoreOpener openStore);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Makes the QCoreApplication, unless one exists already.
  void StartCoreApplication();

  // The history store; nullptr after "mivo-cli: " and the store's error on standard error
  // (the command then ends with kExitHistory). Opened once: a second call gives the same
  // store, or nullptr without a second message.
  history::HistoryStore* History();

  // The history store for a command that goes on without it: nullptr after the warning
  // that names what is not kept.
  history::HistoryStore* HistoryOrWarn();

  // Where the history is: --store, else MIVO_STORE, else empty for the SQLite file.
  std::string StoreLocation() const;

  // The batch options resolved, then the core application started: kExitOk with `options`
  // filled, or kExitUsage (a bad port in the environment) or kExitFile (the password cannot
  // be read) after a message.
  int ReachPhone(const WrittenBatchOptions& written, BatchOptions& options);

 private:
  void Require(unsigned need) const;

  unsigned m_needs;
  std::shared_ptr<void> m_application;  // the QCoreApplication, once started
  std::string m_storeOption;
  StoreOpener m_openStore;
  std::optional<std::unique_ptr<history::HistoryStore>> m_history;
};

}  // namespace mivo::cli
