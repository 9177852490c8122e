/*
 * Plays the phone's side of the line protocol for one connection. OnBytes splits incoming bytes
 * into lines, HandleLine parses "REQ command argument", and Dispatch answers with "CNF" lines
 * through the port, shaped by PhoneBehaviour's scripted faults. Import, upload and fwupgrade set
 * m_operation and start TFTP transfers. OnTransferDone advances the operation, and Finish sends
 * the final confirmation and then runs requests queued in the meantime. An upload applies the
 * settings file it reads, reports rejected lines as indications, then reads each file the new
 * settings name, one after another.
 */
#include "phone_session.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "status_lines.h"

namespace phonesim {
namespace {

constexpr const char* kAdminUser = "admin";
constexpr const char* kAdminPassword = "qopwix";
// Requests arriving while busy beyond this many are dropped with a log line.
constexpr size_t kMaxQueued = 64;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// These are answered at once, even during an operation.
bool AnsweredWhileBusy(const std::string& command) {
  return command == "mode" || command == "probe" || command == "settimeout" ||
         command == "getmac" || command == "getfirmwareinfo";
}

// The file name of a path made here or on Windows, with ".txt" added when it
// does not end so (the utility serves its settings for any ".txt" name).
std::string SettingsFileName(const std::string& path) {
  // Both separators count, so "C:\cfg\phone.conf" gives "phone.conf.txt". The extension test
  // ignores case, so "SET.TXT" stays as it is.
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".txt") != 0) name += ".txt";
  return name;
}

// Pads with comment lines, or cuts, the text to exactly `size` bytes.
void FitToSize(std::string& text, size_t size) {
  // Cutting may split a line or its line end. For padding, text of 10 bytes fitted to 215 gets a
  // 200-byte line ('#', 197 dashes, CRLF) and then a 5-byte line. A room of 1 or 2 bytes gets only
  // '#' characters.
  if (text.size() >= size) {
    text.resize(size);
    return;
  }
  while (text.size() < size) {
    const size_t room = size - text.size();
    if (room < 3) {
      text.append(room, '#');
      break;
    }
    const size_t fill = std::min<size_t>(room, 200);
    text += '#';
    text.append(fill - 3, '-');
    text += "\r\n";
  }
}

// Takes the lines of `text` that set one of `names` (ignoring case) out of it: returns
// them, trimmed, in text order, and leaves the other lines in `kept`.
std::vector<std::string> TakeNamedLines(std::string_view text,
                                        const std::vector<std::string>& names, std::string& kept) {
  std::vector<std::string> taken;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(position, end - position);
    // breakEnd passes every following CR and LF, so blank lines after a taken line go with it.
    const size_t breakEnd = std::min(text.find_first_not_of("\r\n", end), text.size());
    const size_t first = line.find_first_not_of(" \t");
    const size_t equals = line.find('=');
    std::string name;
    if (first != std::string_view::npos && equals != std::string_view::npos && equals > first) {
      name = std::string(line.substr(first, equals - first));
      // Trailing blanks are removed, so "Foo \t=1" matches the name "foo". Lines with no name
      // before '=' are always kept.
      name.erase(name.find_last_not_of(" \t") + 1);
    }
    const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return !name.empty() && strcasecmp(n.c_str(), name.c_str()) == 0;
    });
    if (named) {
      const size_t last = line.find_last_not_of(" \t");
      // For example, text "A=1\r\nB=2\r\n" with names {"a"} gives the taken line "A=1" and kept
      // "B=2\r\n".
      taken.emplace_back(line.substr(first, last - first + 1));
    } else {
      kept.append(text.substr(position, breakEnd - position));
    }
    position = breakEnd;
  }
  return taken;
}

}  // namespace

PhoneSession::PhoneSession(PhoneSessionPort& port, SettingsStore& settings,
                           PhoneBehaviour behaviour)
    : m_port(port), m_settings(settings), m_behaviour(std::move(behaviour)) {}

void PhoneSession::OnBytes(std::string_view bytes) {
  for (char c : bytes) {
    // Any CR or LF ends a line, and empty lines are skipped, so "\r\n" yields one request.
    if (IsLineEnd(c)) {
      m_discarding = false;
      if (!m_received.empty()) {
        std::string line = std::move(m_received);
        m_received.clear();
        HandleLine(line);
      }
      continue;
    }
    if (m_discarding) continue;
    if (m_received.size() == kMaxRequestLine) {
      m_port.Log("request line longer than 255 characters cut");
      // The first kMaxRequestLine characters are still handled as a line when its end arrives; the
      // rest is discarded.
      m_discarding = true;
      continue;
    }
    m_received += c;
  }
}

