#pragma once

#include <optional>
#include <string>
#include <utility>

#include "operations/export_operation.h"
#include "settings/phone_settings.h"

namespace mivo::operations {

// A configuration file to export as it is, without a window: the settings are the file
// as Open reads it (committed), with whatever security settings the caller stored into
// them. Nothing to save; the phone book question looks at the committed count. Given the
// file's text as it was read, the export checks and sends that text and never reads the
// file again (see ExportDocument::FileText).
class FileExportDocument final : public ExportDocument {
 public:
  FileExportDocument(std::string path, PhoneSettings settings,
                     std::optional<std::string> text = std::nullopt)
      : m_path(std::move(path)), m_settings(std::move(settings)), m_text(std::move(text)) {}

  std::string Path() const override { return m_path; }
  PhoneSettings& Settings() override { return m_settings; }
  const std::string* FileText() const override { return m_text ? &*m_text : nullptr; }
  bool PhoneBookEmpty() const override {
    return m_settings.CommittedNumber(m_settings.FindParameter("PhBook_Count")) == 0;
  }
  bool NeedsSave() const override { return false; }
  bool Save() override { return true; }

 private:
  std::string m_path;
  PhoneSettings m_settings;
  std::optional<std::string> m_text;
};

}  // namespace mivo::operations
