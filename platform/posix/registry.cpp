// In-memory stand-in of the per-user registry for the native build: one store per process,
// names compared without regard to ASCII and Cyrillic letter case, values kept in insertion order.
#include "platform/registry.h"

#include <mutex>
#include <variant>

namespace pelmora77::platform {
namespace {

using Data = std::variant<uint32_t, std::u16string>;

struct Value {
  std::u16string name;
  Data data;
};

struct Key {
  std::u16string path;
  std::vector<Value> values;
};

char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  return c;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::mutex store_mutex;
std::vector<Key>& store() {
  static std::vector<Key> keys;
  return keys;
}

Key* find_key(std::u16string_view path) {
  for (Key& key : store()) {
    if (same_name(key.path, path)) return &key;
  }
  return nullptr;
}

Value* find_value(Key* key, std::u16string_view name) {
  if (key == nullptr) return nullptr;
  for (Value& value : key->values) {
    if (same_name(value.name, name)) return &value;
  }
  return nullptr;
}

uint32_t write(std::u16string_view path, std::u16string_view name, Data data) {
  if (path.empty()) return 87;  // ERROR_INVALID_PARAMETER
  std::lock_guard lock(store_mutex);
  Key* key = find_key(path);
  if (key == nullptr) {
    store().push_back({std::u16string(path), {}});
    key = &store().back();
  }
  if (Value* value = find_value(key, name)) {
    value->data = std::move(data);
    return 0;
  }
  key->values.push_back({std::u16string(name), std::move(data)});
  return 0;
}

constexpr uint32_t kNotFound = 2;

}  // namespace

std::optional<uint32_t> read_user_registry_dword(std::u16string_view key,
                                                 std::u16string_view name) {
  std::lock_guard lock(store_mutex);
  const Value* value = find_value(find_key(key), name);
  if (value == nullptr || !std::holds_alternative<uint32_t>(value->data)) return std::nullopt;
  return std::get<uint32_t>(value->data);
}

std::optional<std::u16string> read_user_registry_text(std::u16string_view key,
                                                      std::u16string_view name, size_t max_units) {
  std::lock_guard lock(store_mutex);
  const Value* value = find_value(find_key(key), name);
  if (value == nullptr || !std::holds_alternative<std::u16string>(value->data)) return std::nullopt;
  const std::u16string& text = std::get<std::u16string>(value->data);
  if (text.size() + 1 > max_units) return std::nullopt;
  return text;
}

uint32_t write_user_registry_dword(std::u16string_view key, std::u16string_view name,
                                   uint32_t value) {
  return write(key, name, value);
}

uint32_t write_user_registry_text(std::u16string_view key, std::u16string_view name,
                                  std::u16string_view text) {
  const size_t nul = text.find(u'\0');
  return write(key, name, std::u16string(text.substr(0, nul)));
}

uint32_t delete_user_registry_value(std::u16string_view key, std::u16string_view name) {
  std::lock_guard lock(store_mutex);
  Key* found = find_key(key);
  if (found == nullptr) return kNotFound;
  for (auto it = found->values.begin(); it != found->values.end(); ++it) {
    if (same_name(it->name, name)) {
      found->values.erase(it);
      return 0;
    }
  }
  return kNotFound;
}

std::optional<std::vector<RegistryTextValue>> list_user_registry_texts(std::u16string_view key) {
  std::lock_guard lock(store_mutex);
  const Key* found = find_key(key);
  if (found == nullptr) return std::nullopt;
  std::vector<RegistryTextValue> values;
  for (const Value& value : found->values) {
    if (value.name.empty() || !std::holds_alternative<std::u16string>(value.data)) continue;
    values.push_back(
        {value.name.substr(0, 32767), std::get<std::u16string>(value.data).substr(0, 32767)});
  }
  return values;
}

}  // namespace pelmora77::platform