void PhoneSession::HandleLine(const std::string& line) {
  // After a scripted or factory-default close, no further line is handled.
  if (m_close_requested) return;
  m_port.Log("<- " + line);
  if (line.compare(0, 4, "REQ ") != 0) {
    m_port.Log("not a request, ignored");
    return;
  }
  const size_t space = line.find(' ', 4);
  // "REQ login admin x" gives command "login" and argument "admin x". Without a second space, the
  // command is the rest of the line.
  const std::string command = line.substr(4, space == std::string::npos ? space : space - 4);
  const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  if (Busy() && !AnsweredWhileBusy(command)) {
    if (m_queued.size() >= kMaxQueued) {
      m_port.Log("too many requests while busy, dropped");
      return;
    }
    // The whole line is queued; RunQueued parses it again.
    m_queued.push_back(line);
    return;
  }
  Dispatch(command, argument);
}

void PhoneSession::RunQueued() {
  // Stops as soon as a queued request starts another operation; the rest wait for that operation's
  // Finish.
  while (!Busy() && !m_close_requested && !m_queued.empty()) {
    std::string line = std::move(m_queued.front());
    m_queued.pop_front();
    const size_t space = line.find(' ', 4);
    Dispatch(line.substr(4, space == std::string::npos ? space : space - 4),
             space == std::string::npos ? "" : line.substr(space + 1));
  }
}

bool PhoneSession::CloseAt(const std::string& command, ClosePoint point) {
  // Fires at most once per session, since a requested close makes it return false. Returns true
  // when it closed.
  if (!m_behaviour.close || m_behaviour.close->command != command ||
      m_behaviour.close->point != point || m_close_requested) {
    return false;
  }
  m_port.Log("closing the connection as scripted");
  m_close_requested = true;
  m_port.CloseConnection();
  return true;
}

void PhoneSession::Dispatch(const std::string& command, const std::string& argument) {
  if (CloseAt(command, ClosePoint::kRequest)) return;
  // In boot code mode other requests get no reply at all.
  if (m_behaviour.boot_code && command != "mode" && command != "fwupgrade") {
    m_port.Log("ignored in boot code mode");
    return;
  }
  if (command == "mode") {
    Reply(command, m_behaviour.mode_without_status
                       ? "CNF mode"
                       : std::string("CNF mode ") + (m_behaviour.boot_code ? "0" : "1"));
  } else if (command == "login") {
    Login(argument);
  } else if (command == "settimeout") {
    // Seconds; a value that is not a number from 1 to a day keeps the old period.
    int seconds = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), seconds);
    // "30" sets 30 s. "30s" fails the end check, and "0" or "90000" fail the range check. The
    // confirmation is sent either way.
    if (error == std::errc() && end == argument.data() + argument.size() && seconds > 0 &&
        seconds <= 86400) {
      m_keep_alive_s = seconds;
    }
    Reply(command, "CNF settimeout");
  } else if (command == "probe") {
    ++m_probes;
    // With a limit of 2, the third and later probes of this connection are left unanswered.
    if (m_behaviour.probe_limit && m_probes > *m_behaviour.probe_limit) {
      m_port.Log("probe left unconfirmed as scripted");
      return;
    }
    Reply(command, "CNF probe");
  } else if (command == "getmac") {
    ++m_getmacs;
    const auto& change = m_behaviour.mac_change;
    // With from_getmac 2, the first getmac returns the default MAC and every later one the changed
    // MAC.
    Reply(command, "CNF getmac " + (change && m_getmacs >= change->from_getmac ? change->mac
                                                                               : m_behaviour.mac));
  } else if (command == "getfirmwareinfo") {
    Reply(command, "CNF getfirmwareinfo FW:" + m_behaviour.firmware_version +
                       " BSP:" + m_behaviour.bsp_version + " BOOT:" + m_behaviour.boot_version);
  } else if (command == "import") {
    Import();
  } else if (command == "upload") {
    Upload(argument);
  } else if (command == "fwupgrade") {
    Firmware(argument);
  } else if (command == "logout") {
    Reply(command, "CNF logout");
  } else if (command == "FactoryDefault") {
    // Sends no confirmation; the connection is closed instead.
    m_settings.Reset();
    m_port.SettingsChanged();
    m_port.Log("factory defaults restored, closing the connection");
    m_close_requested = true;
    m_port.CloseConnection();
  } else {
    m_port.Log("unknown command, ignored");
  }
}

