// The saved-value store's file: a missing file, round trips of lists and tables, the older
// versions, damaged files, limits, an unavailable folder and two writers at once.
#include "core/value/saved/saved_value_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/support/temp_dir.h"

namespace pelmora77::value {
namespace {

V7Value store_text(const std::u16string& text) {
  V7Value v;
  v.kind = kind::scalar;
  v.text = text;
  return v;
}

module::SavedValue saved_text(const std::u16string& text) {
  module::SavedValue saved;
  saved.value = store_text(text);
  return saved;
}

class SavedValueStoreFile : public ::testing::Test {
 protected:
  std::u16string store_path() const { return (dir_ / "values" / "settings.sv1").u16string(); }
  std::string bytes() const { return test::read_file(dir_ / "values" / "settings.sv1"); }
  void write_bytes(const std::string& b) const {
    std::filesystem::create_directories(dir_ / "values");
    test::write_file(dir_ / "values" / "settings.sv1", b);
  }

  test::TempDir dir_;
};

TEST_F(SavedValueStoreFile, MissingFileIsEmptyAndTheFirstUpdateMakesIt) {
  SavedValueStore store(store_path());
  std::string error;
  EXPECT_FALSE(store.find("a", &error).has_value());
  EXPECT_EQ(error, "saved-value-not-found");
  ASSERT_TRUE(store.update("a", saved_text(u"Привет"), &error));
  const std::string b = bytes();
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(b.substr(0, 12), "DIVOVEVO0005");
  EXPECT_EQ(b[12], 1);
  const auto found = store.find("a", &error);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->value.text, u"Привет");
}

TEST_F(SavedValueStoreFile, ListsTablesAndReferencesRoundTrip) {
  module::SavedValue list;
  list.value.kind = kind::value_list;
  module::SavedValue::ListItem item;
  item.value = store_text(u"x");
  item.caption = "первый";
  item.mark = true;
  list.items.push_back(item);
  auto inner = std::make_shared<module::SavedValue>();
  inner->value.kind = kind::value_table;
  module::SavedValue::Column column;
  column.name = "Имя";
  column.type_name = "Строка";
  column.length = 10;
  column.width = -3;
  column.visible = false;
  inner->columns.push_back(column);
  inner->rows.push_back({saved_text(u"ячейка")});
  module::SavedValue::ListItem nested;
  nested.value.kind = kind::value_table;
  nested.nested = inner;
  list.items.push_back(nested);

  SavedValueMap entries{{"list", list}};
  std::vector<uint8_t> encoded;
  ASSERT_TRUE(encode_saved_values(entries, &encoded));
  SavedValueMap read;
  std::string error;
  ASSERT_TRUE(decode_saved_values(encoded, read, &error)) << error;
  const module::SavedValue& back = read.at("list");
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[0].caption, "первый");
  EXPECT_TRUE(back.items[0].mark);
  ASSERT_NE(back.items[1].nested, nullptr);
  const module::SavedValue& table = *back.items[1].nested;
  ASSERT_EQ(table.columns.size(), 1u);
  EXPECT_EQ(table.columns[0].name, "Имя");
  EXPECT_EQ(table.columns[0].length, 10);
  EXPECT_EQ(table.columns[0].width, -3);
  EXPECT_FALSE(table.columns[0].visible);
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0][0].value.text, u"ячейка");

  // A row without one cell per column, or a nested record of another kind, is not written.
  module::SavedValue ragged = *inner;
  ragged.rows.push_back({});
  EXPECT_FALSE(encode_saved_values({{"t", ragged}}, &encoded));
  module::SavedValue mismatched = list;
  mismatched.items[1].value.kind = kind::value_list;
  EXPECT_FALSE(encode_saved_values({{"l", mismatched}}, &encoded));
}

std::vector<uint8_t> with_magic(std::vector<uint8_t> bytes, const char* magic) {
  std::memcpy(bytes.data(), magic, 12);
  return bytes;
}

