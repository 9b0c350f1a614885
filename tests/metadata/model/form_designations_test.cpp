#include "metadata/model/form_designations.h"

#include <gtest/gtest.h>

namespace pelmora77::application {
namespace {

TEST(FormDesignations, SetApplyResolve) {
  FormDesignationSet set;
  set.kind = u"catalog";
  set.object_name = u"12";
  set.designation_key = u"K";
  set.forms = {{u"1", u"Элемент", u"Справочник.Товары.Элемент", {}},
               {u"2", u"Список", u"Справочник.Товары.Список", {}}};
  set_form_designation(set, FormRole::main, u"0", {});
  EXPECT_EQ(set.main_form.state, FormDesignationState::unassigned);
  set_form_designation(set, FormRole::choice, u"", {});
  FormDesignationResult result = resolve_form_designation(set, FormRole::choice, u"", u"");
  EXPECT_EQ(result.code, u"form-role-unassigned");
  EXPECT_TRUE(result.fell_back);
  EXPECT_EQ(result.effective_role, FormRole::main);

  set_form_designation(set, FormRole::main, u"справочник.товары.элемент", {});
  EXPECT_EQ(set.main_form.state, FormDesignationState::bound);
  result = resolve_form_designation(set, FormRole::main, u"ФормаСписка", u"");
  ASSERT_NE(result.form, nullptr);
  EXPECT_EQ(result.form->id, u"1");
  EXPECT_TRUE(result.explicit_request && result.fell_back);
  EXPECT_EQ(resolve_form_designation(set, FormRole::main, u"12", u"").code,
            u"form-explicit-not-found");
  EXPECT_EQ(resolve_form_designation(set, FormRole::main, u"список", u"").form, &set.forms[1]);
  EXPECT_EQ(resolve_form_designation(set, FormRole::main, u"", u"other").code,
            u"form-authority-mismatch");

  set.forms[0].key_path = u"Справочник.Товары.Старый";
  EXPECT_EQ(resolve_form_designation(set, FormRole::main, u"", u"").code,
            u"form-identity-conflict");
  set.forms.push_back({u"3", u"СПИСОК", u"x", {}});
  EXPECT_EQ(resolve_form_designation(set, FormRole::choice, u"", u"").code,
            u"form-identity-conflict");

  FormDesignationSet ambiguous = set;
  ambiguous.forms = {{u"1", u"a", u"K.X", {}}, {u"2", u"b", u"k.x", {}}};
  set_form_designation(ambiguous, FormRole::main, u"K.X", {});
  EXPECT_EQ(ambiguous.main_form.state, FormDesignationState::target_missing);
  EXPECT_TRUE(ambiguous.main_form.resolved_name.empty());

  MetadataObject journal;
  journal.form_designations = set;
  journal.form_designations.kind = u"journal";
  journal.form_designations.forms.pop_back();
  journal.form_designations.forms[0].key_path = u"Справочник.Товары.Элемент";
  set_form_designation(journal.form_designations, FormRole::choice, u"", {});
  EXPECT_EQ(resolve_form_designation(journal.form_designations, FormRole::choice, u"", u"").code,
            u"form-role-unassigned");
  EXPECT_FALSE(
      resolve_form_designation(journal.form_designations, FormRole::choice, u"", u"").fell_back);
  apply_form_designations(journal);
  EXPECT_EQ(journal.main_form_name, u"1");
  EXPECT_EQ(journal.main_form_identity, u"Элемент");
  EXPECT_TRUE(journal.choice_form_name.empty());
}

}  // namespace
}  // namespace pelmora77::application
