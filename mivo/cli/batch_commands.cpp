// mivo-cli export, import, firmware, factory-reset and info: the phone operations of the
// GUI for scripts that configure many phones.

#include <iostream>
#include <memory>

#include "cli/batch_options.h"
#include "cli/batch_works.h"
#include "cli/console_ui.h"
#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/link_commands.h"
#include "settings/config_file.h"

namespace mivo::cli {
namespace {

constexpr char kStatuses[] =
    " Exit status: 0 done, 1 bad lines in FILE, 2 bad option, 3 a file could not be read or "
    "written or was refused, 4 not connected or link lost, 5 login refused or invalid Admin "
    "password, 6 phone in boot code mode, 7 the phone reported an error, 8 a question "
    "answered No (give --yes).";

int Run(const WrittenBatchOptions& written, BatchWork& work, const std::string& file) {
  const BatchOptions options = ResolveBatchOptions(written);
  BatchUi ui(std::cout, std::cerr, file, options.yes, options.showProgress);
  const auto application = EnsureCoreApplication();
  return RunBatch(options, work, ui, std::cerr);
}

// FILE as Open reads it, after the export check found no bad line in it. Returns
// kExitOk, or the status to end with after the bad lines or the message were printed.
int ReadDocument(const std::string& file, PhoneSettings& settings) {
  {
    ConsoleSettingsUi check(std::cerr, file, SettingDialogResult::kSkip, true);
    SettingsBuffer buffer;
    if (!ReadFile(file, buffer, check)) return kExitFile;
    PhoneSettings unused;
    LoadBuffer(unused, LoadMode::kExport, buffer, check);
    if (!check.badLines().empty()) {
      std::cerr << "mivo-cli: " << file << ": " << check.badLines().size()
                << (check.badLines().size() == 1 ? " bad line" : " bad lines")
                << "; nothing exported" << std::endl;
      return kExitBadLines;
    }
  }
  ConsoleSettingsUi ui(std::cerr, file, SettingDialogResult::kClose, true);
  SettingsBuffer buffer;
  if (!ReadFile(file, buffer, ui)) return kExitFile;
  if (LoadBuffer(settings, LoadMode::kOpen, buffer, ui) == LoadOutcome::kAborted) {
    return kExitBadLines;
  }
  // A document opened from a file holds its values committed: they are what is sent.
  settings.CommitAll();
  SyncPhoneBookAndSpeedDial(settings, SyncMode::kCommit, nullptr);
  return kExitOk;
}

void AddExport(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    std::string file;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "export",
      std::string("Log in and export FILE to the phone as the Export button does: FILE is "
                  "checked as check does (bad lines printed, nothing sent), the security "
                  "settings in FILE are appended, the settings the phone rejects are printed "
                  "on standard output with their count on standard error.") +
          kStatuses);
  command->add_option("FILE", options->file, "Configuration file to export")->required();
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    PhoneSettings settings;
    if (const int status = ReadDocument(options->file, settings); status != kExitOk) {
      FinishCommand(status);
    }
    ExportWork work(options->file, std::move(settings));
    FinishCommand(Run(options->batch, work, options->file));
  });
}

void AddImport(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    std::string output;
    bool json = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "import",
      std::string("Log in, import the phone's settings as the Import button does and write "
                  "them to OUT as Save writes a configuration file, or, with --json, print them "
                  "as one JSON object (\"format\": 1, \"settings\" by name, \"phone_book\"; "
                  "never security settings); give -o, --json or both.") +
          kStatuses);
  command->add_option("-o,--output", options->output, "Configuration file to write")
      ->type_name("OUT");
  command->add_flag("--json", options->json, "Print the settings as one JSON object");
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    if (options->output.empty() && !options->json) {
      std::cerr << "mivo-cli: import: give -o OUT, --json or both" << std::endl;
      FinishCommand(kExitUsage);
    }
    ImportWork work(options->output, false, options->json);
    FinishCommand(Run(options->batch, work, options->output));
  });
}

void AddInfo(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    bool json = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "info",
      std::string("Log in, import the phone's settings as the automatic import after a login "
                  "does, and print what the Current Phone Settings window shows, as "
                  "\"Name: value\" lines or, with --json, one JSON object (\"format\": 1, "
                  "then the same names).") +
          kStatuses);
  command->add_flag("--json", options->json, "Print one JSON object");
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    ImportWork work("", true, options->json);
    FinishCommand(Run(options->batch, work, ""));
  });
}

void AddFirmware(CLI::App& app) {
  struct Options {
    WrittenBatchOptions batch;
    std::string image;
  };
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand(
      "firmware",
      std::string("Upload the firmware image IMAGE as the Upload Firmware Image window does "
                  "(the image checks first; the phone is sent the path in lower case), also "
                  "when the phone runs only its boot code.") +
          kStatuses);
  command->add_option("IMAGE", options->image, "Firmware image file (.bin or .pkc)")->required();
  AddBatchOptions(*command, options->batch);
  command->callback([options] {
    FirmwareWork work(options->image);
    FinishCommand(Run(options->batch, work, ""));
  });
}

void AddFactoryReset(CLI::App& app) {
  auto options = std::make_shared<WrittenBatchOptions>();
  CLI::App* command = app.add_subcommand(
      "factory-reset",
      std::string("Log in and ask the phone to reset itself to its factory defaults; the "
                  "phone then powers down.") +
          kStatuses);
  AddBatchOptions(*command, *options);
  command->callback([options] {
    FactoryResetWork work;
    FinishCommand(Run(*options, work, ""));
  });
}

}  // namespace

void addBatchCommands(CLI::App& app) {
  AddExport(app);
  AddImport(app);
  AddFirmware(app);
  AddFactoryReset(app);
  AddInfo(app);
}

}  // namespace mivo::cli
