/*
 * Reads and writes keys under HKEY_LOCAL_MACHINE through the ANSI Win32 registry calls. Each
 * method opens its own key with only the access it needs, and KeyHandle closes it when the method
 * returns, so no handle is kept between calls and the methods need no order. ReadValue sizes its
 * buffer from a first query and asks again while the value keeps growing. SubKeys and Values walk
 * the entries by index until the system reports no further entry.
 */
#include "win32_registry.h"

#include <windows.h>

#include <string>

namespace nexinst {

namespace {

// An open key, closed when it goes out of scope.
class KeyHandle {
 public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  // Closes only a key that Open actually obtained; a KeyHandle that was never opened leaves
  // nothing to close.
  ~KeyHandle() {
    if (m_key) RegCloseKey(m_key);
  }

  // Opens HKEY_LOCAL_MACHINE\path; false when it does not exist or `access`
  // is refused.
  bool Open(std::string_view path, REGSAM access) {
    // A string_view need not end in a terminator, so the path is copied into a std::string before
    // its c_str() is passed to the system.
    std::string subkey(path);
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, access, &m_key) == ERROR_SUCCESS;
  }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// Reads one value of an open key; false when it does not exist.
bool ReadValue(HKEY key, const std::string& name, RegValue& value) {
  DWORD type = 0;
  DWORD size = 0;
  // With a null buffer this first query reports only the type and the byte size, and that size is
  // used to allocate the buffer.
  LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  // The value may grow between the two calls; ask again with its new size.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    // ERROR_MORE_DATA leaves the larger size in `size`, so each pass grows the buffer to it; any
    // other error, such as a missing value, ends the loop with false.
    value.data.resize(size);
    status = RegQueryValueExA(key, name.c_str(), nullptr, &type, value.data.data(), &size);
    if (status == ERROR_SUCCESS) {
      value.type = type;
      // The second call sets `size` to the bytes it actually wrote, which can be fewer than the
      // buffer holds, so the data is trimmed to exactly what the registry stores.
      value.data.resize(size);
      return true;
    }
  }
  return false;
}

}  // namespace

bool Win32Registry::KeyExists(std::string_view path) const {
  KeyHandle key;
  return key.Open(path, KEY_READ);
}

bool Win32Registry::CreateKey(std::string_view path) {
  // An empty path would name HKEY_LOCAL_MACHINE itself, so it is refused instead of being passed
  // on as a subkey.
  if (path.empty()) return false;
  std::string subkey(path);
  HKEY key = nullptr;
  LONG status =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return false;
  // Only the key's existence matters here, so the handle is closed at once.
  RegCloseKey(key);
  return true;
}

std::optional<std::vector<std::string>> Win32Registry::SubKeys(std::string_view path) const {
  KeyHandle key;
  if (!key.Open(path, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) return std::nullopt;
  std::vector<std::string> names;
  // Key names are at most 255 characters.
  char name[256];
  for (DWORD index = 0;; ++index) {
    // Each call overwrites `length` with the characters it copied, so it is reset to the buffer
    // size on every pass.
    DWORD length = sizeof(name);
    LONG status =
        RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // ERROR_NO_MORE_ITEMS ends the walk normally; any other failure also ends it and returns the
    // names read so far.
    if (status != ERROR_SUCCESS) break;
    // The returned length leaves out the terminator, so the name is built from exactly that many
    // characters.
    names.emplace_back(name, length);
  }
  return names;
}

std::optional<std::vector<std::pair<std::string, RegValue>>> Win32Registry::Values(
    std::string_view path) const {
  KeyHandle key;
  if (!key.Open(path, KEY_QUERY_VALUE)) return std::nullopt;
  DWORD max_name = 0;
  if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &max_name, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<std::pair<std::string, RegValue>> values;
  // max_name counts characters without the terminator, so one extra character is added for it.
  std::string name(max_name + 1, '\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    LONG status =
        RegEnumValueA(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) {
      // A value with a longer name appeared since the key was measured.
      name.resize(name.size() * 2);
      // Decrementing before the loop's ++index repeats the same index with the larger buffer; at
      // index 0 the unsigned value wraps and then returns to 0.
      --index;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    std::string value_name(name.data(), length);
    RegValue value;
    // A value removed between enumeration and reading is skipped rather than failing the whole
    // listing.
    if (ReadValue(key.get(), value_name, value)) values.emplace_back(value_name, std::move(value));
  }
  return values;
}

std::optional<RegValue> Win32Registry::QueryValue(std::string_view path,
                                                  std::string_view name) const {
  KeyHandle key;
  if (!key.Open(path, KEY_QUERY_VALUE)) return std::nullopt;
  RegValue value;
  if (!ReadValue(key.get(), std::string(name), value)) return std::nullopt;
  return value;
}

bool Win32Registry::SetValue(std::string_view path, std::string_view name, const RegValue& value) {
  KeyHandle key;
  if (!key.Open(path, KEY_SET_VALUE)) return false;
  std::string value_name(name);
  // The bytes go in unchanged with their own size, so any terminator must already be part of
  // value.data.
  return RegSetValueExA(key.get(), value_name.c_str(), 0, value.type, value.data.data(),
                        static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool Win32Registry::DeleteValue(std::string_view path, std::string_view name) {
  KeyHandle key;
  if (!key.Open(path, KEY_SET_VALUE)) return false;
  std::string value_name(name);
  return RegDeleteValueA(key.get(), value_name.c_str()) == ERROR_SUCCESS;
}

long Win32Registry::DeleteKey(std::string_view path) {
  // An empty path would make RegDeleteTreeA delete everything under HKEY_LOCAL_MACHINE, so it
  // returns the not-found code (2) instead.
  if (path.empty()) return ERROR_FILE_NOT_FOUND;
  std::string subkey(path);
  // Removes the key together with every subkey and value beneath it and returns the system's code,
  // with ERROR_SUCCESS on success.
  return RegDeleteTreeA(HKEY_LOCAL_MACHINE, subkey.c_str());
}

}  // namespace nexinst
