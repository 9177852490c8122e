#include "cli/export_target.h"

#include <stdlib.h>

#include <filesystem>
#include <iostream>

#include "changes/security_sources.h"
#include "changes/settings_text.h"
#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "cli/secrets_file.h"
#include "link/replies.h"
#include "operations/operation_texts.h"
#include "settings/config_file.h"
#include "text/terminal.h"

namespace mivo::cli {

int ReadDocument(const std::string& file, Target& target) {
  {
    ConsoleSettingsUi check(std::cerr, file, SettingDialogResult::kSkip, true);
    SettingsBuffer buffer;
    if (!ReadFile(file, buffer, check)) return kExitFile;
    target.fileText = std::string(buffer.Text());
    PhoneSettings unused;
    LoadBuffer(unused, LoadMode::kExport, buffer, check);
    if (!check.badLines().empty()) {
      std::cerr << "mivo-cli: " << text::EscapeForTerminal(file) << ": " << check.badLines().size()
                << (check.badLines().size() == 1 ? " bad line" : " bad lines")
                << "; nothing exported" << std::endl;
      return kExitBadLines;
    }
  }
  ConsoleSettingsUi ui(std::cerr, file, SettingDialogResult::kClose, true);
  SettingsBuffer buffer;
  if (!ReadFile(file, buffer, ui)) return kExitFile;
  if (LoadBuffer(target.settings, LoadMode::kOpen, buffer, ui) == LoadOutcome::kAborted) {
    return kExitBadLines;
  }
  // A document opened from a file holds its values committed: they are what is sent.
  target.settings.CommitAll();
  SyncPhoneBookAndSpeedDial(target.settings, SyncMode::kCommit, nullptr);
  target.path = file;
  return kExitOk;
}

int LoadTarget(const std::string& file, const std::string& secrets, Target& target) {
  // The path goes into the upload request: a control character in it would start a request
  // of its own.
  if (link::HasControlCharacter(file)) {
    std::cerr << "mivo-cli: " << operations::texts::kPathHasControlCharacter << std::endl;
    return kExitFile;
  }
  if (const int status = ReadDocument(file, target); status != kExitOk) return status;
  target.given = changes::ProfilesWithSecurityIn(target.fileText);
  if (secrets.empty()) return kExitOk;
  const std::optional<std::string> text = ReadSecretsFile(secrets);
  if (!text) return kExitFile;
  changes::ApplyConfigurationText(target.settings, *text);
  target.given.merge(changes::ProfilesWithSecurityIn(*text));
  target.secretNames = changes::SecurityNamesIn(*text);
  return kExitOk;
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base == '/' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

}  // namespace mivo::cli
