/*
 * The works that batch commands run once logged in. ImportWork reads the phone's settings, then
 * writes them to a file or JSON or prints the info fields; FirmwareWork uploads an image;
 * FactoryResetWork sends the reset. Each builds its operation in Start from the context's ports
 * and forwards the hooks. After the outermost hook returns, it checks the operation's outcome, and
 * the first finished outcome becomes an exit status passed to BatchContext::End. A work logs out
 * unless the phone is gone, in boot code mode, or powering down. StoppedStatus explains an
 * operation that would not start.
 */
#include "cli/batch_works.h"

#include <iostream>

#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/output.h"
#include "cli/settings_json.h"
#include "link/console_link_ui.h"
#include "settings/config_file.h"
#include "text/json_writer.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

using operations::TransferOutcome;

// Counts the hooks running, so that a work ends only once the outermost has returned:
// an operation sets its outcome first and then still shows its messages and moves the
// link state, which delivers further hooks from inside.
class HookScope {
 public:
  // The counter is shared by reference with the work, so nested scopes see one depth; Outermost
  // holds only for the scope that raised it from 0.
  explicit HookScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~HookScope() { --m_depth; }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
  bool Outermost() const { return m_depth == 1; }

 private:
  int& m_depth;
};

// kSucceeded gives kExitOk and kFailed gives kExitPhoneError; every other outcome, a lost link or
// no answer among them, counts as not connected.
int StatusOf(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::kSucceeded:
      return kExitOk;
    case TransferOutcome::kFailed:
      return kExitPhoneError;
    default:
      return kExitNotConnected;
  }
}

// A phone that lost the link or stopped answering gets no logout: it would not answer.
bool LogsOut(TransferOutcome outcome) {
  return outcome != TransferOutcome::kLinkLost && outcome != TransferOutcome::kNoAnswer;
}

// The phone's values are written as it sent them, also those the check refuses (a value
// out of range): the lines `check` would report are printed, so the user knows before an
// export of the file stops at them.
void CheckWrittenFile(const std::string& path) {
  // The written file is read back through a console UI in skip mode; a read failure prints nothing
  // more here. The export-mode load goes into discarded settings only to collect the bad lines.
  const std::string shown = text::EscapeForTerminal(path);
  ConsoleSettingsUi check(std::cerr, shown, SettingDialogResult::kSkip, false);
  SettingsBuffer buffer;
  if (!ReadFile(path, buffer, check)) return;
  PhoneSettings unused;
  LoadBuffer(unused, LoadMode::kExport, buffer, check);
  const std::size_t count = check.badLines().size();
  if (count == 0) return;
  for (const BadLine& bad : check.badLines()) {
    std::cerr << text::EscapeForTerminal(FormatBadLine(shown, bad)) << '\n';
  }
  std::cerr << "mivo-cli: " << shown << ": " << count << (count == 1 ? " setting" : " settings")
            << " written as the phone sent " << (count == 1 ? "it" : "them")
            << "; check and export refuse " << (count == 1 ? "it" : "them") << std::endl;
}

// "MAC Address : " → "MAC Address".
std::string_view FieldName(std::string_view label) {
  while (!label.empty() && (label.back() == ' ' || label.back() == ':')) label.remove_suffix(1);
  return label;
}

}  // namespace

// The causes are tried in order: a question refused for want of --yes, then bad lines, and
// otherwise a file error.
int StoppedStatus(BatchUi& ui) {
  if (!ui.refusedQuestion().empty()) {
    std::cerr << "mivo-cli: stopped: the question above was answered No; give --yes to "
                 "answer it OK"
              << std::endl;
    return kExitNotAnswered;
  }
  if (!ui.badLines().empty()) return kExitBadLines;
  return kExitFile;
}

// Import and info.

void ImportWork::Start(BatchContext& context) {
  // In info mode the import is marked automatic, so the load only refreshes the Current Phone
  // Settings fields. A start that fails ends the visit with a logout.
  m_context = &context;
  BatchUi& ui = context.ui();
  ui.SetAutomaticImport(m_info);
  m_import.emplace(operations::ImportPorts{context.channel(), context.link(), ui, context.timers(),
                                           context.tftp(), ui, context.buffer(),
                                           context.applicationSettings(), context.answerSeconds()},
                   static_cast<operations::ImportDocument&>(*this), m_info);
  if (!m_import->Start()) context.End(StoppedStatus(ui));
}

// m_ended makes only the first finished outcome count. On success, writing or printing decides the
// status and may replace kExitOk.
void ImportWork::Check() {
  const TransferOutcome outcome = m_import->outcome();
  if (m_ended || outcome == TransferOutcome::kRunning || outcome == TransferOutcome::kIdle) return;
  m_ended = true;
  int status = StatusOf(outcome);
  if (outcome == TransferOutcome::kSucceeded) {
    status = m_info ? PrintInfo() : WriteImported();
  }
  m_context->End(status, LogsOut(outcome));
}

// The file is written and checked before any JSON is printed; a failed write returns its status
// with nothing printed.
int ImportWork::WriteImported() {
  if (!m_output.empty()) {
    if (const int status = WriteSettings(m_settings, m_output, m_context->ui());
        status != kExitOk) {
      return status;
    }
    CheckWrittenFile(m_output);
  }
  return m_json ? PrintData(RenderSettingsJson(m_settings, m_context->ui())) : kExitOk;
}

