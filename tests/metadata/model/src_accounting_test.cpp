#include "metadata/model/src_accounting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "metadata/compound/cp1251_encoder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::application {
namespace {

namespace fs = std::filesystem;

// Property files are written with tabs for depth; the helper turns "\n" into the tree's CR LF.
std::string tree_text(std::u16string text) {
  std::u16string crlf;
  for (char16_t c : text) {
    if (c == u'\n') crlf += u'\r';
    crlf += c;
  }
  return text::encode_cp1251(crlf);
}

constexpr char16_t kStructure[] =
    u"Параметры бухгалтерии:\n{\n"
    u"\tПредопределённые реквизиты проводки:\n\t{\n\t\tСумма:1\n\t}\n"
    u"\tРеквизиты проводки:\n\t{\n\t\tСодержание:1\n\t}\n"
    u"\tВиды субконто:\n\t{\n"
    u"\t\tТовары:\n\t\t{\n\t\t\tДлина:9\n\t\t\tТочность:2\n\t\t\tОтбор:Да\n\t\t}\n"
    u"\t\tСклады:\n\t\t{\n\t\t\tСиноним:Места хранения\n\t\t}\n"
    u"\t}\n"
    u"\tДлина кода счета:5\n"
    u"}\n";

constexpr char16_t kChart[] = u"Основной:\n{\n\tСиноним:Основной план\n\tМаска счёта:##.#\n}\n";

constexpr char16_t kAccount41[] =
    u"41:\n{\n\tНаименование:Товары\n\tКоличественный:Да\n\tАналитика:\n\t{\n"
    u"\t\t1:\n\t\t{\n\t\t\tВид субконто:Бухгалтерия.ВидСубконто.Товары\n"
    u"\t\t\tУчёт по количеству:Да\n\t\t}\n"
    u"\t\t2:\n\t\t{\n\t\t\tВид субконто:Бухгалтерия.ВидСубконто.Склады\n\t\t}\n"
    u"\t}\n}\n";
constexpr char16_t kAccount411[] = u"41.1:\n{\n\tНаименование:Товары на складах\n}\n";
constexpr char16_t kAccount412[] =
    u"41.2:\n{\n\tАналитика:\n\t{\n"
    u"\t\t1:\n\t\t{\n\t\t\tВид субконто:Бухгалтерия.ВидСубконто.Склады\n"
    u"\t\t\tТолько обороты:Да\n\t\t}\n"
    u"\t}\n}\n";

// A source tree holding the given files under ПараметрыБухгалтерии (path relative to it, text).
struct AccountingTree {
  test::TempDir dir;
  fs::path root = dir / "Src";

  explicit AccountingTree(const std::map<std::u16string, std::u16string>& files) {
    fs::create_directories(root / u"Интерфейсы");
    fs::create_directories(root / u"Права");
    test::write_file(root / u"ОбъектыМетаданных.txt", "\r\n");
    for (const auto& [path, text] : files) {
      const fs::path file = root / u"ПараметрыБухгалтерии" / fs::path(path);
      fs::create_directories(file.parent_path());
      test::write_file(file, tree_text(text));
    }
  }

  source::SrcWorkspace open() {
    source::SrcWorkspace workspace;
    EXPECT_TRUE(source::check_src_root(workspace, test::wide(root)));
    return workspace;
  }
};

std::map<std::u16string, std::u16string> whole_tree() {
  return {{u"Структура.mdp", kStructure},
          {u"Счета/Основной.pln/Структура.mdp", kChart},
          {u"Счета/Основной.pln/41.acc", kAccount41},
          {u"Счета/Основной.pln/41.1.acc", kAccount411},
          {u"Счета/Основной.pln/41.2.acc", kAccount412}};
}

AccountingIdentity identity(std::u16string id, int32_t identity_class, std::u16string chart,
                            std::u16string code) {
  AccountingIdentity declared;
  declared.id = std::move(id);
  declared.identity_class = identity_class;
  declared.chart = std::move(chart);
  declared.code = std::move(code);
  declared.identity = u"Бухгалтерия." + declared.code;
  declared.source = u"src/ОбъектыМетаданных.txt";
  return declared;
}

// One chart with accounts 41, 41.1 and 41.2 and two subconto kinds, declared by the object list.
ApplicationModel declared_model() {
  ApplicationModel model;
  model.accounting.from_source_tree = true;
  model.accounting.identities = {
      identity(u"1000", 0, u"", u"Основной"),     identity(u"1001", 1, u"Основной", u"41"),
      identity(u"1002", 1, u"Основной", u"41.1"), identity(u"1003", 1, u"Основной", u"41.2"),
      identity(u"2001", 3, u"", u"Товары"),       identity(u"2002", 3, u"", u"Склады")};
  return model;
}

// The attribute and presentation readers of the other tree files, reduced to naming the node.
struct ReaderStubs {
  std::vector<std::u16string> journal_keys;
  SrcAccountingReaders readers;

