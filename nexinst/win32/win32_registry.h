#pragma once

#include "host_port.h"

namespace nexinst {

// HKEY_LOCAL_MACHINE through the registry functions of Win32 (the ANSI
// forms). Values keep the exact type and bytes written: a REG_SZ written
// with 4 or 32 bytes reads back with 4 or 32 bytes. Subkeys and values come
// in the order the registry enumerates them. Failures are reported as the
// Registry port says; DeleteKey returns the system's error code
// (2 not found, 5 access denied, ...).
class Win32Registry : public Registry {
 public:
  bool KeyExists(std::string_view path) const override;
  bool CreateKey(std::string_view path) override;
  std::optional<std::vector<std::string>> SubKeys(std::string_view path) const override;
  std::optional<std::vector<std::pair<std::string, RegValue>>> Values(
      std::string_view path) const override;
  std::optional<RegValue> QueryValue(std::string_view path, std::string_view name) const override;
  bool SetValue(std::string_view path, std::string_view name, const RegValue& value) override;
  bool DeleteValue(std::string_view path, std::string_view name) override;
  long DeleteKey(std::string_view path) override;
};

}  // namespace nexinst
