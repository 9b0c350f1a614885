// The demo base's user list: written by the builder from its description and read back by the
// program's own reader, with the passwords the description sets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "metadata/compound/users_file.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

TEST(DemoBaseUsers, TheBuiltListHoldsTheDescribedUsersAndPasswords) {
  const demo::DemoDescription description = test::demo_description();
  ASSERT_EQ(description.users.size(), 2u);
  test::TempDir dir;
  demo::write_demo_base(description, test::wide(dir.path()));
  const UserList list = read_users_file(test::wide(dir.path() / "usrdef" / "users.usr"));
  ASSERT_TRUE(list.loaded) << std::string(list.error.begin(), list.error.end());
  ASSERT_EQ(list.users.size(), 2u);
  for (const demo::DemoUser& described : description.users) {
    const UserRecord* found = nullptr;
    for (const UserRecord& user : list.users) {
      if (user.name == described.name) found = &user;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->rights_name, described.rights_name);
    EXPECT_EQ(found->interface_name, u"Общий");
    EXPECT_TRUE(verify_user_password(*found, described.password));
    EXPECT_FALSE(verify_user_password(*found, described.password + u"x"));
  }
  EXPECT_TRUE(description.users[0].password.empty()) << "Администратор has no password";
  EXPECT_FALSE(description.users[1].password.empty()) << "Кладовщик has one";
}

TEST(DemoBaseUsers, UserLinesOfTheDescription) {
  const demo::DemoDescription parsed = demo::parse_demo_description(
      "user Оператор interface=Общий rights=Кладовщик password=p1\n"
      "user Иванов full=Иванов_И. interface=Общий rights=Администратор\n");
  ASSERT_EQ(parsed.users.size(), 2u);
  EXPECT_EQ(parsed.users[0].full_name, u"Оператор") << "the full name defaults to the name";
  EXPECT_EQ(parsed.users[0].password, u"p1");
  EXPECT_EQ(parsed.users[1].full_name, u"Иванов_И.");
  EXPECT_TRUE(parsed.users[1].password.empty());
  for (const char* bad : {"user\n", "user A interface=Общий\n", "user A rights=X\n",
                          "user A interface=Общий rights=X colour=red\n",
                          "user A interface=Общий rights=X loose\n"}) {
    EXPECT_THROW(demo::parse_demo_description(bad), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace pelmora77