void PhoneSession::Reply(const std::string& command, const std::string& line) {
  m_port.Log("-> " + line);
  std::string bytes = line + "\r\n";
  // Only one reply is held at a time. The held bytes already end in CRLF and another CRLF is
  // added, so an empty line separates the two replies.
  if (m_behaviour.join && *m_behaviour.join == command && m_held_reply.empty()) {
    m_port.Log("reply held to go out with the next one");
    m_held_reply = std::move(bytes);
  } else {
    if (!m_held_reply.empty()) {
      bytes = m_held_reply + "\r\n" + bytes;
      m_held_reply.clear();
    }
    const auto& split = m_behaviour.split;
    // The split point counts from the start of the combined bytes; a point outside them sends
    // everything in one write.
    if (split && split->command == command && split->at > 0 && split->at < bytes.size()) {
      m_port.Write(bytes.substr(0, split->at), 0);
      m_port.Write(bytes.substr(split->at), split->pause_ms);
    } else {
      m_port.Write(bytes, 0);
    }
  }
  // Checked even when the reply is held and nothing was written.
  CloseAt(command, ClosePoint::kReply);
}

void PhoneSession::Indicate(const std::string& command, const std::string& line) {
  m_port.Log("-> " + line);
  m_port.Write(line + "\r\n", 0);
  // m_indicated is cleared when each operation starts, so the indication close point can fire only
  // at that operation's first indication.
  if (!m_indicated) {
    m_indicated = true;
    CloseAt(command, ClosePoint::kIndication);
  }
}

void PhoneSession::Transfer(const std::string& command, const TransferRequest& request) {
  m_port.StartTransfer(request);
  CloseAt(command, ClosePoint::kTransfer);
}

void PhoneSession::Finish(const std::string& command, int status,
                          const std::optional<int>& forced) {
  // Returns with m_operation still set, so the operation stays open.
  if (m_behaviour.withhold == command) {
    // The operation never ends: only the keep-alive and the identity are answered.
    m_port.Log("confirmation of " + command + " withheld as scripted");
    return;
  }
  m_operation = Operation::kNone;
  // The operation is ended even when closing, but no confirmation is written.
  if (m_close_requested) return;
  Reply(command, "CNF " + command + " " + std::to_string(forced.value_or(status)));
  RunQueued();
}

void PhoneSession::Login(const std::string& argument) {
  const size_t space = argument.find(' ');
  const std::string user = argument.substr(0, space);
  const std::string password = space == std::string::npos ? "" : argument.substr(space + 1);
  // 0 for a right password, 2 for a wrong one, 1 for an unknown user; login_status overrides all
  // three. "REQ login user" matches an empty user_password.
  int status = 1;
  if (user == kAdminUser) {
    status = password == kAdminPassword ? 0 : 2;
  } else if (user == "user") {
    status = password == m_behaviour.user_password ? 0 : 2;
  }
  Reply("login", "CNF login " + std::to_string(m_behaviour.login_status.value_or(status)));
}

void PhoneSession::Import() {
  std::string text = m_settings.ConfigurationText() + StatusLines(m_settings, m_behaviour);
  // The size announced below is taken after fitting, so it always matches the bytes transferred.
  if (m_behaviour.import_size) FitToSize(text, *m_behaviour.import_size);
  m_operation = Operation::kImport;
  m_indicated = false;
  // An indication carries a word and then a text; the utility reads the size
  // from the text.
  Indicate("import", "IND import size " + std::to_string(text.size()));
  // A close at the indication stops the transfer from starting.
  if (m_close_requested) return;
  TransferRequest request;
  request.direction = TftpDirection::kWrite;
  request.file_name = "PhoneCNF.txt";
  request.data.assign(text.begin(), text.end());
  Transfer("import", request);
}

