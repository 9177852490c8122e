#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "cli/batch_ui.h"
#include "cli/connect_session.h"
#include "link/command_channel.h"
#include "link/phone_link_status.h"
#include "link/tftp_files.h"
#include "operations/connect_operation.h"
#include "operations/operation_ports.h"
#include "settings/phone_settings.h"
#include "settings/settings_buffer.h"

namespace mivo::cli {

struct BatchOptions {
  PhoneLogin connect;
  bool yes = false;           // answer the program's questions OK / Yes
  int answerSeconds = 40;     // the operations' answer watch
  bool showProgress = false;  // progress bars on the error stream (a terminal)
  bool timing = false;        // print the run's time and the time spent in pauses
  // The keep-alive pauses last this long instead of their own length; 0 keeps them (a
  // knob for tests against phonesim, which needs no pause).
  int pauseMs = 0;
  // Watch SIGINT and SIGTERM while the session runs (a command that changes a phone): see
  // BatchWork::Interrupt. Without it the signals keep their default action.
  bool watchSignals = false;
};

// What a batch command does while logged in. Start is called once the TFTP server runs
// and the link is Online (or in boot code mode, for a work that allows it); the work
// then ends the visit through BatchContext::End. Hooks as BatchHandler.
class BatchContext;
class BatchWork : public BatchHandler {
 public:
  virtual void Start(BatchContext& context) = 0;
  virtual bool RunsInBootCode() const { return false; }
  // SIGINT or SIGTERM while the work runs. True: the visit ends at once, without waiting
  // for the phone. False: the phone is acting on a request the work sent, and the work goes
  // on to its end (it says so); a second signal ends the visit at once, after calling this
  // again. The default ends at once.
  virtual bool Interrupt() { return true; }
};

// The parts of a running batch session a work uses.
class BatchContext {
 public:
  virtual ~BatchContext() = default;
  virtual link::CAsyncClientWnd& channel() = 0;
  virtual link::PhoneLink& link() = 0;
  virtual BatchUi& ui() = 0;
  virtual TimerPort& timers() = 0;
  virtual operations::TftpProgressSource& tftp() = 0;
  virtual operations::FileOfferPort& files() = 0;
  virtual SettingsBuffer& buffer() = 0;
  virtual PhoneSettings& applicationSettings() = 0;
  // Seconds the phone has for each sign of the operation (--answer-timeout).
  virtual int answerSeconds() const = 0;
  // Ends the work with the command's exit status; logs out first when `logout`.
  virtual void End(int exitStatus, bool logout = true) = 0;
};

// Runs one batch command: checks an Admin password against the store before anything is
// sent ("Invalid password.", kExitLoginRefused), connects and logs in as `connect` does,
// starts the TFTP server, runs the work, logs out and closes. Needs a QCoreApplication.
// Returns the work's exit status, or kExitNotConnected / kExitLoginRefused /
// kExitBootCode when the visit failed before or during the work. With watchSignals, a
// signal before the work started ends the visit at once, and one that ends it (see
// BatchWork::Interrupt) makes the status ExitOfSignal. `identity`, when given,
// receives the phone's MAC address and versions as read after the login (empty when the
// login did not get that far).
int RunBatch(const BatchOptions& options, BatchWork& work, BatchUi& ui, std::ostream& err,
             operations::PhoneIdentity* identity = nullptr);

// What a visit tells its caller beyond its exit status.
struct BatchVisitReport {
  operations::PhoneIdentity identity;  // as read after the login; empty when it got no further
  std::string failure;    // why the visit ended before its work (also written to err); or empty
  bool answered = false;  // a device accepted the connection: something is on the link
};

// Ends a running visit from the visit's own thread as a link that went down ends it: for a
// bench port whose adapter went away. A visit sets it for its length only; Abort does
// nothing at other times.
class BatchAbort {
 public:
  void Abort() {
    if (m_abort) m_abort();
  }
  void Set(std::function<void()> abort) { m_abort = std::move(abort); }

 private:
  std::function<void()> m_abort;
};

// RunBatch for the bench's visits: the same visit, telling `report` what it found, and
// ending at once when `abort` is used.
int RunBatchVisit(const BatchOptions& options, BatchWork& work, BatchUi& ui, std::ostream& err,
                  BatchVisitReport& report, BatchAbort* abort = nullptr);

}  // namespace mivo::cli
