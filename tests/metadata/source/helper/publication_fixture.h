// The publication that the crash test kills at every step: a source tree whose form is
// replaced, whose module is rewritten and which gains a new form, published as one unit. Shared
// by the test and the helper program that runs the publication in a process of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pelmora77::test::publication_fixture {

namespace fs = std::filesystem;

struct Resource {
  const char* name;         // below the Src folder, UTF-8
  const char* old_content;  // nullptr: absent before the publication
  const char* new_content;
};

inline const std::vector<Resource>& resources() {
  static const std::vector<Resource> list{
      {"Документы/Счет/Форма.frm", "old form\r\n", "new form, longer than the old one\r\n"},
      {"Документы/Счет/Модуль.1s", "old module text\r\n", "new\r\n"},
      {"Документы/Счет/Новая.frm", nullptr, "added form\r\n"},
  };
  return list;
}

inline fs::path at(const fs::path& src, const char* name) {
  return src / fs::path(std::u8string(reinterpret_cast<const char8_t*>(name)));
}

inline void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The tree before the publication; src is the folder named "Src".
inline void write_old_tree(const fs::path& src) {
  fs::create_directories(src / u"Интерфейсы");
  fs::create_directories(src / u"Права");
  fs::create_directories(src / u"Документы" / u"Счет");
  put(src / u"ОбъектыМетаданных.txt", "objects\r\n");
  for (const auto& resource : resources()) {
    if (resource.old_content != nullptr) put(at(src, resource.name), resource.old_content);
  }
}

enum class Outcome { old_tree, new_tree, mixed };

inline Outcome classify(const fs::path& src) {
  bool all_old = true;
  bool all_new = true;
  for (const auto& resource : resources()) {
    const fs::path path = at(src, resource.name);
    std::string content;
    const bool exists = fs::exists(path);
    if (exists) {
      std::ifstream in(path, std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const bool is_old =
        resource.old_content == nullptr ? !exists : exists && content == resource.old_content;
    const bool is_new = exists && content == resource.new_content;
    all_old = all_old && is_old;
    all_new = all_new && is_new;
  }
  if (all_old) return Outcome::old_tree;
  if (all_new) return Outcome::new_tree;
  return Outcome::mixed;
}

}  // namespace pelmora77::test::publication_fixture
