#include "cli/export_target.h"

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "changes/security_sources.h"
#include "changes/settings_text.h"
#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "link/replies.h"
#include "operations/operation_texts.h"
#include "settings/config_file.h"
#include "text/terminal.h"

namespace mivo::cli {

int ReadDocument(const std::string& file, Target& target) {
  ConsoleSettingsUi ui(std::cerr, file, SettingDialogResult::kSkip, true);
  auto buffer = std::make_unique<SettingsBuffer>();
  if (!ReadFile(file, *buffer, ui)) return kExitFile;
  // Read once: the check, the document and the export all work on this text, so that an
  // edit of the file made meanwhile can never be sent unseen.
  target.fileText = std::string(buffer->Text());
  {
    PhoneSettings unused;
    LoadBuffer(unused, LoadMode::kExport, *buffer, ui);
    if (!ui.badLines().empty()) {
      std::cerr << "mivo-cli: " << text::EscapeForTerminal(file) << ": " << ui.badLines().size()
                << (ui.badLines().size() == 1 ? " bad line" : " bad lines") << "; nothing exported"
                << std::endl;
      return kExitBadLines;
    }
  }
  buffer->Assign(target.fileText);
  LoadBuffer(target.settings, LoadMode::kOpen, *buffer, ui);
  // A document opened from a file holds its values committed: they are what is sent.
  target.settings.CommitAll();
  SyncPhoneBookAndSpeedDial(target.settings, SyncMode::kCommit, nullptr);
  target.path = file;
  return kExitOk;
}

int LoadTarget(const std::string& file, const std::string& secrets, const std::string& inventory,
               Target& target) {
  // The path goes into the upload request: a control character in it would start a request
  // of its own.
  if (link::HasControlCharacter(file)) {
    std::cerr << "mivo-cli: " << operations::texts::kPathHasControlCharacter << std::endl;
    return kExitFile;
  }
  if (const int status = ReadDocument(file, target); status != kExitOk) return status;
  target.given = changes::SecurityNamesIn(target.fileText);
  if (secrets.empty()) return kExitOk;
  return PhoneSecrets::Read(secrets, inventory, target.secrets);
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
