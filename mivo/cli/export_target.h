#pragma once

#include <optional>
#include <string>

#include "changes/security_sources.h"
#include "cli/phone_secrets.h"
#include "settings/phone_settings.h"

namespace mivo::cli {

// What an export sends: the document, read once, and where its security settings come
// from.
struct Target {
  std::string path;
  std::string fileText;  // the file as read, once: what is digested, planned and sent
  PhoneSettings settings;
  changes::SecurityNames given;         // the security settings the file names
  std::optional<PhoneSecrets> secrets;  // applied once the phone is known
};

// FILE as Open reads it, read once, after the export check found no bad line in it (the
// bad lines printed on standard error). Returns kExitOk, or the status to end with after
// the bad lines or the message were printed.
int ReadDocument(const std::string& file, Target& target);

// The document of FILE and the secrets file `secrets` (none when empty), with the
// inventory `inventory` that gives a phone its group (none when empty). Refuses a path
// with a control character (kExitFile). Returns kExitOk or the status to end with after a
// message.
int LoadTarget(const std::string& file, const std::string& secrets, const std::string& inventory,
               Target& target);

// A folder of its own (mode 0700) under TMPDIR or /tmp, named PREFIX-XXXXXX, removed with
// everything in it when the object goes; path() is empty when it could not be made.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace mivo::cli
