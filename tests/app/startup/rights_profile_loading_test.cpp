// The user's rights profile loaded from the demo base's source tree: the storekeeper's rights
// reach the session's rights questions; a missing, damaged or unsafely named profile; the two
// access texts.
#include "app/startup/rights_profile_loading.h"

#include <gtest/gtest.h>

#include "app/launcher/login/session_rights.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

std::u16string catalog_id(const State& state, const std::u16string& name) {
  const application::MetadataObject* object = state.model->find_object_by_name(u"catalog", name);
  return object == nullptr ? std::u16string() : object->id;
}

TEST(RightsProfileLoading, StorekeeperReadsCatalogsAndEntersOnlyReceipts) {
  DemoSession session;
  State& state = session.state;
  std::u16string error;
  ASSERT_TRUE(load_rights_profile(state, &error)) << utf8_text(error);
  ASSERT_EQ(state.rights_profiles.size(), 1u);
  EXPECT_EQ(state.active_rights_profile, 0);
  EXPECT_FALSE(state.rights_profiles_rebinding);
  EXPECT_EQ(state.rights_profiles[0].name, u"Кладовщик");

  const auto goods = query_object_rights(state, u"catalog", catalog_id(state, u"Товары"));
  EXPECT_EQ(goods.read, 1);
  EXPECT_EQ(goods.write, 0);
  const auto* receipt = state.model->find_object_by_name(u"document", u"Приход");
  const auto* sale = state.model->find_object_by_name(u"document", u"Расход");
  ASSERT_NE(receipt, nullptr);
  ASSERT_NE(sale, nullptr);
  const auto receipt_rights = query_object_rights(state, u"document", receipt->id);
  EXPECT_EQ(receipt_rights.create, 1);
  EXPECT_EQ(receipt_rights.post, 1);
  const auto sale_rights = query_object_rights(state, u"document", sale->id);
  EXPECT_EQ(sale_rights.read, 0);
  EXPECT_EQ(sale_rights.create, 0);
}

TEST(RightsProfileLoading, LoadingTwiceAppendsAndTheNewestIsActive) {
  DemoSession session;
  ASSERT_TRUE(load_rights_profile(session.state, nullptr));
  ASSERT_TRUE(load_rights_profile(session.state, nullptr));
  EXPECT_EQ(session.state.rights_profiles.size(), 2u);
  EXPECT_EQ(session.state.active_rights_profile, 1);
  EXPECT_EQ(find_loaded_rights_profile(session.state), &session.state.rights_profiles[1]);
}

TEST(RightsProfileLoading, NoProfileNameLoadsNothing) {
  DemoSession session(u"Кладовщик", u"");
  std::u16string error = u"untouched";
  EXPECT_TRUE(load_rights_profile(session.state, &error));
  EXPECT_TRUE(session.state.rights_profiles.empty());
  EXPECT_EQ(session.state.active_rights_profile, -1);
  EXPECT_EQ(find_loaded_rights_profile(session.state), nullptr);
}

TEST(RightsProfileLoading, FailuresLeaveTheProfilesAlone) {
  struct Case {
    const char* name;
    const char16_t* rights;
    const char16_t* file;  // written when not null
    const char* text;
    const char* expected;  // the start of the error text
  };
  const Case cases[] = {
      {"missing", u"Бухгалтер", nullptr, "", "В Src отсутствует профиль прав «Бухгалтер»."},
      {"unsafe name without file", u"Кас/са", nullptr, "",
       "В Src отсутствует профиль прав «Кас/са»."},
      {"damaged", u"Кладовщик", u"Права/Кладовщик.txt", "Справочник:\n{\nЧтение: Может быть\n",
       "Права/Кладовщик.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSession session(u"Кладовщик", c.rights);
    if (c.file != nullptr) session.put(c.file, c.text);
    std::u16string error;
    EXPECT_FALSE(load_rights_profile(session.state, &error));
    EXPECT_EQ(utf8_text(error).rfind(c.expected, 0), 0u) << utf8_text(error);
    EXPECT_TRUE(session.state.rights_profiles.empty());
    EXPECT_FALSE(session.state.current_rights.has_value());
  }
}

TEST(RightsProfileLoading, AnUnsafeNameIsFoundUnderItsSafeFileName) {
  DemoSession session(u"Кладовщик", u"Кладовщик:склад");
  session.put(u"Права/Кладовщик_склад.txt", "Справочник:\n{\nЧтение: Да\n}\n");
  std::u16string error;
  ASSERT_TRUE(load_rights_profile(session.state, &error)) << utf8_text(error);
  EXPECT_EQ(session.state.rights_profiles.back().name, u"Кладовщик:склад");
  EXPECT_EQ(session.state.rights_profiles.back().definition.source, u"Права/Кладовщик_склад.txt");
}

TEST(RightsProfileLoading, AccessTexts) {
  EXPECT_EQ(access_denied_text(1),
            u"Вашему пользователю запрещен доступ к этим данным. Остатки, обороты и аналитика не "
            u"предоставлены.");
  for (int32_t verdict : {0, 2, -1, 7}) {
    EXPECT_EQ(access_denied_text(verdict),
              u"Права доступа для этой операции не установлены. Данные не предоставлены.");
  }
}

}  // namespace
}  // namespace pelmora77
