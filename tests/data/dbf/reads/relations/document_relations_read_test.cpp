#include "data/dbf/reads/relations/document_relations_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "platform/environment.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/storage_generation.h"
#include "storage/images/storage_memory_reservation.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
using test::DbfRowSpec;
using test::DbfSpec;

// Kinds of the fixture: 100 "Счет" (header reference to one "Заказ", lines reference of open
// kind), 200 "Заказ" (the document asked about; strings only), 300 "Акт" (a composite attribute:
// not answerable from the tables). Common attribute 91 is a document reference of open kind kept
// in 1SJOURN.
constexpr const char* kOrderKind = "  5K";  // 200 in base 36
const std::string kOrder = "    A1   ";     // the document
const std::string kOtherOrder = "    A2   ";

application::MetadataParameter relations_attribute(const char16_t* id, const char16_t* type,
                                                   const char16_t* aggregate = u"",
                                                   bool table_part = false) {
  application::MetadataParameter attribute;
  attribute.id = id;
  attribute.name = std::u16string(u"Реквизит") + id;
  attribute.type_code = type;
  attribute.aggregate_type = aggregate;
  attribute.table_part = table_part;
  return attribute;
}

application::MetadataObject relations_document(const char16_t* id, const char16_t* name) {
  application::MetadataObject object;
  object.id = id;
  object.kind = u"document";
  object.name = name;
  return object;
}

std::shared_ptr<application::ApplicationModel> relations_model() {
  auto model = std::make_shared<application::ApplicationModel>();
  application::MetadataObject bill = relations_document(u"100", u"Счет");
  bill.attributes = {relations_attribute(u"101", u"O", u"Документ.Заказ"),
                     relations_attribute(u"102", u"N"),
                     relations_attribute(u"103", u"O", u"", true)};
  application::MetadataObject order = relations_document(u"200", u"Заказ");
  order.attributes = {relations_attribute(u"201", u"S")};
  application::MetadataObject act = relations_document(u"300", u"Акт");
  act.attributes = {relations_attribute(u"301", u"U")};
  model->objects = {bill, order, act};
  model->common_attributes = {relations_attribute(u"91", u"O")};
  return model;
}

BindingEntry relations_binding(int32_t kind_code, const char16_t* owner, const char16_t* id) {
  BindingEntry entry;
  entry.object_kind_code = kind_code;
  entry.owner_code = kind_code;
  entry.identity = owner;
  entry.field = field::LogicalFieldRef::attribute_field(id);
  entry.storage_kind = storage_kind::attribute_column;
  entry.column = std::u16string(u"SP") + id;
  entry.confirmed = true;
  return entry;
}

std::shared_ptr<BindingRegistry> relations_bindings() {
  auto registry = std::make_shared<BindingRegistry>();
  registry->add(relations_binding(1, u"100", u"101"));
  registry->add(relations_binding(1, u"100", u"102"));
  registry->add(relations_binding(2, u"100", u"103"));
  registry->add(relations_binding(1, u"200", u"201"));
  registry->add(relations_binding(1, u"300", u"301"));
  return registry;
}

DbfRowSpec journal_row(const std::string& id, const char* kind, const char* closed,
                       const char* mark, const std::string& basis = "") {
  return DbfRowSpec{false, {id, kind, closed, mark, basis}};
}

// The tables of the fixture; tests change rows before writing.
struct RelationsTables {
  DbfSpec journal{
      {{"IDDOC", 'C', 9},
       {"IDDOCDEF", 'C', 4},
       {"CLOSED", 'N', 1},
       {"ISMARK", 'C', 1},
       {"SP91", 'C', 13}},
      {journal_row("    B1   ", "  2S", "1", " "), journal_row("    B2   ", "  2S", "0", "*"),
       journal_row("    B3   ", "  2S", "0", " ", std::string(kOrderKind) + kOrder),
       journal_row("    B4   ", "  2S", "3", " "), journal_row("    C1   ", "  8C", "1", " "),
       journal_row(kOrder, "  5K", "1", " ")}};
  DbfSpec bill_header{{{"IDDOC", 'C', 9}, {"SP101", 'C', 9}, {"SP102", 'N', 10}},
                      {{false, {"    B1   ", kOrder, "1"}},
                       {false, {"    B2   ", kOtherOrder, "2"}},
                       {false, {"    B3   ", "", "3"}},
                       {false, {"    B4   ", kOtherOrder, "4"}}}};
  DbfSpec bill_lines{{{"IDDOC", 'C', 9}, {"LINENO", 'N', 4}, {"SP103", 'C', 13}},
                     {{false, {"    B2   ", "1", ""}},
                      {false, {"    B2   ", "2", std::string(kOrderKind) + kOrder}},
                      {false, {"    B4   ", "1", std::string("  2S") + kOrder}}}};
  DbfSpec order_header{{{"IDDOC", 'C', 9}, {"SP201", 'C', 20}}, {{false, {kOrder, "текст"}}}};
  DbfSpec act_header{{{"IDDOC", 'C', 9}, {"SP301", 'C', 23}}, {{false, {"    C1   ", ""}}}};
};

