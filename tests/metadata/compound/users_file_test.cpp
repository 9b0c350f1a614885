#include "metadata/compound/users_file.h"

#include <gtest/gtest.h>

#include "metadata/compound/md5.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tests/support/users_file_writer.h"

namespace pelmora77 {
namespace {

using test::UserFixture;

// Digests computed independently: python3 -c "import hashlib;
//   print(hashlib.md5('ПАРОЛЬЁ'.encode('cp1251')).hexdigest().upper())"
constexpr const char* kSecretDigest = "44C7BE48226EBAD5DCA8216674CAD62B";      // "SECRET"
constexpr const char* kCyrillicDigest = "F0B028F8CEA092EC5EB8741BF0FC76C3";    // "ПАРОЛЬЁ"
constexpr const char* kTenLettersDigest = "E86410FA2D6E2634FD8AC5F4B3AFE7F3";  // "ABCDEFGHIJ"

UserFixture user(std::string name, std::string password_field) {
  UserFixture fixture;
  fixture.name = name;
  fixture.full_name = name + " full";
  fixture.interface_name = "Main";
  fixture.rights_name = "Admin";
  fixture.password_field = std::move(password_field);
  return fixture;
}

std::u16string write_list(const test::TempDir& dir, const test::CompoundFileWriter& writer) {
  const auto path = dir / "users.usr";
  test::write_file(path, test::text(writer.write().bytes));
  return path.u16string();
}

TEST(UsersFile, ListsUsersSortedAndVerifiesPasswords) {
  test::TempDir dir;
  UserFixture cyrillic = user("\xC8\xE2\xE0\xED", kCyrillicDigest);  // "Иван"
  cyrillic.full_name = "\xC8\xE2\xE0\xED\xEE\xE2 \xA8";              // "Иванов Ё"
  UserFixture lower = user("admin", "44c7be48226ebad5dca8216674cad62b");
  UserFixture upper = user("Admin", users_file::kNoPasswordMarker);
  upper.short_form = true;
  UserFixture ten = user("Zed", kTenLettersDigest);
  ten.short_form = true;
  ten.optional_text = "note";
  const auto list =
      read_users_file(write_list(dir, test::users_file_writer({cyrillic, lower, upper, ten})));
  ASSERT_TRUE(list.loaded) << std::string(list.error.begin(), list.error.end());
  EXPECT_TRUE(list.error.empty());
  ASSERT_EQ(list.users.size(), 4u);
  EXPECT_EQ(list.users[0].name, u"Admin");
  EXPECT_EQ(list.users[1].name, u"Zed");
  EXPECT_EQ(list.users[2].name, u"admin");
  EXPECT_EQ(list.users[3].name, u"Иван");
  EXPECT_EQ(list.users[3].full_name, u"Иванов Ё");
  EXPECT_EQ(list.users[3].page, u"Page.1");
  EXPECT_EQ(list.users[3].interface_name, u"Main");
  EXPECT_EQ(list.users[3].rights_name, u"Admin");
  EXPECT_TRUE(list.users[3].valid);
  EXPECT_EQ(list.users[0].full_name, u"Admin");  // short form: the principal
  EXPECT_EQ(list.users[0].optional_text, u"");
  EXPECT_EQ(list.users[1].optional_text, u"note");

  const UserRecord& no_password = list.users[0];
  EXPECT_TRUE(verify_user_password(no_password, u""));
  EXPECT_FALSE(verify_user_password(no_password, u"x"));
  EXPECT_TRUE(verify_user_password(list.users[1], u"abcdefghij"));
  EXPECT_TRUE(verify_user_password(list.users[1], u"ABCDEFGHIJKL"));  // only ten count
  EXPECT_FALSE(verify_user_password(list.users[1], u"ABCDEFGHI"));
  EXPECT_TRUE(verify_user_password(list.users[2], u"secret"));  // stored in lower case
  EXPECT_FALSE(verify_user_password(list.users[2], u"secreT1"));
  EXPECT_FALSE(verify_user_password(list.users[2], u""));
  EXPECT_TRUE(verify_user_password(list.users[3], u"пароль\u0451"));  // ё like Ё
  EXPECT_TRUE(verify_user_password(list.users[3], u"ПАРОЛЬЁ"));
  EXPECT_FALSE(verify_user_password(list.users[3], u"ПАРОЛЬЕ"));
}

TEST(UsersFile, OnlyWellFormedPasswordFieldsEverVerify) {
  UserRecord record;
  for (const std::string& field :
       {std::string(""), std::string(kSecretDigest).substr(0, 31), std::string(kSecretDigest) + "0",
        std::string("44C7BE48226EBAD5DCA8216674CAD62G"), std::string("001")}) {
    record.password_field = field;
    EXPECT_FALSE(verify_user_password(record, u"secret")) << field;
    EXPECT_FALSE(verify_user_password(record, u"")) << field;
  }
  EXPECT_EQ(users_file::password_digest(u"secret"), kSecretDigest);
  EXPECT_EQ(users_file::password_digest(u""), "D41D8CD98F00B204E9800998ECF8427E");
  const std::vector<uint8_t> long_input(200, 'a');
  const auto digest = users_file::md5(long_input.data(), long_input.size());
  EXPECT_EQ(digest[0], 0x88);
  EXPECT_EQ(digest[15], 0x6c);
}

std::string error_of(const UserList& list) {
  EXPECT_FALSE(list.loaded);
  return std::string(list.error.begin(), list.error.end());
}

// The failure's code; a failed list always carries its text too.
std::string code_of(const UserList& list) {
  EXPECT_FALSE(list.loaded);
  EXPECT_FALSE(list.error.empty()) << list.code;
  return list.code;
}

TEST(UsersFile, DamagedListsFailWithTheirText) {
  test::TempDir dir;
  const auto path = dir / "users.usr";
  EXPECT_EQ(code_of(read_users_file(path.u16string())), "users-file-cannot-open");
  test::write_file(path, std::string(511, '\0'));
  EXPECT_EQ(code_of(read_users_file(path.u16string())), "users-file-size-invalid");
  test::write_file(path, std::string(16777217, '\0'));
  EXPECT_EQ(code_of(read_users_file(path.u16string())), "users-file-size-invalid");
  test::write_file(path, std::string(512, 'x'));
  EXPECT_EQ(code_of(read_users_file(path.u16string())), "users-file-signature-invalid");

  test::CompoundFileOptions difat;
  difat.min_fat_sectors = 120;
  test::CompoundFileWriter with_difat(difat);
  with_difat.add_stream(u"Container.Contents", std::string("{\"Container.Contents\"}"));
  EXPECT_EQ(code_of(read_users_file(write_list(dir, with_difat))), "users-file-difat-unsupported");

  test::CompoundFileWriter other_case;
  other_case.add_stream(u"container.contents", std::string("{\"Container.Contents\"}"));
  EXPECT_EQ(code_of(read_users_file(write_list(dir, other_case))), "users-file-contents-missing");

  auto unnamed = test::users_file_writer({user("a", kSecretDigest)});
  unnamed.add_stream(u"Page.9", test::user_page_bytes(user("b", kSecretDigest)));
  const auto partial = read_users_file(write_list(dir, unnamed));
  EXPECT_EQ(code_of(partial), "users-file-principal-missing");
  EXPECT_EQ(partial.users.size(), 1u);  // records read before the failure stay

  auto tail = test::users_file_writer({});
  auto page = test::user_page_bytes(user("c", kSecretDigest));
  page.push_back(0);
  tail.add_stream(u"Page.1", page);
  tail.add_stream(u"Container.Contents",
                  std::string("{\"Container.Contents\",{\"U\",\"Page.1\",\"c\",\"\"}}"));
  const auto tail_list = read_users_file(write_list(dir, tail));
  EXPECT_EQ(code_of(tail_list), "users-file-record-tail-unsupported");

  auto incomplete = user("d", kSecretDigest);
  incomplete.rights_name.clear();
  const auto incomplete_list =
      read_users_file(write_list(dir, test::users_file_writer({incomplete})));
  EXPECT_EQ(code_of(incomplete_list), "users-file-record-incomplete");

  // The texts are the ones the session start-up shows after its own prefix: a page failure is
  // the step's text behind the page's name and the position reached.
  EXPECT_EQ(error_of(partial), "user page has no principal");
  EXPECT_EQ(error_of(tail_list), "user page Page.1 at offset " + std::to_string(page.size() - 1) +
                                     ": unsupported user record tail");
  EXPECT_EQ(error_of(incomplete_list),
            "user page Page.1 at offset " +
                std::to_string(test::user_page_bytes(incomplete).size()) +
                ": incomplete user record");
  test::write_file(path, std::string(512, 'x'));
  EXPECT_EQ(error_of(read_users_file(path.u16string())), "not a CFB file");
}

TEST(UsersFile, ChainDefectsAreReportedNotFollowed) {
  test::TempDir dir;
  auto image = test::users_file_writer({user("a", kSecretDigest)}).write();
  const uint32_t page = image.start_sector.at(u"Page.1");
  // The page's mini sector chain loops back on itself.
  image.put_u32(image.sector_offset(image.minifat_sectors[0]) + 4 * page, page);
  const auto path = dir / "users.usr";
  test::write_file(path, test::text(image.bytes));
  EXPECT_EQ(code_of(read_users_file(path.u16string())), "users-file-chain-invalid");

  auto directory = test::users_file_writer({user("a", kSecretDigest)}).write();
  directory.put_u32(directory.fat_entry_offset(directory.directory_sectors[0]),
                    directory.directory_sectors[0]);
  test::write_file(path, test::text(directory.bytes));
  EXPECT_EQ(code_of(read_users_file(path.u16string())), "users-file-directory-chain-invalid");
}

}  // namespace
}  // namespace pelmora77
