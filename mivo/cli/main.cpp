// mivo-cli: the headless front end of the configuration utility.
//
// Each command lives in cli/<command>_command.{h,cpp}: SetupX adds its options to the
// parser, bound to its XOptions; RunX gets them once the command line is parsed and returns
// the exit status. The table below names every command with its line in `mivo-cli --help`
// and the shared steps it needs; main parses, runs the one command given with a Session
// that makes those steps, and checks standard output last.
#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/apply_command.h"
#include "cli/bench_command.h"
#include "cli/check_command.h"
#include "cli/connect_command.h"
#include "cli/defaults_command.h"
#include "cli/diff_command.h"
#include "cli/exit_codes.h"
#include "cli/export_command.h"
#include "cli/factory_reset_command.h"
#include "cli/firmware_command.h"
#include "cli/history_command.h"
#include "cli/import_command.h"
#include "cli/info_command.h"
#include "cli/log_command.h"
#include "cli/normalize_command.h"
#include "cli/output.h"
#include "cli/plan_command.h"
#include "cli/render_command.h"
#include "cli/report_command.h"
#include "cli/rollback_command.h"
#include "cli/session.h"
#include "cli/show_command.h"
#include "cli/store_command.h"
#include "cli/tftp_serve_command.h"
#include "cli/validate_command.h"

namespace mivo::cli {
namespace {

// The run of a command, bound to its options as parsed.
using BoundRun = std::function<int(Session&)>;

struct Command {
  const char* name;
  const char* summary;  // its line in `mivo-cli --help`; `mivo-cli NAME --help` says all
  unsigned needs;       // the shared steps its run may ask the Session for
  // Adds the command's description and options to `command`; returns its run.
  std::function<BoundRun(CLI::App& command)> setup;
};

// A command that needs no shared step: its run gets only its options.
template <typename Options>
Command Entry(const char* name, const char* summary, void (*setup)(CLI::App&, Options&),
              int (*run)(const Options&)) {
  return {name, summary, kNeedsNothing, [setup, run](CLI::App& command) -> BoundRun {
            auto options = std::make_shared<Options>();
            setup(command, *options);
            return [options, run](Session&) { return run(*options); };
          }};
}

template <typename Options>
Command Entry(const char* name, const char* summary, void (*setup)(CLI::App&, Options&),
              int (*run)(const Options&, Session&), unsigned needs) {
  return {name, summary, needs, [setup, run](CLI::App& command) -> BoundRun {
            auto options = std::make_shared<Options>();
            setup(command, *options);
            return [options, run](Session& session) { return run(*options, session); };
          }};
}

// Every command, in the order `mivo-cli --help` lists them.
std::vector<Command> Commands() {
  return {
      Entry("defaults", "Write the configuration file of a new document", SetupDefaults,
            RunDefaults),
      Entry("check", "Print every bad line of a configuration file", SetupCheck, RunCheck),
      Entry("normalize", "Load a configuration file as Open does, write it as Save does",
            SetupNormalize, RunNormalize),
      Entry("diff", "Show what differs between two configuration files or revisions", SetupDiff,
            RunDiff, kNeedsHistory),
      Entry("history", "List the phones of the history, or one phone's revisions", SetupHistory,
            RunHistory, kNeedsHistory),
      Entry("show", "Print a revision of the history as a configuration file", SetupShow, RunShow,
            kNeedsHistory),
      Entry("log", "Print the audit log", SetupLog, RunLog, kNeedsHistory),
      Entry("report", "Rebuild the bench report of some runs or the whole site from the store",
            SetupReport, RunReport, kNeedsHistory),
      Entry("store", "Show the store's schema and rows, or migrate it (administrators)", SetupStore,
            RunStore, kNeedsHistory),
      Entry("connect", "Log in to the phone, print its MAC address and versions, log out",
            SetupConnect, RunConnect, kNeedsPhone),
      Entry("tftp-serve", "Run the TFTP server alone until interrupted", SetupTftpServe,
            RunTftpServe, kNeedsCoreApplication),
      Entry("import", "Import the phone's settings into a file or as JSON", SetupImport, RunImport,
            kNeedsPhone),
      Entry("firmware", "Upload a firmware image to the phone", SetupFirmware, RunFirmware,
            kNeedsPhone),
      Entry("factory-reset", "Reset the phone to its factory defaults", SetupFactoryReset,
            RunFactoryReset, kNeedsPhone),
      Entry("info", "Print what the Current Phone Settings window shows", SetupInfo, RunInfo,
            kNeedsPhone),
      Entry("plan", "Show what an export of a file would change on the phone", SetupPlan, RunPlan,
            kNeedsPhone),
      Entry("export", "Export a file to the phone with a backup and a read-back", SetupExport,
            RunExport, kNeedsPhone),
      Entry("apply", "Export the file of a plan while the phone is as planned", SetupApply,
            RunApply, kNeedsPhone),
      Entry("rollback", "Bring the phone back to a revision of the history", SetupRollback,
            RunRollback, kNeedsPhone),
      Entry("render", "Print the configuration file a phone gets from the inventory", SetupRender,
            RunRender),
      Entry("validate", "Check the file of every phone of an inventory", SetupValidate,
            RunValidate),
      Entry("bench", "Provision the phones of an inventory one after another", SetupBench, RunBench,
            kNeedsPhone),
  };
}

// The command list of `mivo-cli --help`: one line per command, its summary; a command's
// own help keeps its whole description.
class CommandListFormatter : public CLI::Formatter {
 public:
  void Summarize(const std::string& name, const std::string& summary) {
    m_summaries[name] = summary;
  }

