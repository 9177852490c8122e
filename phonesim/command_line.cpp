/*
 * Turns phonesim's command line, environment variables and an optional scenario file into
 * ProgramOptions with CLI11. The Add functions register the options: values that CLI11 can convert
 * go straight into ProgramOptions, while texts that need further splitting go into WrittenOptions.
 * After parsing, the Interpret functions turn those texts into server and behaviour settings in a
 * fixed order and stop at the first error. Help and version requests return only their text in
 * output, and parse or interpretation errors return exit code 2 with a message that points to
 * --help.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "state_file.h"

namespace phonesim {
namespace {

// Shown at the top of --help output as the program's description.
const char* kDescription =
    "phonesim: behaves towards the configuration utility as the Velto 5837 phone does.\n"
    "It answers the command channel (TCP, one client at a time) and moves files as a\n"
    "TFTP client to the utility's TFTP port at the address the utility connected from.\n"
    "It listens on and sends to loopback only, unless --allow-remote is given.\n"
    "With --listen ADDR:0 it prints the port it listens on as one line on stdout;\n"
    "otherwise it prints nothing on stdout. -v logs to stderr.\n";

// Name of the help section that the scripted-behaviour options are listed under.
const char* kScripted = "Scripted behaviours";
// The largest import phonesim makes up: as much as its TFTP client reads at most.
constexpr int kMaxImportSize = 16 * 1024 * 1024;
const char* kTftp = "TFTP client";
// Appended to the help of each TFTP fault option, which collect into vectors and so may be given
// more than once.
const char* kPacketNote =
    "\n(packets of each transfer count from 1, the request; resends count\n"
    "too; repeatable)";

// Option values in their written form, interpreted once parsing is done.
struct WrittenOptions {
  std::string listen;
  std::string phone_address;
  // -1 marks "not given", because CLI::Range keeps a given port within 0 to 65535;
  // InterpretEndpoints then falls back to 5001.
  int phone_port = -1;
  int tftp_port = 69;
  std::string split;
  std::string mac_change;
  std::string close;
  std::vector<int> drops, duplicates, foreigns;
  std::vector<std::string> delays;
};

// At most nine digits, so the largest accepted value, 999999999, fits in an int or a long without
// overflow.
bool IsDecimal(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// "TEXT:NUMBER" split at the last colon; false when either part is missing or
// the number is not a decimal of at most nine digits.
bool SplitAtColon(const std::string& text, std::string& head, long& number) {
  // Splitting at the last colon keeps colons in the head, so "a:b:7" gives head "a:b" and number
  // 7; a colon at position 0 would leave the head empty.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string digits = text.substr(colon + 1);
  if (!IsDecimal(digits)) return false;
  head = text.substr(0, colon);
  number = std::strtol(digits.c_str(), nullptr, 10);
  return true;
}

void AddProgramOptions(CLI::App& app, ProgramOptions& options, WrittenOptions& written) {
  ServerConfig& server = options.server;
  app.add_option("--listen", written.listen,
                 "Listen for the utility on ADDR:PORT (IPv4); default 127.0.0.1:5001.\n"
                 "PORT 0 takes a free port and prints it on stdout")
      ->type_name("ADDR:PORT");
  app.add_option("--phone", written.phone_address,
                 "The phone's own address to listen on (used when --listen is not given)")
      ->envname("MIVO_PHONE_ADDRESS")
      ->type_name("ADDR");
  app.add_option("--phone-port", written.phone_port,
                 "The command channel port (used when --listen is not given)")
      ->envname("MIVO_PHONE_PORT")
      ->check(CLI::Range(0, 65535))
      ->type_name("N");
  app.add_option("--tftp-port", written.tftp_port,
                 "The utility's TFTP port to send requests to; default 69")
      ->envname("MIVO_TFTP_PORT")
      ->check(CLI::Range(1, 65535))
      ->type_name("N");
  app.add_flag("--allow-remote", server.allow_remote,
               "Allow addresses outside 127.0.0.0/8 (listening, and the other address)");
  app.add_option("--state", options.state_path,
                 "Keep the phone's settings in FILE across runs (created on first change);\n"
                 "without it every run starts from the defaults")
      ->type_name("FILE");
  app.add_flag("-v,--verbose", server.verbose,
               "Log every request, reply and TFTP packet to stderr");
}

void AddIdentityOptions(CLI::App& app, PhoneBehaviour& behaviour) {
  app.add_flag("--boot-code", behaviour.boot_code,
               "Run in boot code mode: mode answers status 0 and only fwupgrade works");
  app.add_option("--user-password", behaviour.user_password,
                 "Password of the login \"user\"; default empty")
      ->type_name("TEXT");
  // Each entry binds one option straight to its field; capture_default_str shows the field's
  // current value as the default in --help.
  const struct {
    const char* name;
    std::string* value;
    const char* help;
  } texts[] = {
      {"--mac", &behaviour.mac, "MAC address text answered to getmac"},
      {"--firmware-version", &behaviour.firmware_version, "FW: text of getfirmwareinfo"},
      {"--bsp-version", &behaviour.bsp_version, "BSP: text of getfirmwareinfo"},
      {"--boot-version", &behaviour.boot_version, "BOOT: text of getfirmwareinfo"},
      {"--hardware-info", &behaviour.hardware_info, "HardwareInfo status line of an import"},
      {"--domain", &behaviour.domain, "Domain status line of an import"},
  };
  for (const auto& text : texts) {
    app.add_option(text.name, *text.value, text.help)->capture_default_str()->type_name("TEXT");
  }
}

void AddScriptedOptions(CLI::App& app, PhoneBehaviour& behaviour, WrittenOptions& written) {
  app.add_option("--login-status", behaviour.login_status, "Answer every login with status N")
      ->group(kScripted)
      ->type_name("N");
  app.add_option("--import-status", behaviour.import_status,
                 "End every import with status N (the transfer still runs)")
      ->group(kScripted)
      ->type_name("N");
  app.add_option("--upload-status", behaviour.upload_status,
                 "End every upload with status N (the transfers still run)")
      ->group(kScripted)
      ->type_name("N");
  app.add_option("--fwupgrade-status", behaviour.fwupgrade_status,
                 "End every fwupgrade with status N (the transfer still runs)")
      ->group(kScripted)
      ->type_name("N");
  app.add_option("--probe-limit", behaviour.probe_limit,
                 "Confirm only the first N probes of each connection")
      ->group(kScripted)
      ->check(CLI::NonNegativeNumber)
      ->type_name("N");
  app.add_option("--split-reply", written.split,
                 "Write each reply to COMMAND in two writes, the second starting at\n"
                 "byte BYTE of the reply line, MS (default 50) milliseconds later")
      ->group(kScripted)
      ->type_name("COMMAND:BYTE[:MS]");
  app.add_option("--join-reply", behaviour.join,
                 "Hold the reply to COMMAND and write it together with the next reply,\n"
                 "separated by an empty line (CR LF CR LF), in one write")
      ->group(kScripted)
      ->type_name("COMMAND");
  app.add_option("--withhold-reply", behaviour.withhold,
                 "Never confirm COMMAND (import, upload, fwupgrade): its transfers run and\n"
                 "the keep-alive is answered, but no confirmation comes and the requests\n"
                 "after it wait")
      ->group(kScripted)
      ->type_name("COMMAND");
  app.add_flag("--mode-without-status", behaviour.mode_without_status,
               "Answer mode with \"CNF mode\" and no status")
      ->group(kScripted);
  app.add_option("--change-mac", written.mac_change,
                 "From the N-th getmac of a connection on, answer MAC instead")
      ->group(kScripted)
      ->type_name("N:MAC");
  app.add_option("--import-size", behaviour.import_size,
                 "Send an import of exactly N bytes (the settings text padded with\n"
                 "comment lines, or cut; N at most 16777216); the import indication\n"
                 "announces N")
      ->group(kScripted)
      ->check(CLI::Range(0, kMaxImportSize))
      ->type_name("N");
  app.add_option("--upload-read", behaviour.upload_reads,
                 "During every upload, after the files the settings name, also read PATH\n"
                 "from the utility (a failed read ends the upload with status 6; repeatable)")
      ->group(kScripted)
      ->type_name("PATH");
  app.add_option("--reject-on-upload", behaviour.reject_on_upload,
                 "Reject the lines of setting NAME in every upload (an upload indication\n"
                 "each, status 1), although they are good (repeatable)")
      ->group(kScripted)
      ->type_name("NAME");
  app.add_option("--alter-on-upload", behaviour.alter_on_upload,
                 "After storing every upload, store NAME=VALUE too, so the phone holds\n"
                 "another value than it was sent (repeatable)")
      ->group(kScripted)
      ->check([](const std::string& line) {
        // CLI11 treats an empty returned string as accepted; a line with no '=' or with '=' first,
        // such as "=5", has no NAME and is refused.
        return line.find('=') == 0 || line.find('=') == std::string::npos
                   ? std::string("wants NAME=VALUE")
                   : std::string();
      })
      ->type_name("NAME=VALUE");
  app.add_option("--close-at", written.close,
                 "Close the connection at POINT of the request COMMAND: request (on\n"
                 "arrival, unanswered), indication (after the first indication),\n"
                 "transfer (once its first TFTP transfer started; the transfer stops),\n"
                 "reply (after the final reply)")
      ->group(kScripted)
      ->type_name("COMMAND:POINT");
}

void AddTftpOptions(CLI::App& app, ServerConfig& server, WrittenOptions& written) {
  app.add_option("--tftp-timeout", server.tftp.timeout_ms,
                 "Milliseconds before a packet is sent again")
      ->group(kTftp)
      ->capture_default_str()
      ->check(CLI::Range(1, 600000))
      ->type_name("MS");
  app.add_option("--tftp-retries", server.tftp.retries,
                 "Resends of one packet before a transfer fails")
      ->group(kTftp)
      ->capture_default_str()
      ->check(CLI::Range(0, 1000))
      ->type_name("N");
  app.add_option("--tftp-drop", written.drops,
                 std::string("Do not send the N-th packet") + kPacketNote)
      ->group(kTftp)
      ->type_name("N");
  app.add_option("--tftp-duplicate", written.duplicates,
                 std::string("Send the N-th packet twice") + kPacketNote)
      ->group(kTftp)
      ->type_name("N");
  app.add_option("--tftp-delay", written.delays,
                 std::string("Send the N-th packet MS milliseconds late") + kPacketNote)
      ->group(kTftp)
      ->type_name("N:MS");
  app.add_option("--tftp-foreign", written.foreigns,
                 std::string("Send the N-th packet from the other address") + kPacketNote)
      ->group(kTftp)
      ->type_name("N");
  app.add_option("--foreign-address", server.foreign_address,
                 "The other address used by --tftp-foreign")
      ->group(kTftp)
      ->capture_default_str()
      ->type_name("ADDR");
}

// Each Interpret function returns an error text, empty when the values are good.
std::string InterpretEndpoints(const WrittenOptions& written, ServerConfig& server) {
  // The --phone and --phone-port values or the defaults are applied first, so a --listen value
  // given later overrides both.
  server.listen_address = written.phone_address.empty() ? "127.0.0.1" : written.phone_address;
  server.listen_port = written.phone_port >= 0 ? static_cast<uint16_t>(written.phone_port) : 5001;
  server.tftp_port = static_cast<uint16_t>(written.tftp_port);
  if (written.listen.empty()) return {};
  std::string address;
  long port = 0;
  if (!SplitAtColon(written.listen, address, port) || port > 65535) {
    return "--listen wants ADDR:PORT, got \"" + written.listen + "\"";
  }
  server.listen_address = address;
  server.listen_port = static_cast<uint16_t>(port);
  return {};
}

std::string InterpretScripted(const WrittenOptions& written, PhoneBehaviour& behaviour) {
  if (!written.split.empty()) {
    std::string command;
    long at = 0;
    long pause_ms = 50;
    // The first split always takes the last number, which is MS when three parts are given and
    // BYTE when two are given.
    if (!SplitAtColon(written.split, command, at)) {
      return "--split-reply wants COMMAND:BYTE[:MS] with BYTE above 0";
    }
    // Example: "login:10:200" first gives command "login:10" and 200; since a colon remains, 200
    // becomes the pause and a second split yields command "login" and BYTE 10. "login:10" keeps
    // the 50 ms default.
    if (command.find(':') != std::string::npos) {  // COMMAND:BYTE:MS
      pause_ms = at;
      if (!SplitAtColon(command, command, at)) {
        return "--split-reply wants COMMAND:BYTE[:MS] with BYTE above 0";
      }
    }
    // BYTE 0 would leave the first write empty, so it is refused.
    if (at == 0) return "--split-reply wants COMMAND:BYTE[:MS] with BYTE above 0";
    behaviour.split =
        PhoneBehaviour::Split{command, static_cast<size_t>(at), static_cast<int>(pause_ms)};
  }
  if (!written.mac_change.empty()) {
    // The first colon is used because the MAC text itself contains colons: "3:00:11:22:33:44:55"
    // gives N 3 and MAC "00:11:22:33:44:55".
    const size_t colon = written.mac_change.find(':');
    const std::string from = written.mac_change.substr(0, colon);
    // A trailing colon with nothing after it would give an empty MAC, so it is refused along with
    // a non-decimal N.
    if (colon == std::string::npos || !IsDecimal(from) || colon + 1 == written.mac_change.size()) {
      return "--change-mac wants N:MAC";
    }
    behaviour.mac_change =
        PhoneBehaviour::MacChange{std::atoi(from.c_str()), written.mac_change.substr(colon + 1)};
  }
  if (!written.close.empty()) {
    const size_t colon = written.close.rfind(':');
    const std::string point = colon == std::string::npos ? "" : written.close.substr(colon + 1);
    const std::pair<const char*, ClosePoint> points[] = {{"request", ClosePoint::kRequest},
                                                         {"indication", ClosePoint::kIndication},
                                                         {"transfer", ClosePoint::kTransfer},
                                                         {"reply", ClosePoint::kReply}};
    for (const auto& [name, value] : points) {
      // colon > 0 requires a non-empty COMMAND; with no colon at all the point is empty, matches
      // no name, and falls through to the error.
      if (point == name && colon > 0)
        behaviour.close = PhoneBehaviour::Close{written.close.substr(0, colon), value};
    }
    if (!behaviour.close) {
      return "--close-at wants COMMAND:POINT with POINT one of request, indication, transfer, "
             "reply";
    }
  }
  return {};
}

std::string InterpretFaults(const WrittenOptions& written, TftpClient::Settings& tftp) {
  // Faults are appended in this order: drops, duplicates, foreigns, then delays. The third field
  // is the delay and stays 0 for kinds other than delay.
  for (int n : written.drops) tftp.faults.push_back({TftpFault::Kind::kDrop, n, 0});
  for (int n : written.duplicates) tftp.faults.push_back({TftpFault::Kind::kDuplicate, n, 0});
  for (int n : written.foreigns) tftp.faults.push_back({TftpFault::Kind::kForeign, n, 0});
  for (const std::string& delay : written.delays) {
    std::string packet;
    long ms = 0;
    // "3:500" delays packet 3 by 500 ms; the part before the colon must be plain digits as well.
    if (!SplitAtColon(delay, packet, ms) || !IsDecimal(packet)) return "--tftp-delay wants N:MS";
    tftp.faults.push_back(
        {TftpFault::Kind::kDelay, std::atoi(packet.c_str()), static_cast<int>(ms)});
  }
  return {};
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
  CommandLineResult result;
  ProgramOptions options;
  WrittenOptions written;

  CLI::App app(kDescription, "phonesim");
  // CLI11 reads name=value lines from the file given to --scenario, and the check refuses it
  // before reading unless it is a small regular file.
  app.set_config("--scenario", "",
                 "Read further options from FILE: one option per line as name=value\n"
                 "(long option name without dashes, e.g. probe-limit=3; a flag as\n"
                 "name=true; repeatable options as name=[v1,v2]); '#' starts a comment;\n"
                 "the command line wins; at most 1 MiB")
      ->check(
          [](const std::string& path) { return CheckSmallRegularFile(path, kMaxStateFileSize); })
      ->type_name("FILE");
  // Widens the option column so the long type names, such as COMMAND:BYTE[:MS], line up in --help.
  app.get_formatter()->column_width(34);
  app.set_version_flag("--version", std::string("phonesim ") + VELTO_VERSION);
  AddProgramOptions(app, options, written);
  AddIdentityOptions(app, options.server.behaviour);
  AddScriptedOptions(app, options.server.behaviour, written);
  AddTftpOptions(app, options.server, written);

  try {
    // Fills the bound fields from the command line, the named environment variables and the
    // scenario file; a value on the command line wins over the others.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.output = app.help();
    return result;
  } catch (const CLI::CallForVersion& version) {
    result.output = std::string(version.what()) + "\n";
    return result;
  } catch (const CLI::ParseError& error) {
    // Exit code 2 marks a command line error; the same code is used below for values that CLI11
    // accepted but the Interpret functions refuse.
    result.exit_code = 2;
    result.output =
        std::string("phonesim: ") + error.what() + "\nRun with --help for the options.\n";
    return result;
  }

  // Each stage runs only while no error has been found, so only the first error is reported.
  std::string error = InterpretEndpoints(written, options.server);
  if (error.empty()) error = InterpretScripted(written, options.server.behaviour);
  if (error.empty()) error = InterpretFaults(written, options.server.tftp);
  // On error the partly filled options are dropped and never moved into the result.
  if (!error.empty()) {
    result.exit_code = 2;
    result.output = "phonesim: " + error + "\nRun with --help for the options.\n";
    return result;
  }
  result.options = std::move(options);
  return result;
}

}  // namespace phonesim