// The JSON object has "format": 1 followed by one member per field in the window's order. Text
// output checks that standard output was written.
int ImportWork::PrintInfo() {
  const auto fields = operations::FieldsInOrder(m_context->ui().currentSettings());
  if (m_json) {
    std::string out;
    text::JsonWriter json(out);
    json.BeginObject();
    json.Member("format", 1);
    // The field names are the window's labels; the values the phone's Latin-1 texts.
    for (const auto& field : fields) json.MemberLatin1(FieldName(field.label), field.value);
    json.EndObject();
    return PrintData(out + "\n");
  }
  for (const auto& field : fields) {
    std::cout << FieldName(field.label) << ": " << text::EscapeLatin1ForTerminal(field.value)
              << '\n';
  }
  return StandardOutputWritten() ? kExitOk : kExitFile;
}

void ImportWork::OnPhoneReply(const PhoneReply& line) {
  if (!m_import) return;
  const HookScope scope(m_depth);
  m_import->OnPhoneReply(line);
  if (scope.Outermost()) Check();
}

// A TFTP event is only forwarded; the outcome is checked on the next reply, timer or state change.
void ImportWork::OnTftpEvent(TransferKind kind) {
  if (m_import) m_import->OnTftpEvent(kind);
}

void ImportWork::OnLinkStateChanged(link::PhoneLinkState state) {
  if (!m_import) return;
  const HookScope scope(m_depth);
  m_import->OnLinkStateChanged(state);
  if (scope.Outermost()) Check();
}

void ImportWork::OnTimer(int id) {
  if (!m_import) return;
  // The confirmation is acted on from a timer.
  const HookScope scope(m_depth);
  m_import->OnTimer(id);
  if (scope.Outermost()) Check();
}

// Firmware.

void FirmwareWork::Start(BatchContext& context) {
  // The boot-code flag is taken once, at start, and decides every later logout: a phone in boot
  // code mode is never logged out. OnOpened comes before Start, as opening the window would.
  m_context = &context;
  BatchUi& ui = context.ui();
  m_bootCode = context.link().GetLinkState() == link::PhoneLinkState::BootCodeMode;
  m_upload.emplace(operations::FirmwareUploadPorts{context.channel(), context.link(), ui,
                                                   context.timers(), context.tftp(),
                                                   context.files(), ui, context.answerSeconds()});
  m_upload->OnOpened();
  if (!m_upload->Start(m_image)) context.End(StoppedStatus(ui), !m_bootCode);
}

// A cut-off link or a phone that stopped answering ends the visit without a logout, whatever mode
// the phone was in.
void FirmwareWork::Check() {
  using Outcome = operations::FirmwareUpload::Outcome;
  const Outcome outcome = m_upload->outcome();
  if (m_ended || outcome == Outcome::kIdle || outcome == Outcome::kRunning) return;
  m_ended = true;
  switch (outcome) {
    case Outcome::kSucceeded:
      m_context->End(kExitOk, !m_bootCode);
      return;
    case Outcome::kFailed:
      m_context->End(kExitPhoneError, !m_bootCode);
      return;
    case Outcome::kCutOff:
    case Outcome::kNoAnswer:
      m_context->End(kExitNotConnected, false);
      return;
    case Outcome::kIdle:
    case Outcome::kRunning:
      return;
  }
}

// Only an upload still running defers a signal; before it starts or after it ends, the visit stops
// at once.
bool FirmwareWork::Interrupt() {
  if (!m_upload || m_upload->outcome() != operations::FirmwareUpload::Outcome::kRunning) {
    return true;
  }
  std::cerr << "mivo-cli: interrupted during the firmware upload: it is finished first "
               "(interrupt again to stop at once)"
            << std::endl;
  return false;
}

void FirmwareWork::OnPhoneReply(const PhoneReply& line) {
  if (!m_upload) return;
  const HookScope scope(m_depth);
  m_upload->OnPhoneReply(line);
  if (scope.Outermost()) Check();
}

void FirmwareWork::OnTftpEvent(TransferKind kind) {
  if (m_upload) m_upload->OnTftpEvent(kind);
}

void FirmwareWork::OnTimer(int id) {
  if (!m_upload) return;
  const HookScope scope(m_depth);
  m_upload->OnTimer(id);
  if (scope.Outermost()) Check();
}

// Only the firmware-reset message posted to the upload command counts, and it is taken as the
// phone going offline.
void FirmwareWork::OnPosted(int commandId, int message) {
  if (!m_upload || commandId != kCommandUploadFirmware || message != kMessageFirmwareReset) return;
  const HookScope scope(m_depth);
  m_upload->OnLinkOffline();
  if (scope.Outermost()) Check();
}

// Factory reset.

void FactoryResetWork::Start(BatchContext& context) {
  // A start that the user refused, for want of --yes, gets StoppedStatus; any other failure counts
  // as not connected. Both of these end with a logout.
  bool refused = false;
  if (operations::ResetToFactoryDefault(context.channel(), context.link(), context.ui(),
                                        context.ui(), &refused)) {
    // The phone answers by powering down; nothing more comes.
    context.End(kExitOk, false);
    return;
  }
  context.End(refused ? StoppedStatus(context.ui()) : kExitNotConnected);
}

}  // namespace mivo::cli
