#pragma once

#include <CLI/CLI.hpp>

namespace mivo::cli {

// connect [--user admin|user] [--password X] [--phone ADDR] [--phone-port N] [--tftp-port N]:
// reach the phone, log in, print its MAC and versions, log out.
void addConnectCommand(CLI::App& app);

// tftp-serve --port P --peer ADDR [--settings FILE] [--receive FILE]: the TFTP server
// alone until interrupted.
void addTftpServeCommand(CLI::App& app);

// import -o OUT, firmware IMAGE, factory-reset, info [--json], each with [--user
// admin|user] [--password X] [--yes] and the endpoint options: log in, run the operation
// as the GUI runs it, log out; one audit row each.
void addBatchCommands(CLI::App& app);

// plan FILE, export FILE, apply PLAN, rollback MAC --to N, with the batch options: changes
// to a phone through the guarded export (plan, backup revision, export, read-back, audit).
void addSafeChangeCommands(CLI::App& app);

// render, validate and bench: a fleet of phones from an inventory and templates.
void addFleetCommands(CLI::App& app);

}  // namespace mivo::cli