value::Reference relations_reference(const char16_t* kind, const std::string& id) {
  return *make_context_reference(value::kind::document_reference, u"document", kind,
                                 make_dbf_identity(id), kind, {});
}

class RelationsStageRecorder : public profiling::OperationProgressObserver {
 public:
  void begin_operation(const char* name) override {
    stages.push_back(name);
    if (on_stage) on_stage(stages.back());
  }
  void heartbeat() override {}
  std::vector<std::string> stages;
  std::function<void(const std::string&)> on_stage;

  std::string shape() const {
    for (const std::string& stage : stages) {
      if (stage.rfind("document_relations_read_shape;", 0) == 0) return stage;
    }
    return {};
  }
};

class RelationsRead : public ::testing::Test {
 protected:
  RelationsRead() { profiling::thread_runtime_state().progress_observer = &recorder_; }
  ~RelationsRead() override { profiling::thread_runtime_state().progress_observer = nullptr; }

  void open(const RelationsTables& tables = RelationsTables()) {
    test::write_dbf(dir_ / "1SJOURN.DBF", tables.journal);
    test::write_dbf(dir_ / "DH100.DBF", tables.bill_header);
    test::write_dbf(dir_ / "DT100.DBF", tables.bill_lines);
    test::write_dbf(dir_ / "DH200.DBF", tables.order_header);
    test::write_dbf(dir_ / "DH300.DBF", tables.act_header);
    ProviderSetup setup;
    setup.base_directory = test::wide(dir_.path());
    setup.dictionary_map.journal_table = test::wide(dir_ / "1SJOURN.DBF");
    setup.dictionary_map.document_tables = {{u"100", test::wide(dir_ / "DH100.DBF")},
                                            {u"200", test::wide(dir_ / "DH200.DBF")},
                                            {u"300", test::wide(dir_ / "DH300.DBF")}};
    setup.dictionary_map.document_line_tables = {{u"100", test::wide(dir_ / "DT100.DBF")}};
    setup.model = relations_model();
    setup.bindings = relations_bindings();
    provider_ = std::make_shared<DbfApplicationDataProvider>(std::move(setup));
    // The storage state is the test's to move: the lock file the first read creates in the
    // base folder is no change of the tables.
    provider_->storage_generation()->fingerprint_source = [this] { return fingerprint_; };
    provider_->storage_generation()->change_probe = [](StorageChangePoll&) {};
  }

  DocumentRelationMatches read(const std::vector<value::Reference>& candidates,
                               const value::Reference& document = relations_reference(u"200",
                                                                                      kOrder)) {
    recorder_.stages.clear();
    return provider_->match_document_relations(document, candidates,
                                               provider_->acquire_read_view());
  }

  static std::vector<value::Reference> bills() {
    return {relations_reference(u"100", "    B1   "), relations_reference(u"100", "    B2   "),
            relations_reference(u"100", "    B3   "), relations_reference(u"100", "    B4   ")};
  }

  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
  std::u16string fingerprint_ = u"F1";
  RelationsStageRecorder recorder_;
};

std::string flags(const DocumentRelationMatch& match) {
  return std::string(match.resolved ? "R" : "-") + (match.related ? "L" : "-") +
         (match.posted ? "P" : "-") + (match.marked ? "M" : "-");
}

std::vector<std::string> all_flags(const DocumentRelationMatches& result) {
  std::vector<std::string> out;
  for (const DocumentRelationMatch& match : result.matches) out.push_back(flags(match));
  return out;
}

TEST_F(RelationsRead, FindsReferencesInHeaderLinesAndJournalWithTheJournalState) {
  open();
  std::vector<value::Reference> candidates = bills();
  candidates.push_back(relations_reference(u"300", "    C1   "));
  const DocumentRelationMatches result = read(candidates);
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.code, u"ok");
  // B1 by its header, B2 by a line, B3 by the journal's common attribute; B4's line names a
  // "Счет" with the same identity, which is not the document. The "Акт" is left unresolved.
  EXPECT_EQ(all_flags(result), (std::vector<std::string>{"RLP-", "RL-M", "RL--", "R-P-", "----"}));
  const std::string shape = recorder_.shape();
  EXPECT_EQ(shape.rfind("document_relations_read_shape;cached_sources=0;loaded_sources=2;", 0), 0u)
      << shape;
  EXPECT_NE(shape.find(";owned_payload_records=0;cdx_reader_opens="), std::string::npos);
  EXPECT_NE(shape.find(";cdx_node_misses="), std::string::npos);
  EXPECT_EQ(recorder_.stages.front(), "document_relations_plan");
}