TEST_F(SavedValueStoreFile, DamagedFilesAndOlderVersions) {
  std::vector<uint8_t> plain;
  ASSERT_TRUE(encode_saved_values({{"a", saved_text(u"1")}}, &plain));
  SavedValueMap read;
  std::string error;
  // Version 1 has no item mark and no nested flag: a record without items reads the same.
  EXPECT_TRUE(decode_saved_values(with_magic(plain, "LINTRASV0001"), read, &error));
  EXPECT_FALSE(decode_saved_values(with_magic(plain, "LINTRASV0009"), read, &error));
  EXPECT_EQ(error, "saved-value-store-corrupt");

  std::vector<uint8_t> trailing = plain;
  trailing.push_back(0);
  EXPECT_FALSE(decode_saved_values(trailing, read, &error));
  EXPECT_EQ(error, "saved-value-store-trailing-data");

  std::vector<uint8_t> too_many = plain;
  too_many[12] = 0x01;
  too_many[13] = 0x10;  // 4097
  EXPECT_FALSE(decode_saved_values(too_many, read, &error));
  EXPECT_EQ(error, "saved-value-store-corrupt");

  // The same identifier twice.
  std::vector<uint8_t> twice = plain;
  twice[12] = 2;
  twice.insert(twice.end(), plain.begin() + 16, plain.end());
  EXPECT_FALSE(decode_saved_values(twice, read, &error));
  EXPECT_EQ(error, "saved-value-store-corrupt");

  // A value table in a version-2 file.
  module::SavedValue table;
  table.value.kind = kind::value_table;
  std::vector<uint8_t> with_table;
  ASSERT_TRUE(encode_saved_values({{"t", table}}, &with_table));
  EXPECT_TRUE(decode_saved_values(with_table, read, &error));
  EXPECT_FALSE(decode_saved_values(with_magic(with_table, "LINTRASV0002"), read, &error));

  // Cut anywhere: never a crash, always a failure.
  for (size_t size = 0; size < plain.size(); ++size) {
    const std::vector<uint8_t> cut(plain.begin(), plain.begin() + size);
    EXPECT_FALSE(decode_saved_values(cut, read, &error)) << size;
  }

  // A damaged file blocks updates and leaves the file as it was.
  write_bytes("garbage");
  SavedValueStore store(store_path());
  EXPECT_FALSE(store.update("a", saved_text(u"x"), &error));
  EXPECT_EQ(error, "saved-value-store-corrupt");
  EXPECT_EQ(bytes(), "garbage");
}

TEST_F(SavedValueStoreFile, LimitsOfIdentifiersEntriesAndCells) {
  SavedValueStore store(store_path());
  std::string error;
  EXPECT_TRUE(store.update(std::string(kSavedValueIdentifierLimit, 'k'), saved_text(u"x"), &error));
  EXPECT_FALSE(
      store.update(std::string(kSavedValueIdentifierLimit + 1, 'k'), saved_text(u"x"), &error));
  EXPECT_EQ(error, "saved-value-identifier-or-path-invalid");
  EXPECT_FALSE(store.find("", &error).has_value());
  EXPECT_EQ(error, "saved-value-identifier-or-path-invalid");

  module::SavedValue wide;
  wide.value.kind = kind::value_table;
  wide.columns.resize(101);
  wide.rows.assign(1000, std::vector<module::SavedValue>(101));
  EXPECT_FALSE(store.update("wide", wide, &error));
  EXPECT_EQ(error, "saved-value-store-write-failed");

  SavedValueMap full;
  for (size_t i = 0; i < kSavedValueEntryLimit + 1; ++i)
    full.emplace("e" + std::to_string(i), module::SavedValue());
  EXPECT_FALSE(write_saved_values(store, full, &error));
  EXPECT_EQ(error, "saved-value-store-entry-limit");
  EXPECT_TRUE(store.find(std::string(kSavedValueIdentifierLimit, 'k'), &error).has_value());
}

TEST_F(SavedValueStoreFile, BlockedFolderDropsWritesAndFindsNothing) {
  test::write_file(dir_ / "values", "a file where the folder should be");
  SavedValueStore store(store_path());
  std::string error;
  EXPECT_TRUE(store.update("a", saved_text(u"x"), &error));
  EXPECT_EQ(error, "saved-value-store-directory-unavailable");
  EXPECT_FALSE(store.find("a", &error).has_value());
  EXPECT_EQ(error, "saved-value-not-found");
  EXPECT_TRUE(store.remove([](std::string_view) { return true; }, &error));
  EXPECT_TRUE(store.directory_unavailable());
}

TEST_F(SavedValueStoreFile, RemoveAndTwoWritersAtOnce) {
  std::string error;
  std::thread first([&] {
    SavedValueStore store(store_path());
    for (int i = 0; i < 20; ++i)
      store.update("first" + std::to_string(i), saved_text(u"1"), nullptr);
  });
  std::thread second([&] {
    SavedValueStore store(store_path());
    for (int i = 0; i < 20; ++i)
      store.update("second" + std::to_string(i), saved_text(u"2"), nullptr);
  });
  first.join();
  second.join();
  SavedValueStore store(store_path());
  SavedValueMap entries;
  ASSERT_TRUE(read_saved_values(store, entries, &error));
  EXPECT_EQ(entries.size(), 40u);
  ASSERT_TRUE(store.remove([](std::string_view id) { return id.substr(0, 5) == "first"; }, &error));
  ASSERT_TRUE(read_saved_values(store, entries, &error));
  EXPECT_EQ(entries.size(), 20u);
  EXPECT_FALSE(store.remove(nullptr, &error));
  EXPECT_EQ(error, "saved-value-identifier-or-path-invalid");
}

}  // namespace
}  // namespace pelmora77::value
