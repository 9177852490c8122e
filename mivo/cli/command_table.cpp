#include "cli/command_table.h"

#include <map>
#include <sstream>
#include <string>

#include "cli/exit_codes.h"
#include "cli/output.h"

namespace mivo::cli {
namespace {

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

}  // namespace

int RunCommandLine(int argc, char** argv, const std::vector<Command>& commands,
                   StoreOpener openStore) {
  CLI::App app{"mivo-cli: configuration files of the Velto 5837 phone, without the GUI",
               "mivo-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "mivo-cli " VELTO_VERSION);
  auto formatter = std::make_shared<CommandListFormatter>();
  app.formatter(formatter);
  std::vector<Parsed> parsers;
  for (const Command& command : commands) {
    CLI::App* parser = app.add_subcommand(command.name);
    formatter->Summarize(command.name, command.summary);
    BoundRun run = command.setup(*parser);
    std::shared_ptr<std::string> store;
    if ((command.needs & kNeedsHistory) != 0) store = AddStoreOption(*parser);
    parsers.push_back({parser, command.needs, std::move(run), std::move(store)});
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
  for (const Parsed& command : parsers) {
    if (!command.command->parsed()) continue;
    Session session(command.needs, command.store ? *command.store : std::string(), openStore);
    status = command.run(session);
    break;
  }
  return FinishStandardOutput(status);
}

}  // namespace mivo::cli