TEST_F(RelationsRead, ASecondReadIsServedFromTheLoadedImagesAndTheLayoutMemo) {
  open();
  read(bills());
  const DocumentRelationMatches again = read(bills());
  EXPECT_EQ(all_flags(again), (std::vector<std::string>{"RLP-", "RL-M", "RL--", "R-P-"}));
  const std::string shape = recorder_.shape();
  EXPECT_NE(shape.find("cached_sources=2;loaded_sources=0;"), std::string::npos) << shape;
  EXPECT_NE(shape.find(";plan_layout_hits=2;plan_layout_misses=0;"), std::string::npos) << shape;
}

TEST_F(RelationsRead, SourcesTheBudgetRefusesAreStreamedThroughTheIdentityIndex) {
  open();
  // Whatever the rest of the process holds, the large budget has no room left for a table.
  StorageMemoryReservation everything(false);
  ASSERT_TRUE(everything.try_reserve(large_storage_budget_bytes - storage_budget_in_use(false)));
  const DocumentRelationMatches result = read(bills());
  EXPECT_EQ(all_flags(result), (std::vector<std::string>{"RLP-", "RL-M", "RL--", "R-P-"}));
  const std::string shape = recorder_.shape();
  EXPECT_NE(shape.find("cached_sources=0;loaded_sources=0;streaming_sources=3;"), std::string::npos)
      << shape;
  EXPECT_NE(shape.find(";certificate_misses=2;"), std::string::npos) << shape;
}

TEST_F(RelationsRead, TheCertificateOnlySavesWork) {
  // A bill kind whose tables cannot hold the document at all: certified negative once loaded.
  RelationsTables tables;
  tables.bill_header.rows = {{false, {"    B1   ", kOtherOrder, "1"}}};
  tables.bill_lines.rows = {{false, {"    B1   ", "1", ""}}};
  tables.journal.rows = {journal_row("    B1   ", "  2S", "1", " ")};
  open(tables);
  const std::vector<value::Reference> one = {relations_reference(u"100", "    B1   ")};
  const DocumentRelationMatches certified = read(one);
  EXPECT_EQ(all_flags(certified), (std::vector<std::string>{"R-P-"}));
  EXPECT_NE(recorder_.shape().find(";certified_negative_sources=2;certified_negative_rows=2;"),
            std::string::npos)
      << recorder_.shape();

  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_RELATION_SOURCE_CERTIFICATE", u"0"));
  const DocumentRelationMatches plain = read(one);
  platform::set_environment_variable(u"PELMORA77_RELATION_SOURCE_CERTIFICATE", std::nullopt);
  EXPECT_EQ(all_flags(plain), all_flags(certified));
  EXPECT_NE(recorder_.shape().find(
                ";certified_negative_sources=0;certified_negative_rows=0;certificate_bytes_"
                "searched=0;certificate_presence_fallbacks=0;certificate_misses=0;"),
            std::string::npos)
      << recorder_.shape();
}

TEST_F(RelationsRead, WithoutANineByteIdentityEveryRowIsDecoded) {
  open();
  value::Reference document = relations_reference(u"200", kOrder);
  // The same bytes written with lower-case digits still name the document.
  std::u16string lower = document.storage;
  for (char16_t& c : lower) c = (c >= u'A' && c <= u'F') ? c + 32 : c;
  document.storage = lower;
  EXPECT_EQ(all_flags(read(bills(), document)),
            (std::vector<std::string>{"RLP-", "RL-M", "RL--", "R-P-"}));
  // An identity of another length: no certificate, no prefilter, nothing related.
  const DocumentRelationMatches other = read(bills(), relations_reference(u"200", "A1"));
  EXPECT_EQ(all_flags(other), (std::vector<std::string>{"R-P-", "R--M", "R---", "R-P-"}));
  EXPECT_NE(recorder_.shape().find(";certificate_bytes_searched=0;"), std::string::npos);
}

TEST_F(RelationsRead, OnlyUnanswerableKindsLeaveTheResultUnsupported) {
  open();
  const DocumentRelationMatches result = read({relations_reference(u"300", "    C1   ")});
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.code, u"unsupported");
  EXPECT_EQ(all_flags(result), (std::vector<std::string>{"----"}));
}

TEST_F(RelationsRead, AnEmptyCandidateListNeedsNoTable) {
  ProviderSetup setup;
  setup.base_directory = test::wide(dir_.path());
  DbfApplicationDataProvider provider(std::move(setup));
  const DocumentRelationMatches result = provider.match_document_relations(
      relations_reference(u"200", kOrder), {}, provider.acquire_read_view());
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.code, u"ok");
  EXPECT_TRUE(result.matches.empty());
}

