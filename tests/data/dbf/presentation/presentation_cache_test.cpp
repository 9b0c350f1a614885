#include "data/dbf/presentation/presentation_cache.h"

#include <gtest/gtest.h>

#include "core/value/runtime/context_reference.h"

namespace pelmora77::data {
namespace {

value::V7Value goods(const std::u16string& storage) {
  value::V7Value value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference = *make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                            storage, {}, u"Товары");
  return value;
}

// A resolver that knows "dbf-id:31" and counts its calls and the references it was asked.
struct FakeResolver {
  int calls = 0;
  size_t asked = 0;
  presentation::BatchResolver make() {
    return [this](const std::vector<presentation::PresentationReference>& refs) {
      ++calls;
      asked += refs.size();
      presentation::BatchResolution answer;
      answer.storage_reads = 1;
      for (const presentation::PresentationReference& ref : refs) {
        if (ref.reference.storage != u"dbf-id:31") continue;
        value::Presentation presentation;
        presentation.primary = u"Гвозди";
        presentation.tertiary = u"dbf-id:31";  // not usable: completed from the primary text
        answer.items.push_back({ref.value_kind, ref.reference, true, presentation});
      }
      return answer;
    };
  }
};

TEST(PresentationCache, RepeatedReferencesAreResolvedOnceAndServedFromTheCache) {
  ReferencePresentationCache cache;
  FakeResolver resolver;
  const PresentationContext context{u"token-1", resolver.make(), true};
  const std::vector<value::V7Value> page(50, goods(u"dbf-id:31"));
  const PresentationBatch first = cache.resolve_batch(page, context);
  EXPECT_EQ(resolver.calls, 1);
  EXPECT_EQ(resolver.asked, 1u);
  EXPECT_EQ(first.statistics.rows, 50u);
  EXPECT_EQ(first.statistics.unique_references, 1u);
  EXPECT_EQ(first.statistics.resolved, 50u);
  EXPECT_EQ(first.statistics.storage_reads, 1u);
  EXPECT_EQ(first.values[49].presentation.primary, u"Гвозди");
  EXPECT_EQ(first.values[49].presentation.tertiary, u"Гвозди");
  EXPECT_TRUE(first.values[49].presentation.resolved);

  const PresentationBatch second = cache.resolve_batch(page, context);
  EXPECT_EQ(resolver.calls, 1);
  EXPECT_EQ(second.statistics.cache_hits, 50u);
  EXPECT_EQ(second.statistics.resolved, 50u);
  EXPECT_EQ(second.statistics.storage_reads, 0u);
  // Another token does not see the entries of the first.
  const PresentationContext next{u"token-2", resolver.make(), true};
  EXPECT_EQ(cache.resolve_batch(page, next).statistics.cache_hits, 0u);
  EXPECT_EQ(resolver.calls, 2);
}

TEST(PresentationCache, MissingInvalidEmptyAndScalarValues) {
  ReferencePresentationCache cache;
  FakeResolver resolver;
  const PresentationContext context{u"token", resolver.make(), true};
  value::V7Value invalid = goods(u"dbf-id:31");
  invalid.reference.object_kind = u"document";
  value::V7Value empty = goods(u"");
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"12.50";
  value::V7Value flag;
  flag.kind = value::kind::boolean;
  flag.boolean = true;
  value::V7Value bare = goods(u"dbf-id:32");
  set_presentation_text(bare, u"dbf-id:32");  // a bare identity is no presentation
  const PresentationBatch batch =
      cache.resolve_batch({goods(u"dbf-id:33"), invalid, empty, number, flag, bare}, context);
  EXPECT_EQ(batch.values[0].presentation.primary, kObjectNotFoundText);
  EXPECT_FALSE(batch.values[0].presentation.resolved);
  EXPECT_EQ(batch.values[1].presentation.primary, kInvalidReferenceText);
  EXPECT_TRUE(batch.values[2].presentation.resolved);
  EXPECT_EQ(batch.values[2].presentation.primary, u"");
  EXPECT_EQ(batch.values[3].presentation.primary, u"12.50");
  EXPECT_EQ(batch.values[4].presentation.primary, u"Истина");
  EXPECT_EQ(batch.values[5].presentation.primary, kObjectNotFoundText);
  EXPECT_EQ(resolver.asked, 2u);  // 33 and 32; the scalar, empty and invalid values not
  EXPECT_EQ(batch.statistics.unique_references, 2u);
  EXPECT_EQ(batch.statistics.missing, 3u);
  EXPECT_EQ(batch.statistics.resolved, 0u);
  // Not found is cached as a miss under the token.
  const PresentationBatch again = cache.resolve_batch({goods(u"dbf-id:33")}, context);
  EXPECT_EQ(again.statistics.cache_hits, 1u);
  EXPECT_EQ(again.statistics.missing, 1u);
  EXPECT_EQ(again.statistics.resolved, 0u);
  EXPECT_EQ(resolver.asked, 2u);
}

TEST(PresentationCache, WithoutATokenTheCacheIsNeitherReadNorWritten) {
  ReferencePresentationCache cache;
  FakeResolver resolver;
  const PresentationContext context{u"", resolver.make(), true};
  cache.resolve_batch({goods(u"dbf-id:31")}, context);
  cache.resolve_batch({goods(u"dbf-id:31")}, context);
  EXPECT_EQ(resolver.calls, 2);
  EXPECT_EQ(cache.size(), 0u);
  // Not enabled: nothing presented, nothing asked.
  const PresentationContext off{u"token", resolver.make(), false};
  const PresentationBatch batch = cache.resolve_batch({goods(u"dbf-id:31")}, off);
  EXPECT_FALSE(batch.values[0].presentation.resolved);
  EXPECT_EQ(resolver.calls, 2);
  EXPECT_EQ(cache.resolve_batch({}, context).statistics.rows, 0u);
}

TEST(PresentationCache, LookupAndErasureByToken) {
  ReferencePresentationCache cache;
  FakeResolver resolver;
  cache.resolve_batch({goods(u"dbf-id:31")}, {u"token", resolver.make(), true});
  const std::optional<value::V7Value> hit = cache.lookup_cached(goods(u"dbf-id:31"), u"token");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->presentation.primary, u"Гвозди");
  EXPECT_FALSE(cache.lookup_cached(goods(u"dbf-id:31"), u""));
  EXPECT_TRUE(cache.lookup_cached(goods(u""), u""));  // the empty reference
  cache.erase_token(u"other");
  EXPECT_EQ(cache.size(), 1u);
  cache.erase_token(u"token");
  EXPECT_FALSE(cache.lookup_cached(goods(u"dbf-id:31"), u"token"));
}

TEST(PresentationCache, StatisticsTextAndUsableTexts) {
  PresentationStatistics statistics{3, 1, 3, 0, 3, 0, 12};
  EXPECT_EQ(format_presentation_statistics(statistics),
            u"presentation;rows=3;unique-references=1;resolved=3;missing=0;cache-hits=3;"
            u"storage-reads=0;elapsed-ms=12");
  value::Reference account;
  account.object_kind = u"account";
  account.logical = u"41";
  account.storage = u"S";
  EXPECT_TRUE(presentation_text_is_usable(u"41", account));
  value::Reference element = account;
  element.object_kind = u"enumeration";
  EXPECT_FALSE(presentation_text_is_usable(u"41", element));
  EXPECT_FALSE(presentation_text_is_usable(u"S", element));
  EXPECT_FALSE(presentation_text_is_usable(u"dbf-id:", element));
  EXPECT_FALSE(presentation_text_is_usable(u"", element));
  EXPECT_TRUE(presentation_text_is_usable(u"dbf-i", element));
}

}  // namespace
}  // namespace pelmora77::data
