/*
 * Keeps a registry key tree in memory and serves it as a Registry rooted at HKEY_LOCAL_MACHINE.
 * RegKey stores values and subkeys in insertion order and finds names ignoring case through maps
 * keyed by the ToUpper form; all changes go through its methods so maps and lists stay in step.
 * RegistryTree resolves each path from the machine hive, and a change made in memory then runs the
 * store callback, whose result becomes the call's result.
 */
#include "registry_tree.h"

#include <algorithm>

#include "text.h"

namespace nexinst {

RegKey* RegKey::Child(std::string_view child_name) const {
  auto found = m_child_index.find(ToUpper(child_name));
  return found == m_child_index.end() ? nullptr : found->second;
}

RegKey& RegKey::ChildOrNew(std::string_view child_name) {
  // The map holds raw pointers; keys live in unique_ptrs, so growing m_children moves only those
  // pointers and the map stays valid. The first spelling of a name is the one kept.
  auto [place, added] = m_child_index.try_emplace(ToUpper(child_name), nullptr);
  if (added) {
    m_children.push_back(std::make_unique<RegKey>(std::string(child_name)));
    place->second = m_children.back().get();
  }
  return *place->second;
}

const RegValue* RegKey::Value(std::string_view value_name) const {
  auto found = m_value_index.find(ToUpper(value_name));
  // The returned pointer points into m_values, so adding a value can invalidate it.
  return found == m_value_index.end() ? nullptr : &m_values[found->second].second;
}

void RegKey::SetValue(std::string_view value_name, RegValue value) {
  // Values are indexed by position, since the vector moves its pairs; a new name gets
  // m_values.size(), the place it is about to take.
  auto [place, added] = m_value_index.try_emplace(ToUpper(value_name), m_values.size());
  if (added) {
    m_values.emplace_back(std::string(value_name), std::move(value));
  } else {
    m_values[place->second].second = std::move(value);
  }
}

bool RegKey::RemoveChild(std::string_view child_name) {
  auto found = m_child_index.find(ToUpper(child_name));
  if (found == m_child_index.end()) return false;
  const RegKey* child = found->second;
  m_child_index.erase(found);
  // The index entry goes first; erasing the owning unique_ptr then destroys the subkey and its
  // whole subtree.
  std::erase_if(m_children, [child](const auto& entry) { return entry.get() == child; });
  return true;
}

bool RegKey::RemoveValue(std::string_view value_name) {
  auto found = m_value_index.find(ToUpper(value_name));
  if (found == m_value_index.end()) return false;
  const size_t removed = found->second;
  m_value_index.erase(found);
  m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(removed));
  // Erasing shifts later values down one place, so each index above the removed one drops by one;
  // removal takes time linear in the value count.
  for (auto& entry : m_value_index) {
    if (entry.second > removed) --entry.second;
  }
  return true;
}

// The returned views point into path, so they live only as long as the caller's text; DeleteKey
// relies on that.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t end = path.find('\\');
    std::string_view part = path.substr(0, end);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return parts;
}

RegistryTree::RegistryTree() : RegistryTree(std::make_unique<RegKey>()) {}

RegistryTree::RegistryTree(std::unique_ptr<RegKey> top) : m_top(std::move(top)) {
  // Ensures the machine hive exists, so Find can use it without a check, even for a loaded tree
  // that lacked it.
  m_top->ChildOrNew(kMachineHive);
}

// An empty path, or one of only backslashes, yields the machine hive itself.
RegKey* RegistryTree::Find(std::string_view path) const {
  RegKey* key = m_top->Child(kMachineHive);
  for (std::string_view part : SplitKeyPath(path)) {
    key = key->Child(part);
    if (!key) return nullptr;
  }
  return key;
}

bool RegistryTree::Store() { return !m_store || m_store(*m_top); }

bool RegistryTree::KeyExists(std::string_view path) const { return Find(path) != nullptr; }

bool RegistryTree::CreateKey(std::string_view path) {
  std::vector<std::string_view> parts = SplitKeyPath(path);
  if (parts.empty()) return false;
  // An existing key returns true without running the store callback.
  if (Find(path)) return true;
  RegKey* key = m_top->Child(kMachineHive);
  for (std::string_view part : parts) key = &key->ChildOrNew(part);
  return Store();
}

std::optional<std::vector<std::string>> RegistryTree::SubKeys(std::string_view path) const {
  RegKey* key = Find(path);
  if (!key) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& child : key->children()) names.push_back(child->name);
  return names;
}

std::optional<std::vector<std::pair<std::string, RegValue>>> RegistryTree::Values(
    std::string_view path) const {
  RegKey* key = Find(path);
  if (!key) return std::nullopt;
  // Returns a copy of the key's value list.
  return key->values();
}

std::optional<RegValue> RegistryTree::QueryValue(std::string_view path,
                                                 std::string_view name) const {
  RegKey* key = Find(path);
  if (!key) return std::nullopt;
  const RegValue* value = key->Value(name);
  if (!value) return std::nullopt;
  return *value;
}

bool RegistryTree::SetValue(std::string_view path, std::string_view name, const RegValue& value) {
  RegKey* key = Find(path);
  if (!key) return false;
  key->SetValue(name, value);
  return Store();
}

bool RegistryTree::DeleteValue(std::string_view path, std::string_view name) {
  RegKey* key = Find(path);
  if (!key) return false;
  if (!key->RemoveValue(name)) return false;
  return Store();
}

long RegistryTree::DeleteKey(std::string_view path) {
  std::vector<std::string_view> parts = SplitKeyPath(path);
  // Returns 5 for an empty path or a failed store, 2 when the parent or the key is missing, and 0
  // on success.
  if (parts.empty()) return 5;
  std::string_view last = parts.back();
  // last points into path, so its offset gives the parent's text: for A\B\C the parent is A\B\,
  // and for a single name it is empty, which Find maps to the machine hive.
  std::string_view parent_path = path.substr(0, static_cast<size_t>(last.data() - path.data()));
  RegKey* parent = Find(parent_path);
  if (!parent) return 2;
  if (!parent->RemoveChild(last)) return 2;
  return Store() ? 0 : 5;
}

}  // namespace nexinst