TEST_F(RelationsRead, FailuresAreWholeResults) {
  struct Case {
    const char* name;
    std::function<void(RelationsTables&)> change_tables;
    std::vector<value::Reference> candidates;
    std::optional<value::Reference> document;
    const char16_t* code;
    const char16_t* message;
  };
  value::Reference empty_document = relations_reference(u"200", kOrder);
  empty_document.storage.clear();
  empty_document.empty = true;
  empty_document.identity_mode = value::identity_mode::none;
  value::Reference bad_candidate = relations_reference(u"100", "    B1   ");
  bad_candidate.storage = u"dbf-id:4";
  const Case cases[] = {
      {"empty document", nullptr, bills(), empty_document, u"document-reference-invalid", u""},
      {"one bad candidate",
       nullptr,
       {bills()[0], bad_candidate},
       std::nullopt,
       u"document-reference-invalid",
       u""},
      {"candidate missing from the journal",
       nullptr,
       {bills()[0], relations_reference(u"100", "    B9   ")},
       std::nullopt,
       u"provider-unavailable",
       u""},
      {"line number zero", [](RelationsTables& t) { t.bill_lines.rows[0].values[1] = "0"; },
       bills(), std::nullopt, u"provider-error", u"invalid document line number"},
      {"line number negative", [](RelationsTables& t) { t.bill_lines.rows[0].values[1] = "-1"; },
       bills(), std::nullopt, u"provider-error", u"invalid document line number"},
      {"header row missing", [](RelationsTables& t) { t.bill_header.rows.pop_back(); }, bills(),
       std::nullopt, u"provider-error", u"document header is unavailable"},
      {"journal without ISMARK", [](RelationsTables& t) { t.journal.fields[3].name = "MARK"; },
       bills(), std::nullopt, u"logical-field-unresolved", u""},
      {"lines without LINENO", [](RelationsTables& t) { t.bill_lines.fields[1].name = "LINE"; },
       bills(), std::nullopt, u"logical-field-unresolved", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelationsTables tables;
    if (c.change_tables) c.change_tables(tables);
    open(tables);
    const DocumentRelationMatches result =
        read(c.candidates, c.document.value_or(relations_reference(u"200", kOrder)));
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.matches.empty());
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, c.message);
  }
}

TEST_F(RelationsRead, AJournalRowOfAnotherKindThanItsCandidateIsAnIdentityFailure) {
  RelationsTables tables;
  tables.journal.rows[0].values[1] = "  8C";
  open(tables);
  const DocumentRelationMatches result = read(bills());
  EXPECT_EQ(result.code, u"invalid-reference-identity");
  EXPECT_EQ(result.message, u"invalid document reference type");
}

TEST_F(RelationsRead, ARepeatedJournalIdentityIsIgnored) {
  RelationsTables tables;
  tables.journal.rows.push_back(journal_row("    B1   ", "  2S", "0", "*"));
  open(tables);
  EXPECT_EQ(flags(read(bills()).matches[0]), "RLP-");
}

TEST_F(RelationsRead, ReadViewsThatMoveFailTheRead) {
  open();
  auto stale = provider_->acquire_read_view();
  provider_->count_committed_write();
  EXPECT_EQ(
      provider_->match_document_relations(relations_reference(u"200", kOrder), bills(), stale).code,
      u"provider-read-view-stale-or-unavailable");
  // Another process commits while the rows are read.
  recorder_.on_stage = [this](const std::string& stage) {
    if (stage != "document_relations_payload") return;
    fingerprint_ = u"F2";
    provider_->storage_generation()->dirty = true;
  };
  EXPECT_EQ(read(bills()).code, u"provider-read-view-generation-changed");
}

TEST_F(RelationsRead, VeryManyPlannedSourcesBypassTheLayoutMemo) {
  open();
  const database::Table header = database::read_table(dir_ / "DH100.DBF", false);
  RelationReadCounters counters;
  provider_->relation_source_fields(header, 1, u"100", 300, counters);
  provider_->relation_source_fields(header, 1, u"100", 300, counters);
  EXPECT_EQ(counters.plan_layout_hits, 0u);
  EXPECT_EQ(counters.plan_layout_misses, 2u);
  const auto fields = provider_->relation_source_fields(header, 1, u"100", 2, counters);
  provider_->relation_source_fields(header, 1, u"100", 2, counters);
  EXPECT_EQ(counters.plan_layout_hits, 1u);
  EXPECT_EQ(fields.size(), 3u);  // IDDOC, SP101, SP102
}

}  // namespace
}  // namespace pelmora77::data
