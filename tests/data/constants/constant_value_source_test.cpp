// Constants and periodic attributes read from small 1SCONST tables: the row choice of the image
// (parts, dates, document positions, deleted rows), the conversions by declared type, the
// image's fallbacks when the budgets refuse memory, and the sharing and invalidation of images
// between the sources of one base folder.
#include "data/constants/constant_value_source.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constants_table_image.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/storage_memory_reservation.h"
#include "tests/data/dbf/writes/constants/constants_table_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::constant {
namespace {
namespace constant_source_cases {

namespace fs = std::filesystem;
using test::TempDir;
using test::wide;
using test::constants_table::ConstantRow;
using test::constants_table::write_constants_table;

constexpr char kNoObject[] = "     0   ";
constexpr char kNoDate[] = "        ";
constexpr char kElement[] = "     7   ";
constexpr char16_t kElementIdentity[] = u"dbf-id:202020202037202020";

application::ConstantDefinition constant(const char16_t* id, const char16_t* type,
                                         int32_t length = 0, bool periodic = false) {
  application::ConstantDefinition definition;
  definition.id = id;
  definition.name = std::u16string(u"К") + id;
  definition.type_code = type;
  definition.length = length;
  definition.periodic = periodic;
  return definition;
}

application::ConstantDefinition reference_constant(const char16_t* id, const char16_t* word,
                                                   const char16_t* target) {
  application::ConstantDefinition definition = constant(id, u"B");
  definition.reference_kind = word;
  definition.reference_target = target;
  definition.reference_resolved = true;
  definition.aggregate_type = u"Справочник.Склады";
  return definition;
}

application::MetadataParameter periodic_attribute(const char16_t* id, const char16_t* type) {
  application::MetadataParameter attribute;
  attribute.id = id;
  attribute.name = u"Цена";
  attribute.type_code = type;
  attribute.length = 10;
  attribute.precision = 2;
  attribute.periodic = true;
  return attribute;
}

value::Reference element_owner(const char16_t* storage = kElementIdentity) {
  value::Reference owner;
  owner.object_kind = u"catalog";
  owner.metadata = u"20";
  owner.storage = storage;
  owner.identity_mode = value::identity_mode::storage;
  return owner;
}

class ConstantSourceTest : public ::testing::Test {
 protected:
  ConstantReadResult read(const application::ConstantDefinition& definition,
                          std::optional<std::u16string> date = std::nullopt) {
    DbfConstantValueSource source(wide(dir_.path()));
    return source.read_constant(definition, date);
  }
  TempDir dir_;
};

TEST_F(ConstantSourceTest, ConstantsReadByTheirDeclaredType) {
  // 46 is "1A" in base 36, 1296 is "100"; 47 a date, 48 a catalog element, 49 a generic catalog
  // stored blank, 50 an enumeration value stored "0", 51 a periodic number.
  write_constants_table(
      dir_.path(),
      {{kNoObject, "  1A", kNoDate, "xyz", "     0   ", "  2"},
       {kNoObject, "  1A", kNoDate, "abcdefghijklmnopqrstuvw", "     0   ", "  1"},
       {kNoObject, " 100", kNoDate, "x"},
       {kNoObject, "  1B", kNoDate, "20240315"},
       {kNoObject, "  1C", kNoDate, "     3   "},
       {kNoObject, "  1D", kNoDate, std::string(13, ' ')},
       {kNoObject, "  1E", kNoDate, "0"},
       {kNoObject, "  1F", "20240101", "10"},
       {kNoObject, "  1F", "20240301", "30"},
       {kNoObject, "  1F", "20240201", "20"},
       {kNoObject, "  1F", "20240401", "40", "     0   ", "  0", true},
       {kNoObject, "  1G", "20240101", "dated"}},
      false);
  struct Case {
    const char* name;
    application::ConstantDefinition definition;
    std::optional<std::u16string> date;
    int32_t status;
    std::u16string text;
    std::optional<std::u16string> effective;
  };
  application::ConstantDefinition generic = constant(u"49", u"Справочник");
  application::ConstantDefinition document = reference_constant(u"46", u"document", u"50");
  const std::vector<Case> cases = {
      {"two parts joined in part order and padded to the length",
       constant(u"46", u"S", 28),
       {},
       text,
       u"abcdefghijklmnopqrstuvwxyz  ",
       {}},
      {"a string cut to its length", constant(u"46", u"S", 3), {}, text, u"abc", {}},
      {"metadata id 1296 reads ID 100", constant(u"1296", u"S", 1), {}, text, u"x", {}},
      {"a date completed with its time",
       constant(u"47", u"D"),
       {},
       text,
       u"2024-03-15 00:00:00",
       {}},
      {"a metadata id with a letter", constant(u"4x", u"S"), {}, unavailable, u"", {}},
      {"an empty metadata id", constant(u"", u"S"), {}, unavailable, u"", {}},
      {"no row at all", constant(u"99", u"S"), {}, no_value, u"", {}},
      {"a generic catalog of blanks", generic, {}, no_value, u"", u""},
      {"a document type", document, {}, unavailable, u"", {}},
      {"a periodic constant without a date",
       constant(u"51", u"N", 10, true),
       {},
       unavailable,
       u"",
       {}},
      {"a periodic constant before every row",
       constant(u"51", u"N", 10, true),
       u"2023-12-31",
       no_value,
       u"",
       {}},
      {"a periodic constant between rows", constant(u"51", u"N", 10, true), u"2024-02-15", text,
       u"20", u"2024-02-01"},
      {"a deleted later row is no setting", constant(u"51", u"N", 10, true), u"20240501", text,
       u"30", u"2024-03-01"},
      {"a plain constant whose only row is dated", constant(u"52", u"S"), {}, no_value, u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConstantReadResult result = read(c.definition, c.date);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.effective_date, c.effective);
  }

  const ConstantReadResult element = read(reference_constant(u"48", u"catalog", u"40"));
  ASSERT_EQ(element.status, value);
  EXPECT_EQ(element.value.kind, value::kind::catalog_reference);
  EXPECT_EQ(element.value.reference.metadata, u"40");
  EXPECT_EQ(element.value.reference.storage, u"dbf-id:202020202033202020");

  application::ConstantDefinition unit = reference_constant(u"50", u"enumeration", u"10");
  const ConstantReadResult empty_unit = read(unit);
  ASSERT_EQ(empty_unit.status, value);
  EXPECT_EQ(empty_unit.value.kind, value::kind::enumeration);
  EXPECT_TRUE(empty_unit.value.reference.empty);
  EXPECT_EQ(empty_unit.value.reference.logical, u"");
}

TEST_F(ConstantSourceTest, TypedReadsGiveTheDeclaredValueAndTheEmptyValueOfTheType) {
  write_constants_table(dir_.path(),
                        {{kNoObject, "  1A", kNoDate, "  12.50"},
                         {kNoObject, "  1B", kNoDate, "20240315"},
                         {kNoObject, "  1C", kNoDate, "abc"}},
                        false);
  DbfConstantValueSource source(wide(dir_.path()));
  const ConvertedConstantValue number = read_typed_constant(source, constant(u"46", u"N"), {});
  ASSERT_TRUE(number.ok) << module::utf16_to_utf8(number.code);
  EXPECT_EQ(number.value.kind, value::kind::number);
  EXPECT_EQ(number.value.number, u"12.5");
  const ConvertedConstantValue date = read_typed_constant(source, constant(u"47", u"D"), {});
  ASSERT_TRUE(date.ok);
  EXPECT_EQ(date.value.date, u"2024-03-15 00:00:00");
  const ConvertedConstantValue mismatch = read_typed_constant(source, constant(u"48", u"N"), {});
  EXPECT_FALSE(mismatch.ok);
  EXPECT_EQ(mismatch.code, u"constant-type-mismatch");
  const ConvertedConstantValue never_set = read_typed_constant(source, constant(u"60", u"N"), {});
  ASSERT_TRUE(never_set.ok);
  EXPECT_EQ(never_set.value.number, u"0");
  const ConvertedConstantValue no_element =
      read_typed_constant(source, reference_constant(u"61", u"catalog", u"40"), {});
  ASSERT_TRUE(no_element.ok);
  EXPECT_TRUE(no_element.value.reference.empty);
  EXPECT_EQ(no_element.value.reference.metadata, u"40");
}

TEST_F(ConstantSourceTest, APeriodicAttributeTakesTheLatestDocumentPositionOfItsDate) {
  // Element 7's price: a manual value on 01-01; two documents on 03-05, the second (TIME
  // greater) wins; a row of another element and a deleted row take no part.
  write_constants_table(
      dir_.path(),
      {{kElement, "  1A", "20240101", "     10.00"},
       {kElement, "  1A", "20240305", "     11.00", "    12   ", "  0", false, "AAAAA1"},
       {kElement, "  1A", "20240305", "     12.00", "    13   ", "  0", false, "AAAAA2"},
       {kElement, "  1A", "20240305", "     99.00", "    14   ", "  0", true, "ZZZZZZ"},
       {"     8   ", "  1A", "20240305", "     55.00"},
       {kElement, "  1B", "20240101", "first  ", "     0   ", "  0"},
       {kElement, "  1B", "20240101", "second ", "     0   ", "  1"}},
      false);
  DbfConstantValueSource source(wide(dir_.path()));
  const application::MetadataParameter price = periodic_attribute(u"46", u"N");
  ConstantReadResult result =
      source.read_periodic_attribute(price, element_owner(), u"2024-03-05", std::nullopt);
  EXPECT_EQ(result.status, text);
  EXPECT_EQ(result.text, u"12.00");
  EXPECT_EQ(result.effective_date, u"2024-03-05");

  value::Reference latest_document;
  latest_document.object_kind = u"document";
  latest_document.metadata = u"50";
  latest_document.type_scope = u"50";
  latest_document.storage = u"dbf-id:202020203133202020";  // "    13   "
  latest_document.identity_mode = value::identity_mode::storage;
  result = source.read_periodic_attribute(price, element_owner(), u"2024-03-05", latest_document);
  EXPECT_EQ(result.text, u"11.00");

  result = source.read_periodic_attribute(price, element_owner(), u"2024-02-01", std::nullopt);
  EXPECT_EQ(result.text, u"10.00");
  EXPECT_EQ(result.effective_date, u"2024-01-01");

  result = source.read_periodic_attribute(price, element_owner(), u"2023-12-31", std::nullopt);
  EXPECT_EQ(result.status, no_value);
  EXPECT_EQ(result.effective_date, u"2023-12-31");

  result = source.read_periodic_attribute(price, element_owner(u"7"), u"2024-03-05", std::nullopt);
  EXPECT_EQ(result.status, no_value);

  const application::MetadataParameter note = periodic_attribute(u"47", u"S");
  result = source.read_periodic_attribute(note, element_owner(), u"2024-01-01", std::nullopt);
  EXPECT_EQ(result.text, u"firstsecond");

  application::MetadataParameter plain = price;
  plain.periodic = false;
  EXPECT_EQ(
      source.read_periodic_attribute(plain, element_owner(), u"2024-03-05", std::nullopt).status,
      unavailable);
  EXPECT_EQ(source.read_periodic_attribute(price, element_owner(), u"", std::nullopt).status,
            unavailable);

  const ConvertedConstantValue typed =
      read_constant_value(source, price, element_owner(), u"2024-03-05", std::nullopt);
  ASSERT_TRUE(typed.ok);
  EXPECT_EQ(typed.value.number, u"12");
}

TEST_F(ConstantSourceTest, AnUnresolvedAccountOwnerHasNoValue) {
  write_constants_table(dir_.path(), {{kElement, "  1A", "20240101", "1"}}, false);
  DbfConstantValueSource source(wide(dir_.path()));
  value::Reference account;
  account.object_kind = u"account";
  account.metadata = u"90";
  account.storage = u"A     7   ";
  account.identity_mode = value::identity_mode::storage;
  const ConstantReadResult result = source.read_periodic_attribute(
      periodic_attribute(u"46", u"N"), account, u"2024-01-02", std::nullopt);
  EXPECT_EQ(result.status, no_value);
  EXPECT_EQ(result.effective_date, u"2024-01-02");
}

TEST_F(ConstantSourceTest, BrokenTablesMakeEveryReadUnavailable) {
  DbfConstantValueSource missing(wide(dir_.path()));
  EXPECT_EQ(missing.read_constant(constant(u"46", u"S"), {}).status, unavailable);
  EXPECT_EQ(missing
                .read_periodic_attribute(periodic_attribute(u"46", u"N"), element_owner(),
                                         u"2024-01-01", std::nullopt)
                .status,
            unavailable);
  const application::ApplicationModel model;
  const metadata::MetadataUniverse names(&model);
  HistoryRequest request;
  request.name = u"К46";
  EXPECT_EQ(missing.read_history(names, request).code, "periodic-history-source-unavailable");
  const ConvertedConstantValue typed = read_constant_value(
      missing, periodic_attribute(u"46", u"N"), element_owner(), u"2024-01-01", std::nullopt);
  EXPECT_FALSE(typed.ok);
  EXPECT_EQ(typed.code, u"constant-source-failure");

  // Without PARTNO the image cannot be built.
  std::vector<test::DbfFieldSpec> columns = test::constants_table::confirmed_columns();
  columns.pop_back();
  write_constants_table(dir_.path(), {{kNoObject, "  1A", kNoDate, "x"}}, false, columns);
  EXPECT_EQ(read(constant(u"46", u"S")).status, unavailable);
  EXPECT_THROW(DbfConstantValueSource::Impl image(wide(dir_.path())), std::runtime_error);
  const auto construction_error = [&] {
    try {
      DbfConstantValueSource::Impl image(wide(dir_.path()));
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(construction_error(), "1SCONST schema is incomplete");

  // A record one byte wider than its fields.
  write_constants_table(dir_.path(), {{kNoObject, "  1A", kNoDate, "x"}}, false);
  std::string bytes = test::read_file(dir_.path() / "1SCONST.DBF");
  bytes[10] = static_cast<char>(bytes[10] + 1);
  test::write_file(dir_.path() / "1SCONST.DBF", bytes);
  EXPECT_EQ(construction_error(), "1SCONST record width is invalid");
  EXPECT_EQ(read(constant(u"46", u"S")).status, unavailable);
}

TEST_F(ConstantSourceTest, ATruncatedRecordIsNoPartOfTheImage) {
  write_constants_table(dir_.path(),
                        {{kNoObject, "  1A", kNoDate, "first"}, {kNoObject, "  1B", kNoDate, "x"}},
                        false);
  std::string bytes = test::read_file(dir_.path() / "1SCONST.DBF");
  bytes.resize(bytes.size() - 20);  // the end mark and most of the second record
  test::write_file(dir_.path() / "1SCONST.DBF", bytes);
  const DbfConstantValueSource::Impl image(wide(dir_.path()));
  EXPECT_EQ(image.row_count(), 1u);
  EXPECT_EQ(read(constant(u"46", u"S", 5)).text, u"first");
  EXPECT_EQ(read(constant(u"47", u"S")).status, no_value);
}

TEST_F(ConstantSourceTest, RefusedBudgetsGiveTheSameRowsThroughTheBackingFileAndScans) {
  std::vector<ConstantRow> rows;
  for (int i = 0; i < 300; ++i) {
    // One setting a year from 1800: every date its own setting.
    rows.push_back({kElement, "  1A", std::to_string(1800 + i) + "0101", std::to_string(i)});
    rows.push_back({kNoObject, "  1B", kNoDate, "plain", "     0   ", "  0", i != 299});
  }
  write_constants_table(dir_.path(), rows, false);
  const application::MetadataParameter price = periodic_attribute(u"46", u"N");

  const auto read_both = [&] {
    DbfConstantValueSource source(wide(dir_.path()));
    source.refresh_snapshot();
    return std::make_pair(
        source.read_periodic_attribute(price, element_owner(), u"2024-01-20", std::nullopt).text,
        source.read_constant(constant(u"47", u"S", 5), {}).text);
  };
  const auto in_memory = read_both();
  EXPECT_EQ(in_memory.first, u"224");
  EXPECT_EQ(in_memory.second, u"plain");

  // Both budgets full: the rows go to a private backing file, the owner indexes to scans and
  // nothing is cached; the answers stay the same.
  data::StorageMemoryReservation image_budget(false);
  data::StorageMemoryReservation small_budget(true);
  ASSERT_TRUE(image_budget.try_reserve(data::large_storage_budget_bytes -
                                       data::storage_budget_in_use(false)));
  ASSERT_TRUE(small_budget.try_reserve(data::small_storage_budget_bytes -
                                       data::storage_budget_in_use(true)));
  const DbfConstantValueSource::Impl image(wide(dir_.path()));
  EXPECT_FALSE(image.rows_in_memory());
  EXPECT_EQ(image.rows_for_key("1A", kElement).size(), 300u);
  EXPECT_EQ(read_both(), in_memory);
}

TEST_F(ConstantSourceTest, SourcesOfOneFolderShareImagesAndInvalidations) {
  write_constants_table(dir_.path(), {{kNoObject, "  1A", kNoDate, "old"}}, false);
  DbfConstantValueSource first(wide(dir_.path()));
  std::u16string other_spelling = wide(dir_.path());
#ifdef _WIN32
  for (char16_t& c : other_spelling) c = static_cast<char16_t>(std::towupper(c));
#endif
  other_spelling += u"/";
  DbfConstantValueSource second(other_spelling);
  EXPECT_EQ(first.snapshot_generation(), 1u);
  EXPECT_EQ(first.read_constant(constant(u"46", u"S", 5), {}).text, u"old  ");

  // Another process rewrites the table: the source that read keeps its image until it is told.
  write_constants_table(dir_.path(),
                        {{kNoObject, "  1A", kNoDate, "newer"}, {kNoObject, "  1B", kNoDate, "x"}},
                        false);
  EXPECT_EQ(first.read_constant(constant(u"46", u"S", 5), {}).text, u"old  ");
  // A new source sees the changed file (its size differs) without any invalidation.
  DbfConstantValueSource third(wide(dir_.path()));
  EXPECT_EQ(third.read_constant(constant(u"46", u"S", 5), {}).text, u"newer");

  invalidate_constant_snapshot(wide(dir_.path()));
  EXPECT_EQ(second.snapshot_generation(), 2u);
  EXPECT_EQ(first.read_constant(constant(u"46", u"S", 5), {}).text, u"newer");

  // Another write elsewhere, then a refresh through one source: every source sees it.
  write_constants_table(dir_.path(), {{kNoObject, "  1A", kNoDate, "third"}}, false);
  second.refresh_snapshot();
  EXPECT_EQ(first.snapshot_generation(), 3u);
  EXPECT_EQ(first.read_constant(constant(u"46", u"S", 5), {}).text, u"third");
}

}  // namespace constant_source_cases
}  // namespace
}  // namespace pelmora77::constant
