/*
 * Carries out one visit to the phone logged in on a port. It normalises the phone's MAC, finds its
 * inventory row, lets the planner decide, claims the MAC for an upload or export, then starts the
 * inner work. The header forwards later events to that inner work. Claim keeps per-port state in
 * VisitPort references (refusedMac, session, sessionMac) that outlive the visit. The export checks
 * and loads the rendered text in memory and writes only its security-free lines to the port's
 * folder; the destructor removes that file.
 */
#include "cli/bench_visit.h"

#include <filesystem>
#include <sstream>

#include "changes/security_sources.h"
#include "cli/batch_works.h"
#include "cli/bench_hub.h"
#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "history/history_store.h"
#include "settings/config_file.h"
#include "settings/config_line.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

using fleet::PhoneAction;

PhoneVisit::~PhoneVisit() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!m_file.empty()) std::filesystem::remove(m_file, ignored);
}

void PhoneVisit::Start(BatchContext& context) {
  const link::PhoneLinkStatus& status = context.link().status();
  m_seen = true;
  const std::optional<std::string> mac = history::NormalizeMac(status.GetMacAddress());
  // The link ends with kExitOk, so a phone answering with an odd MAC is reported through badMac
  // and does not fail the port.
  if (!mac) {
    // Not a phone of any inventory: told, logged out, and the port goes on.
    m_badMac = text::EscapeLatin1ForTerminal(status.GetMacAddress());
    context.End(kExitOk, true);
    return;
  }
  m_sighting = {*mac, status.GetFirmwareVersion()};
  const BenchSetup& setup = m_port.hub.setup();
  m_row = setup.inventory->Find(m_sighting.mac);
  // The first callback tells whether the MAC has an inventory row, the second whether the limit
  // selects it; without a limit every row is selected.
  m_decision = m_port.planner.Decide(
      m_sighting, [this] { return m_row != nullptr; },
      [this, &setup] { return !setup.limit || setup.limit->Selects(*m_row); });
  if (m_decision.abandoned && m_decision.abandoned->mac == m_port.sessionMac) {
    // The phone that was to restart is given up: the site may take its MAC at once.
    m_port.hub.claims().Release(m_port.sessionMac, m_port.label);
    m_port.hub.ReleaseSite(m_port.session, "failed", "did not come back after the firmware upload");
    // With the session reset to 0, the next Claim on this port asks the site again.
    m_port.session = 0;
    m_port.sessionMac.clear();
  }
  const PhoneAction action = m_decision.action;
  // Only uploads and exports claim the MAC; a refusal ends with kExitOk, a store error with
  // kExitHistory.
  if ((action == PhoneAction::kUploadFirmware || action == PhoneAction::kExport) && !Claim()) {
    context.End(m_claimError.empty() ? kExitOk : kExitHistory, true);
    return;
  }
  // A phone missing from the inventory is shown with an empty group.
  const std::string group = m_row != nullptr ? m_row->group : "";
  switch (action) {
    case PhoneAction::kUploadFirmware:
      m_port.step(m_sighting.mac, group,
                  "firmware " + text::EscapeLatin1ForTerminal(m_sighting.firmware) + " -> " +
                      text::EscapeForTerminal(setup.firmwareVersion));
      // The firmware step starts at 0 percent; later values come through ShowProgress.
      Show("firmware", 0);
      m_inner = std::make_unique<FirmwareWork>(setup.firmwareImage);
      m_inner->Start(context);
      return;
    case PhoneAction::kExport:
      StartExport(context);
      return;
    default:
      // Nothing beyond the login that told who it is.
      context.End(kExitOk, true);
  }
}

// m_shown is kept even with no observer, because ShowProgress and ShowLinkState depend on it.
void PhoneVisit::Show(const std::string& step, int progress) {
  m_shown = step;
  if (m_port.observer == nullptr) return;
  m_port.observer->OnStep(
      m_port.number, {m_sighting.mac, m_row != nullptr ? m_row->group : "", m_sighting.firmware},
      step, progress);
}

void PhoneVisit::ShowLinkState(link::PhoneLinkState state) {
  using link::PhoneLinkState;
  // m_guarded is set only in StartExport, so firmware uploads show no link-state steps.
  if (m_guarded == nullptr) return;
  // An import before the upload keeps "plan"; after ExportRequested, an import shows "read-back".
  // Comparing with m_shown avoids repeating a step on each state change.
  if (state == PhoneLinkState::ExportRequested || state == PhoneLinkState::ExportSending) {
    m_uploading = true;
    if (m_shown != "export") Show("export", -1);
  } else if (m_uploading && (state == PhoneLinkState::ImportRequested ||
                             state == PhoneLinkState::ImportReceiving)) {
    if (m_shown != "read-back") Show("read-back", -1);
  }
}

