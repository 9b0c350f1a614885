// The access-right question of module code over the demo base's storekeeper, and the paths and
// names it does not understand.
#include "app/shell/access_right_query.h"

#include <gtest/gtest.h>

#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;

TEST(AccessRightQuery, TheStorekeeperOfTheDemoBase) {
  DemoSession session;
  State& state = session.state;
  for (const application::RightsDefinition& rights : state.model->rights) {
    if (rights.name == u"Кладовщик") state.current_rights = rights;
  }
  ASSERT_TRUE(state.current_rights.has_value());
  state.user_logged_in = true;
  state.configuration_rights_loaded = true;
  struct Case {
    const char* right;
    const char* path;
    bool granted;
  };
  const Case cases[] = {
      {"Чтение", "Справочник.Товары", true},
      {"Read", "Справочник.Товары", true},
      {"Чтение", "Документ.Расход", false},
      {"Чтение", "Документ.Приход", true},
      {"Чтение", "Справочник.Товары.Лишнее", false},  // two dots
      {"Чтение", ".Товары", false},
      {"Чтение", "Справочник.", false},
      {"Чтение", "Товары", false},
      {"Чтение", "Регистр.Остатки", false},  // a kind the question does not know
      {"Просмотр", "Справочник.Товары", false},
      {"Монитор", "", false},  // the user's named rights are not read yet
      {"Чтение", "", false},
  };
  const auto query = make_access_right_query(state);
  for (const Case& c : cases) EXPECT_EQ(query(c.right, c.path), c.granted) << c.right << c.path;
}

TEST(AccessRightQuery, ABaseWithoutUsersGrantsEverythingAndNoModelNothing) {
  DemoSession session(u"", u"", u"");
  State& state = session.state;
  for (const char* right : {"Чтение", "Корректировка", "ПометкаНаУдаление", "Пометканаудаление",
                            "MarkDelete", "Удаление", "Delete", "Update"}) {
    EXPECT_TRUE(query_access_right(state, right, "Документ.Расход")) << right;
  }
  EXPECT_TRUE(query_access_right(state, "Monitor", ""));
  state.model.reset();
  EXPECT_FALSE(query_access_right(state, "Чтение", "Документ.Расход"));
}

}  // namespace
}  // namespace pelmora77