void PhoneSession::Upload(const std::string& argument) {
  m_operation = Operation::kUploadSettings;
  m_indicated = false;
  TransferRequest request;
  request.file_name = SettingsFileName(argument);
  // The read is capped at the settings buffer size.
  request.max_read = kSettingsBufferSize;
  Transfer("upload", request);
}

void PhoneSession::Firmware(const std::string& argument) {
  m_operation = Operation::kFirmware;
  m_indicated = false;
  if (argument.empty()) {
    m_port.Log("no image path given");
    // Ends with status 1 without any transfer, unless fwupgrade_status forces another value.
    Finish("fwupgrade", 1, m_behaviour.fwupgrade_status);
    return;
  }
  TransferRequest request;
  request.file_name = argument;
  Transfer("fwupgrade", request);
}

void PhoneSession::OnTransferDone(const TftpResult& result) {
  if (!result.ok) {
    m_port.Log("transfer failed: " + result.message);
  } else {
    m_port.Log(result.data.empty()
                   ? std::string("transfer done")
                   : "transfer done, " + std::to_string(result.data.size()) + " bytes read");
  }
  switch (m_operation) {
    case Operation::kNone:
      // A result arriving after the operation ended is ignored.
      return;
    case Operation::kImport:
      Finish("import", result.ok ? 0 : 1, m_behaviour.import_status);
      return;
    case Operation::kFirmware:
      Finish("fwupgrade", result.ok ? 0 : 1, m_behaviour.fwupgrade_status);
      return;
    case Operation::kUploadSettings:
      UploadSettingsDone(result);
      return;
    case Operation::kUploadFile:
      if (!result.ok) {
        // m_next_file was advanced when the read began, so index m_next_file - 1 is the file that
        // failed.
        Finish("upload", m_files[m_next_file - 1].failure_status, m_behaviour.upload_status);
        return;
      }
      ReadNextFile();
      return;
  }
}

void PhoneSession::UploadSettingsDone(const TftpResult& result) {
  if (!result.ok) {
    // A failed read of the settings file itself gives status 2.
    Finish("upload", 2, m_behaviour.upload_status);
    return;
  }
  // Only the bytes before the first zero byte are taken as text.
  const auto zero = std::find(result.data.begin(), result.data.end(), 0);
  const std::string text(result.data.begin(), zero);
  std::string kept;
  std::vector<std::string> rejected = TakeNamedLines(text, m_behaviour.reject_on_upload, kept);
  const std::vector<std::string> refused = m_settings.Apply(kept);
  // Scripted rejections come first, then the lines the store refused, each in text order.
  rejected.insert(rejected.end(), refused.begin(), refused.end());
  for (const std::string& line : m_behaviour.alter_on_upload) {
    // Applied after the received text, so these values win; a failure is only logged.
    if (!m_settings.Apply(line + "\r\n").empty()) m_port.Log("cannot store " + line);
  }
  // Reported even when every line was rejected.
  m_port.SettingsChanged();
  for (const std::string& line : rejected) {
    Indicate("upload", "IND upload unknown " + line);
    if (m_close_requested) return;
  }
  // Status 1 if any line was rejected; it is the final status unless a later file read fails.
  m_upload_status = rejected.empty() ? 0 : 1;

  // Files the settings name, which the phone fetches by their path.
  m_files.clear();
  m_next_file = 0;
  const std::string ring_tone = m_settings.Value("RingToneFile");
  if (!ring_tone.empty()) m_files.push_back({ring_tone, 6});
  const std::string image = m_settings.Value("NewFirmwareImageFilename");
  // The image is read, with failure status 3, only when NewFirmwareImageUpgrade is "Enable" in any
  // case and a file name is set. These values come from the settings just applied.
  if (strcasecmp(m_settings.Value("NewFirmwareImageUpgrade").c_str(), "Enable") == 0 &&
      !image.empty()) {
    m_files.push_back({image, 3});
  }
  for (const std::string& path : m_behaviour.upload_reads) m_files.push_back({path, 6});
  m_operation = Operation::kUploadFile;
  ReadNextFile();
}

void PhoneSession::ReadNextFile() {
  // With no file to read, including the case of an empty list, the upload ends here with the
  // status from the settings.
  if (m_next_file == m_files.size()) {
    Finish("upload", m_upload_status, m_behaviour.upload_status);
    return;
  }
  TransferRequest request;
  request.file_name = m_files[m_next_file++].path;
  Transfer("upload", request);
}

}  // namespace phonesim
