// The outcome record of a card opening and the chain of pending openings: nesting, matching of
// the shown card and the first card winning a scope's slot.
#include "app/shell/card_opening.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

data::ObjectKey key(const char16_t* kind, const char16_t* type, const char16_t* identity) {
  return {kind, type, identity, u""};
}

TEST(CardOpening, AResultStartsFailedAndMovingEmptiesTheSourceCode) {
  FormOpenResult first;
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.window, nullptr);
  EXPECT_EQ(first.code, "form-open-failed");
  first.status = 1;
  first.code = "form-open-existing-activated";
  first.show_message = true;
  FormOpenResult second(std::move(first));
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.code, "form-open-existing-activated");
  EXPECT_TRUE(second.show_message);
  EXPECT_TRUE(first.code.empty());  // NOLINT(bugprone-use-after-move): moving leaves it empty
}

TEST(CardOpening, NestedScopesAndTheCardsTheyAreTold) {
  int outer_card = 0, inner_card = 0, other_card = 0;
  EXPECT_EQ(PendingFormOpen::current(), nullptr);
  {
    PendingFormOpen outer(key(u"", u"Товары", u"dbf-id:1"));
    EXPECT_EQ(PendingFormOpen::current(), &outer);
    {
      PendingFormOpen inner(key(u"catalog", u"Товары", u"dbf-id:1"));
      EXPECT_EQ(PendingFormOpen::open_count(), 2u);
      // Another object fills nothing; the matching card fills both scopes.
      note_shown_card(key(u"catalog", u"Товары", u"dbf-id:2"), &other_card);
      EXPECT_FALSE(inner.shown_card().has_value());
      note_shown_card(key(u"catalog", u"Товары", u"dbf-id:1"), &inner_card);
      ASSERT_TRUE(inner.shown_card().has_value());
      EXPECT_EQ(inner.shown_card()->window, &inner_card);
      ASSERT_TRUE(outer.shown_card().has_value());
      // A later card of the same object does not replace the first.
      note_shown_card(key(u"catalog", u"Товары", u"dbf-id:1"), &outer_card);
      EXPECT_EQ(outer.shown_card()->window, &inner_card);
    }
    EXPECT_EQ(PendingFormOpen::current(), &outer);
    EXPECT_EQ(PendingFormOpen::open_count(), 1u);
  }
  EXPECT_EQ(PendingFormOpen::current(), nullptr);
  EXPECT_EQ(PendingFormOpen::open_count(), 0u);
  EXPECT_TRUE(pending_key_matches(key(u"", u"А", u"1"), key(u"document", u"А", u"1")));
  EXPECT_FALSE(pending_key_matches(key(u"catalog", u"А", u"1"), key(u"document", u"А", u"1")));
  EXPECT_FALSE(pending_key_matches(key(u"", u"А", u"1"), key(u"", u"Б", u"1")));
}

}  // namespace
}  // namespace pelmora77
