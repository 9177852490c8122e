#pragma once

#include <CLI/CLI.hpp>

namespace mivo::cli {

// Each command of mivo-cli registers itself on the program's App; main.cpp calls one
// function per command. A command's callback ends by FinishCommand(status).

// defaults [-o FILE]: the configuration file of a new document.
void addDefaultsCommand(CLI::App& app);

// check FILE: every bad line as the export check sees it; never rewrites FILE.
void addCheckCommand(CLI::App& app);

// normalize FILE [-o OUT] [--strict]: load as Open does, write as Save does.
void addNormalizeCommand(CLI::App& app);

// diff A B [--json]: what differs between two configuration files or revisions (MAC@N).
void addDiffCommand(CLI::App& app);

// history [MAC] [--json], show MAC@N [-o FILE], log [--json] [--mac M] [--since TIME]: the
// history of phones' settings and the audit log.
void addHistoryCommands(CLI::App& app);

}  // namespace mivo::cli