bool PhoneVisit::Claim() {
  const std::string& mac = m_sighting.mac;
  // One export of a MAC at a time: on this bench's ports, then across the site's benches.
  if (const std::optional<std::string> port = m_port.hub.claims().Claim(mac, m_port.label)) {
    m_heldBy = "port " + *port;
  } else if (m_port.session == 0) {
    const BenchHub::SiteClaim site = m_port.hub.ClaimSite(mac, m_port.number);
    if (!site.error.empty()) {
      m_claimError = site.error;
    } else if (!site.claimed) {
      m_heldBy = site.heldAt;
    } else {
      m_port.session = site.session;
      m_port.sessionMac = mac;
    }
    // The local claim is given back when the site refuses or fails, so another port can take the
    // MAC.
    if (m_heldBy || !m_claimError.empty()) m_port.hub.claims().Release(mac, m_port.label);
  }
  if (m_heldBy) {
    // Said once; while it stays so, the port logs the phone out and tries again.
    m_quiet = m_port.refusedMac == mac;
    m_port.refusedMac = mac;
    return false;
  }
  m_port.refusedMac.clear();
  // False with a claim error even though nothing holds the MAC elsewhere.
  return m_claimError.empty();
}

void PhoneVisit::StartExport(BatchContext& context) {
  const fleet::RenderedPhone rendered = m_port.hub.Render(*m_row);
  std::string compact = m_sighting.mac;
  // Colons are dropped for the file name: 00:11:22:33:44:55 gives 001122334455.txt.
  std::erase(compact, ':');
  m_file = m_port.folder + "/" + compact + ".txt";
  Target target;
  std::ostringstream checked;
  // What the file on disk holds and the export sends; the security settings are appended
  // from the document's settings as the phone reads it.
  const std::string sent = WithoutSecurityLines(rendered.text);
  // The first problem wins, and the file is written only after the text has passed both checks.
  if (!rendered.errors.empty()) {
    m_problem = rendered.errors.front();
  } else if (!TargetFromText(rendered.text, m_file, checked, target)) {
    m_problem = "the rendered file has bad lines";
  } else if (m_port.folder.empty() || !ReplaceFileContents(m_file, sent)) {
    m_problem = "cannot write the phone's file to a temporary folder";
  }
  if (!m_problem.empty()) {
    context.End(kExitFile, true);
    return;
  }
  // The digest covers the settings loaded from the full text, security settings included.
  m_digest = m_port.hub.Digest(target.settings);
  m_port.step(m_sighting.mac, m_row->group, "export");
  Show("plan", -1);
  // The document holds the full settings, while the file and the text sent lack the security
  // lines.
  m_document =
      std::make_unique<operations::FileExportDocument>(m_file, std::move(target.settings), sent);
  auto guarded =
      std::make_unique<GuardedWork>(&m_port.store,
                                    operations::GuardedExportRequest::BenchExport(
                                        target.given, m_port.hub.setup().force, m_port.hub.runId()),
                                    *m_document);
  // The raw pointer serves ShowLinkState and exportRun; m_inner owns the work.
  m_guarded = guarded.get();
  m_inner = std::move(guarded);
  m_inner->Start(context);
}

std::string WithoutSecurityLines(std::string_view text) {
  const PhoneSettings schema;
  std::string kept;
  size_t position = 0;
  while (position < text.size()) {
    // With no newline left, find gives npos and min clamps the end to the text's size.
    const size_t end = std::min(text.find('\n', position), text.size());
    // A line keeps its '\n' when one follows, so line ends survive: "a\nb" yields "a\n" and then
    // "b".
    const std::string_view line = text.substr(position, end - position + (end < text.size()));
    position = end + 1;
    ParsedSettingLine parsed;
    // Parsing sees the line without CR or LF; a negative row, meaning no setting line, is kept.
    const int row = ParseLine(line.substr(0, line.find_first_of("\r\n")), schema, parsed);
    if (row >= 0 && parsed.security) continue;
    kept += line;
  }
  return kept;
}

bool TargetFromText(const std::string& text, const std::string& path, std::ostream& err,
                    Target& target) {
  {
    // The first pass loads in export mode into a throwaway document, only to collect bad lines;
    // its scope ends before the real load.
    ConsoleSettingsUi check(err, path, SettingDialogResult::kSkip, true);
    SettingsBuffer buffer;
    if (!buffer.Assign(text)) return false;
    PhoneSettings unused;
    LoadBuffer(unused, LoadMode::kExport, buffer, check);
    if (!check.badLines().empty()) return false;
  }
  // The second load reads into the target as Open does; an aborted load gives false.
  ConsoleSettingsUi ui(err, path, SettingDialogResult::kClose, true);
  SettingsBuffer buffer;
  if (!buffer.Assign(text)) return false;
  if (LoadBuffer(target.settings, LoadMode::kOpen, buffer, ui) == LoadOutcome::kAborted) {
    return false;
  }
  // A document opened from a file holds its values committed: they are what is sent.
  target.settings.CommitAll();
  SyncPhoneBookAndSpeedDial(target.settings, SyncMode::kCommit, nullptr);
  target.path = path;
  target.fileText = text;
  // The security names come from the full text, since the text sent lacks them.
  target.given = changes::SecurityNamesIn(text);
  return true;
}

}  // namespace mivo::cli