  std::string make_subcommand(const CLI::App* command) const override {
    const auto found = m_summaries.find(command->get_name());
    if (found == m_summaries.end()) return CLI::Formatter::make_subcommand(command);
    std::stringstream out;
    CLI::detail::format_help(out, command->get_name(), found->second, column_width_);
    return out.str();
  }

 private:
  std::map<std::string, std::string> m_summaries;
};

struct Parsed {
  CLI::App* command;
  unsigned needs;
  BoundRun run;
  std::shared_ptr<std::string> store;  // --store of a command that uses the history
};

// --store of every command that uses the history.
std::shared_ptr<std::string> AddStoreOption(CLI::App& command) {
  auto store = std::make_shared<std::string>();
  command
      .add_option("--store", *store,
                  "Where the history is: a PostgreSQL connection string or URI that a "
                  "site's benches share (postgresql://bench@db.example/mivo, service=mivo; "
                  "passwords only in ~/.pgpass or a service file). Default: MIVO_STORE, "
                  "else this user's history.sqlite")
      ->type_name("URL");
  return store;
}

int Main(int argc, char** argv) {
  CLI::App app{"mivo-cli: configuration files of the Velto 5837 phone, without the GUI",
               "mivo-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "mivo-cli " VELTO_VERSION);
  auto formatter = std::make_shared<CommandListFormatter>();
  app.formatter(formatter);
  std::vector<Parsed> commands;
  for (Command& command : Commands()) {
    CLI::App* parser = app.add_subcommand(command.name);
    formatter->Summarize(command.name, command.summary);
    BoundRun run = command.setup(*parser);
    std::shared_ptr<std::string> store;
    if ((command.needs & kNeedsHistory) != 0) store = AddStoreOption(*parser);
    commands.push_back({parser, command.needs, std::move(run), std::move(store)});
  }
  // Set after the commands were added, so that only the program's own help ends with it.
  app.footer(
      "Run 'mivo-cli COMMAND --help' for a command's options and exit statuses, or see "
      "mivo-cli(1).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and usage errors; CLI11 prints them. Every usage error exits with 2.
    const int code = app.exit(error);
    return FinishStandardOutput(code == 0 ? kExitOk : kExitUsage);
  }
  int status = kExitOk;
  for (const Parsed& command : commands) {
    if (!command.command->parsed()) continue;
    Session session(command.needs, command.store ? *command.store : std::string());
    status = command.run(session);
    break;
  }
  return FinishStandardOutput(status);
}

}  // namespace
}  // namespace mivo::cli

int main(int argc, char** argv) { return mivo::cli::Main(argc, argv); }