  ReaderStubs() {
    readers.designation = {u"C:/Base/Src", u"r1"};
    readers.read_attribute_node = [](const SrcPropertyNode& node, const std::u16string&,
                                     const ApplicationModel&, MetadataParameter& attribute,
                                     int32_t) {
      attribute.name = node.key;
      return true;
    };
    readers.read_presentation_fields = [](const SrcPropertyNode&, const std::u16string&,
                                          const ApplicationModel&,
                                          std::vector<AccountingFieldBinding>&) { return true; };
    readers.add_journal_objects =
        [this](ApplicationModel&, const std::vector<FormEntry>&, const std::u16string& authority,
               const std::u16string& key) { journal_keys.push_back(authority + u" " + key); };
  }
};

std::vector<std::u16string> diagnostic_codes(const ApplicationModel& model) {
  std::vector<std::u16string> codes;
  for (const ModelDiagnostic& diagnostic : model.diagnostics) codes.push_back(diagnostic.code);
  return codes;
}

TEST(SrcAccounting, ReadsChartsAccountsAndInheritedAnalytics) {
  AccountingTree tree(whole_tree());
  source::SrcWorkspace workspace = tree.open();
  ApplicationModel model = declared_model();
  ReaderStubs stubs;
  std::u16string error;
  ASSERT_TRUE(read_src_accounting(workspace, &model, stubs.readers, &error))
      << std::string(error.begin(), error.end());
  EXPECT_TRUE(model.accounting_present);
  EXPECT_TRUE(model.diagnostics.empty());
  EXPECT_EQ(stubs.journal_keys, std::vector<std::u16string>{u"Src C:/Base/Src@r1"});
  EXPECT_EQ(model.accounting.posting_attributes.size(), 2u);
  ASSERT_EQ(model.accounting.subconto_kinds.size(), 2u);
  EXPECT_EQ(model.accounting.subconto_kinds[0].id, u"2001");
  EXPECT_EQ(model.accounting.subconto_kinds[0].precision, 2);
  EXPECT_TRUE(model.accounting.subconto_kinds[0].selection);
  EXPECT_EQ(model.accounting.subconto_kinds[1].synonym, u"Места хранения");

  ASSERT_EQ(model.accounting.charts.size(), 1u);
  const ChartOfAccountsDefinition& chart = model.accounting.charts[0];
  EXPECT_EQ(chart.id, u"1000");
  EXPECT_EQ(chart.synonym, u"Основной план");
  EXPECT_EQ(chart.account_mask, u"##.#");
  ASSERT_EQ(chart.accounts.size(), 3u);
  struct Slot {
    std::u16string kind_id;
    bool by_quantity;
    bool turnovers_only;
  };
  const auto slots_of = [](const AccountDefinition& account) {
    std::vector<std::u16string> texts;
    for (const AccountSubcontoSlot& slot : account.subconto_slots) {
      texts.push_back(slot.subconto_kind_id + (slot.by_quantity ? u" qty" : u"") +
                      (slot.turnovers_only ? u" turnovers" : u""));
    }
    return texts;
  };
  EXPECT_EQ(chart.accounts[0].parent, u"");
  EXPECT_TRUE(chart.accounts[0].quantity);
  EXPECT_EQ(chart.accounts[1].parent, u"1001");
  EXPECT_EQ(chart.accounts[2].parent, u"1001");
  // 41.1 declares nothing and takes 41's analytics; 41.2 overrides the slot of Склады only.
  EXPECT_EQ(slots_of(chart.accounts[0]), (std::vector<std::u16string>{u"2001 qty", u"2002"}));
  EXPECT_EQ(slots_of(chart.accounts[1]), (std::vector<std::u16string>{u"2001 qty", u"2002"}));
  EXPECT_EQ(slots_of(chart.accounts[2]),
            (std::vector<std::u16string>{u"2001 qty", u"2002 turnovers"}));

  // The standard parameters are declared beside the one the file gives.
  const auto named = [&model](const std::u16string& name) {
    size_t count = 0;
    for (const AccountingParameter& parameter : model.accounting.parameters) {
      count += parameter.name == name ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(named(u"Длина кода счета"), 1u);
  EXPECT_EQ(named(u"Количичественный учет только по аналитике"), 1u);
}

TEST(SrcAccounting, MissingOptionalInputsAreDiagnostics) {
  {
    AccountingTree tree(std::map<std::u16string, std::u16string>{});
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model;
    model.accounting.from_source_tree = true;
    ReaderStubs stubs;
    EXPECT_TRUE(read_src_accounting(workspace, &model, stubs.readers, nullptr));
    EXPECT_TRUE(model.accounting_present);
    EXPECT_TRUE(model.diagnostics.empty());
  }
  {
    AccountingTree tree(std::map<std::u16string, std::u16string>{});
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model = declared_model();
    ReaderStubs stubs;
    EXPECT_TRUE(read_src_accounting(workspace, &model, stubs.readers, nullptr));
    EXPECT_EQ(diagnostic_codes(model),
              std::vector<std::u16string>{u"src-accounting-metadata-unavailable"});
    EXPECT_TRUE(model.accounting.charts.empty());
  }
  {
    AccountingTree tree(std::map<std::u16string, std::u16string>{
        {u"Структура.mdp",
         u"Параметры бухгалтерии:\n{\n\tВиды субконто:\n\t{\n\t}\n"
         u"\tДлина кода счета:5\n}\n"}});
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model = declared_model();
    ReaderStubs stubs;
    EXPECT_TRUE(read_src_accounting(workspace, &model, stubs.readers, nullptr));
    EXPECT_EQ(diagnostic_codes(model),
              std::vector<std::u16string>{u"src-accounting-class-partial"});
    ASSERT_EQ(model.accounting.parameters.size(), 1u);
    EXPECT_EQ(model.accounting.parameters[0].name, u"Длина кода счета");
    EXPECT_TRUE(model.accounting.subconto_kinds.empty());
  }
  {
    // Account attributes declared without their file.
    AccountingTree tree(whole_tree());
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model = declared_model();
    model.accounting.identities.push_back(identity(u"3001", 2, u"", u"Валюта"));
    ReaderStubs stubs;
    EXPECT_TRUE(read_src_accounting(workspace, &model, stubs.readers, nullptr));
    EXPECT_EQ(diagnostic_codes(model),
              std::vector<std::u16string>{u"src-account-field-class-partial"});
    ASSERT_EQ(model.accounting.account_attributes.size(), 1u);
    EXPECT_EQ(model.accounting.account_attributes[0].name, u"Валюта");
    EXPECT_FALSE(model.accounting_present);
  }
}

// Each damaged tree fails with the phase it was in.
TEST(SrcAccounting, FailuresNameTheirPhase) {
  struct Case {
    const char* name;
    std::map<std::u16string, std::u16string> changed;  // replaced or added; empty text removes
    std::u16string error;
    std::u16string undeclared = u"";  // an account code the object list does not declare
  };
  const std::u16string kind_goods = u"\t\tТовары:\n\t\t{\n";
  const auto structure_with = [&kind_goods](const std::u16string& goods_body) {
    std::u16string text = kStructure;
    const size_t at = text.find(kind_goods);
    const size_t end = text.find(u"\t\t}\n", at);
    return text.substr(0, at + kind_goods.size()) + goods_body + text.substr(end);
  };
  const std::vector<Case> cases = {
      {"precision above length",
       {{u"Структура.mdp", structure_with(u"\t\t\tДлина:2\n\t\t\tТочность:3\n")}},
       u"Src accounting: вид субконто: Товары"},
      {"selection not yes or no",
       {{u"Структура.mdp", structure_with(u"\t\t\tОтбор:Возможно\n")}},
       u"Src accounting: вид субконто: Товары"},
      {"unknown subconto property",
       {{u"Структура.mdp", structure_with(u"\t\t\tЦвет:Синий\n")}},
       u"Src accounting: вид субконто: Товары"},
      {"aggregate names nothing",
       {{u"Структура.mdp", structure_with(u"\t\t\tАгрегатный тип:Справочник.Нет\n")}},
       u"Src accounting: вид субконто: Товары; не разрешён агрегат Справочник.Нет; объектов=0"},
      {"declared account without its file",
       {{u"Счета/Основной.pln/41.acc", u""}},
       u"Src accounting: счёт: Основной.41"},
      {"accounts without their parent",
       {{u"Счета/Основной.pln/41.acc", u""}},
       u"Src accounting: счёт: Основной.41.2",
       u"41"},
      {"extra account file",
       {{u"Счета/Основной.pln/99.acc", u"99:\n{\n}\n"}},
       u"Src accounting: счёт: Основной.41.2"},
      {"wrong root of an account",
       {{u"Счета/Основной.pln/41.1.acc", u"41.3:\n{\n}\n"}},
       u"Src accounting: счёт: Основной.41.1"},
      {"unknown subconto kind in analytics",
       {{u"Счета/Основной.pln/41.2.acc",
         u"41.2:\n{\n\tАналитика:\n\t{\n\t\t1:\n\t\t{\n"
         u"\t\t\tВид субконто:Бухгалтерия.ВидСубконто.Цвета\n\t\t}\n\t}\n}\n"}},
       u"Src accounting: счёт: Основной.41.2"},
      {"chart without structure",
       {{u"Счета/Основной.pln/Структура.mdp", u""}},
       u"Src accounting: план счетов: Основной"},
  };
  for (const Case& test_case : cases) {
    std::map<std::u16string, std::u16string> files = whole_tree();
    for (const auto& [path, text] : test_case.changed) {
      if (text.empty()) {
        files.erase(path);
      } else {
        files[path] = text;
      }
    }
    AccountingTree tree(files);
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model = declared_model();
    std::erase_if(model.accounting.identities, [&test_case](const AccountingIdentity& declared) {
      return declared.identity_class == 1 && declared.code == test_case.undeclared;
    });
    ReaderStubs stubs;
    std::u16string error;
    EXPECT_FALSE(read_src_accounting(workspace, &model, stubs.readers, &error)) << test_case.name;
    EXPECT_EQ(error, test_case.error) << test_case.name;
  }
  ReaderStubs stubs;
  source::SrcWorkspace closed;
  std::u16string error;
  EXPECT_FALSE(read_src_accounting(closed, nullptr, stubs.readers, &error));
  EXPECT_EQ(error, u"Src accounting: инициализация бухгалтерской модели");
}

TEST(SrcAccounting, YesNoPropertyKeepsTheFlagWhenAbsentOrRepeated) {
  SrcPropertyNode node;
  node.children = {{u"Валютный", u"Да", 1, {}},
                   {u"Валютный", u"Нет", 2, {}},
                   {u"Забалансовый", u"Да", 3, {}},
                   {u"Это группа", u"да", 4, {}}};
  bool flag = false;
  EXPECT_TRUE(read_yes_no_property(node, u"Валютный", flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(read_yes_no_property(node, u"Количественный", flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(read_yes_no_property(node, u"Забалансовый", flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(read_yes_no_property(node, u"Это группа", flag));
}

TEST(SrcAccounting, InheritanceRefusesCyclesAndMissingParents) {
  ChartOfAccountsDefinition chart;
  chart.accounts.resize(2);
  chart.accounts[0].id = u"1";
  chart.accounts[0].parent = u"2";
  chart.accounts[1].id = u"2";
  chart.accounts[1].parent = u"1";
  EXPECT_FALSE(inherit_account_analytics(chart));
  chart.accounts[1].parent = u"9";
  EXPECT_FALSE(inherit_account_analytics(chart));
  chart.accounts[1].parent.clear();
  EXPECT_TRUE(inherit_account_analytics(chart));
}

}  // namespace
}  // namespace pelmora77::application
