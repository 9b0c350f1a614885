#include "app/launcher/login/session_rights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "metadata/rights/rights_definition.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/metadata/rights/rights_flags.h"

namespace pelmora77 {
namespace {

// A definition that lets the user read catalogs and change one catalog.
application::RightsDefinition storekeeper() {
  application::ApplicationModel model;
  application::MetadataObject stores;
  stores.id = u"125";
  stores.kind = u"catalog";
  stores.name = u"Склады";
  model.objects.push_back(stores);
  const application::ParsedRightsProfile profile = application::parse_rights_profile(
      u"Справочник:\n{\nЧтение: Да\n}\nСправочник: 125\n{\nЧтение: Да\nЛюбые изменения: Да\n}\n",
      u"Права/Кладовщик.txt");
  EXPECT_TRUE(profile.ok);
  return application::build_rights_definition(profile, u"Кладовщик", u"Права/Кладовщик.txt", model);
}

TEST(SessionRights, AnswersFollowTheSessionState) {
  struct Case {
    const char* name;
    bool src_registered;
    bool logged_in;
    bool rights_loaded;
    bool has_definition;
    const char* catalog_125;
    const char* catalog_300;
  };
  const std::vector<Case> cases = {
      {"no registered tree: read only", false, true, true, true, "10000000", "10000000"},
      {"no users: everything", true, false, false, false, "11111111", "11111111"},
      {"profile answers", true, true, true, true, "11111000", "10000000"},
      {"no current definition: nothing", true, true, true, false, "00000000", "00000000"},
      // Rights that could not be read at load refuse even a definition read later.
      {"rights unreadable: nothing", true, true, false, true, "00000000", "00000000"},
  };
  for (const Case& test_case : cases) {
    test::FakeUserRegistry registry;
    State state(registry);
    state.src_registration_active = test_case.src_registered;
    state.user_logged_in = test_case.logged_in;
    state.configuration_rights_loaded = test_case.rights_loaded;
    if (test_case.has_definition) state.current_rights = storekeeper();
    EXPECT_EQ(query_object_rights(state, u"catalog", u"125"),
              test::rights_flags(test_case.catalog_125))
        << test_case.name;
    EXPECT_EQ(query_object_rights(state, u"catalog", u"300"),
              test::rights_flags(test_case.catalog_300))
        << test_case.name;
  }
}

}  // namespace
}  // namespace pelmora77
