// mivo-cli, the whole program: every command. The table below names each with its line in
// `mivo-cli --help` and the shared steps it needs (command_table.h); main runs the one
// command given. Users start it through the front program (front_main.cpp), which answers
// the history's questions itself and hands every other command line to this one.
#include <vector>

#include "cli/apply_command.h"
#include "cli/bench_command.h"
#include "cli/check_command.h"
#include "cli/command_table.h"
#include "cli/connect_command.h"
#include "cli/defaults_command.h"
#include "cli/export_command.h"
#include "cli/factory_reset_command.h"
#include "cli/firmware_command.h"
#include "cli/history_questions.h"
#include "cli/import_command.h"
#include "cli/info_command.h"
#include "cli/log_command.h"
#include "cli/normalize_command.h"
#include "cli/plan_command.h"
#include "cli/render_command.h"
#include "cli/report_command.h"
#include "cli/rollback_command.h"
#include "cli/status_server_command.h"
#include "cli/store_command.h"
#include "cli/tftp_serve_command.h"
#include "cli/validate_command.h"
#include "history/store_location.h"

namespace mivo::cli {
namespace {

// Every command, in the order `mivo-cli --help` lists them.
std::vector<Command> Commands() {
  // The first three commands need neither history nor phone. The history questions come next, then
  // the list below, so the help keeps this order.
  std::vector<Command> commands = {
      Entry("defaults", "Write the configuration file of a new document", SetupDefaults,
            RunDefaults),
      Entry("check", "Print every bad line of a configuration file", SetupCheck, RunCheck),
      Entry("normalize", "Load a configuration file as Open does, write it as Save does",
            SetupNormalize, RunNormalize),
  };
  // diff, history and show, which the front program answers as well.
  for (Command& question : HistoryQuestions()) commands.push_back(std::move(question));
  // The second list is a temporary vector walked by non-const reference so that each Command can
  // be moved out of it instead of copied. A command's needs are flags joined with |, as
  // status-server needs both the history and the core application; commands without a last
  // argument need neither.
  for (Command& command : std::vector<Command>{
           Entry("log", "Print the audit log", SetupLog, RunLog, kNeedsHistory),
           Entry("report", "Rebuild the bench report of some runs or the whole site from the store",
                 SetupReport, RunReport, kNeedsHistory),
           Entry("store", "Show the store's schema and rows, or migrate it (administrators)",
                 SetupStore, RunStore, kNeedsHistory),
           Entry("status-server", "Serve the status page of every bench that shares the store",
                 SetupStatusServer, RunStatusServer, kNeedsHistory | kNeedsCoreApplication),
           Entry("connect", "Log in to the phone, print its MAC address and versions, log out",
                 SetupConnect, RunConnect, kNeedsPhone),
           Entry("tftp-serve", "Run the TFTP server alone until interrupted", SetupTftpServe,
                 RunTftpServe, kNeedsCoreApplication),
           Entry("import", "Import the phone's settings into a file or as JSON", SetupImport,
                 RunImport, kNeedsPhone),
           Entry("firmware", "Upload a firmware image to the phone", SetupFirmware, RunFirmware,
                 kNeedsPhone),
           Entry("factory-reset", "Reset the phone to its factory defaults", SetupFactoryReset,
                 RunFactoryReset, kNeedsPhone),
           Entry("info", "Print what the Current Phone Settings window shows", SetupInfo, RunInfo,
                 kNeedsPhone),
           Entry("plan", "Show what an export would change on the phone, or on a fleet offline",
                 SetupPlan, RunPlan, kNeedsPhone),
           Entry("export", "Export a file to the phone with a backup and a read-back", SetupExport,
                 RunExport, kNeedsPhone),
           Entry("apply", "Export the file of a plan while the phone is as planned", SetupApply,
                 RunApply, kNeedsPhone),
           Entry("rollback", "Bring the phone back to a revision of the history", SetupRollback,
                 RunRollback, kNeedsPhone),
           Entry("render", "Print the configuration file a phone gets from the inventory",
                 SetupRender, RunRender),
           Entry("validate", "Check the file of every phone of an inventory", SetupValidate,
                 RunValidate),
           Entry("bench", "Provision the phones of an inventory one after another", SetupBench,
                 RunBench, kNeedsPhone),
       }) {
    // Each element of the temporary is left moved-from, and the temporary is destroyed when the
    // loop ends.
    commands.push_back(std::move(command));
  }
  // The vector is built anew on each call.
  return commands;
}

}  // namespace
}  // namespace mivo::cli

// RunCommandLine gets the whole command table and history::OpenHistoryStore as the function that
// opens the store; its result is the process exit status.
int main(int argc, char** argv) {
  return mivo::cli::RunCommandLine(argc, argv, mivo::cli::Commands(),
                                   mivo::history::OpenHistoryStore);
}
