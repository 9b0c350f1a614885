// The decoder against images crafted from records by the IR writer and then bent: every version
// gate, limit and rule group refuses its image with its own code, and the images a version may
// carry decode whole.
#include "language/ir/ir_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "language/ir/ir_format.h"
#include "language/ir/ir_writer.h"
#include "tests/language/ir/ir_test_support.h"

namespace pelmora77::module_ir {
namespace {

const std::string kSource = "Процедура П(А)\n  Б = -А;\nКонецПроцедуры\n";

SourceSpan span(uint64_t start, uint64_t end) {
  SourceSpan s;
  s.start = start;
  s.end = end;
  s.line = 1;
  s.column = 1;
  s.end_line = 3;
  s.end_column = 1;
  return s;
}

ExpressionNode make_node(uint8_t kind, std::string text, std::vector<uint32_t> children) {
  ExpressionNode node;
  node.kind = kind;
  node.text = std::move(text);
  node.children = std::move(children);
  return node;
}

// One lowered procedure «П(А)» assigning «Б = -А»: two nodes, one statement.
Module sample() {
  Module m;
  m.source_digest = test::digest_of(kSource);
  m.source_length = kSource.size();
  m.producer_identity = std::string(kProducerIdentity);
  m.producer_detail = "test";
  m.module_variables = {"Итог"};
  Procedure p;
  p.name = "П";
  p.declaration_span = span(0, kSource.size());
  p.parameters.push_back({"А", false, false, false, {}});
  p.locals = {"Б"};
  p.lowered = true;
  p.nodes.push_back(make_node(ir_node::identifier, "А", {}));
  p.nodes.push_back(make_node(ir_node::negate, "", {0}));
  Statement s;
  s.kind = ir_statement::assign;
  s.text = "Б";
  s.has_expression = true;
  s.expression = 1;
  p.statements.push_back(s);
  m.procedures.push_back(p);
  return m;
}

std::string decode_code(const std::string& image, std::string digest = test::digest_of(kSource),
                        uint64_t length = kSource.size()) {
  Module module;
  std::string error;
  const bool ok = decode_module(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                                digest, length, module, error);
  EXPECT_EQ(ok, error == "ok");
  EXPECT_EQ(ok, module.ready);
  return error;
}

void put_u32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
}

TEST(IrDecoder, EveryVersionDecodesWhatItCarries) {
  for (uint32_t version = 1; version <= 9; ++version) {
    const std::string image = write_module_image(sample(), version);
    Module module;
    std::string error;
    ASSERT_TRUE(decode_module(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                              test::digest_of(kSource), kSource.size(), module, error))
        << version << " " << error;
    ASSERT_EQ(module.procedures.size(), 1u);
    const Procedure& p = module.procedures[0];
    EXPECT_EQ(module.module_variables, std::vector<std::string>{"Итог"});
    EXPECT_EQ(p.locals.size(), version >= 5 ? 1u : 0u) << version;
    EXPECT_EQ(p.lowered, version >= 2) << version;
    EXPECT_EQ(p.nodes.size(), version >= 2 ? 2u : 0u) << version;
    EXPECT_EQ(p.statements.size(), version >= 2 ? 1u : 0u) << version;
    EXPECT_EQ(module::find_procedure_entry(module, "п"), &p);
    EXPECT_EQ(find_procedure_by_id(module, 0), &p);
    EXPECT_EQ(find_procedure_by_id(module, 1), nullptr);
  }
}

struct ModuleCase {
  const char* name;
  uint32_t version;
  std::function<void(Module&)> bend;
  const char* code;
};

TEST(IrDecoder, RecordRulesRefuseWithTheirCodes) {
  using namespace decode_error;
  auto node = [](Module& m, uint8_t kind, std::string text, std::vector<uint32_t> children) {
    m.procedures[0].nodes.push_back(make_node(kind, std::move(text), std::move(children)));
  };
  const ModuleCase cases[] = {
      {"sound image", 8, [](Module&) {}, "ok"},
      {"producer identity differs", 8, [](Module& m) { m.producer_identity = "x"; }, producer},
      {"producer detail empty", 8, [](Module& m) { m.producer_detail.clear(); }, producer},
      {"module variables differ in case only", 8,
       [](Module& m) {
         m.module_variables = {"Итог", "иТОГ"};
       },
       module_variable},
      {"two invalid UTF-8 variable names collide", 8,
       [](Module& m) {
         m.module_variables = {"\xff", "\xfe"};
       },
       module_variable},
      {"one invalid UTF-8 variable name is accepted", 8,
       [](Module& m) { m.module_variables = {"\xff"}; }, "ok"},
      {"empty procedure name", 8, [](Module& m) { m.procedures[0].name.clear(); }, procedure},
      {"declaration span past the source", 8,
       [](Module& m) { m.procedures[0].declaration_span.end = kSource.size() + 1; }, procedure},
      {"body span outside the declaration", 8,
       [](Module& m) {
         m.procedures[0].declaration_span = span(0, 10);
         m.procedures[0].has_body_span = true;
         m.procedures[0].body_span = span(5, 11);
       },
       body_span},
      {"parameters repeat a name", 8,
       [](Module& m) {
         m.procedures[0].parameters.push_back({"а", false, false, false, {}});
       },
       parameter},
      {"local equals a parameter", 8, [](Module& m) { m.procedures[0].locals = {"а"}; }, local},
      {"local repeated", 8,
       [](Module& m) {
         m.procedures[0].locals = {"Б", "б"};
       },
       local},
      {"not lowered but with nodes", 8, [](Module& m) { m.procedures[0].lowered = false; },
       lowered},
      {"remainder below version 9", 8,
       [&](Module& m) {
         node(m, 25, "", {0, 0});
       },
       decode_error::node},
      {"remainder in version 9", 9,
       [&](Module& m) {
         node(m, 25, "", {0, 0});
       },
       "ok"},
      {"conditional below version 7", 6,
       [&](Module& m) {
         node(m, 24, "", {0, 0, 0});
       },
       decode_error::node},
      {"undefined below version 6", 5, [&](Module& m) { node(m, 23, "", {}); }, decode_error::node},
      {"child not before its parent", 8, [&](Module& m) { node(m, 8, "", {2}); },
       decode_error::node},
      {"identifier without text", 8, [&](Module& m) { node(m, 2, "", {}); }, decode_error::node},
      {"add with one operand", 8, [&](Module& m) { node(m, 4, "", {0}); }, decode_error::node},
      {"statement expression past the nodes", 8,
       [](Module& m) { m.procedures[0].statements[0].expression = 2; }, statement},
      {"enter-try aimed at itself", 8,
       [](Module& m) {
         Statement s;
         s.kind = ir_statement::enter_try;
         s.target = 1;
         m.procedures[0].statements.push_back(s);
       },
       statement},
      {"jump to the end of the procedure", 8,
       [](Module& m) {
         Statement s;
         s.kind = ir_statement::jump;
         s.target = 2;
         m.procedures[0].statements.push_back(s);
       },
       "ok"},
      {"unwind without levels", 8,
       [](Module& m) {
         Statement s;
         s.kind = ir_statement::unwind_try_and_jump;
         m.procedures[0].statements.push_back(s);
       },
       statement},
      {"statement span outside the body", 8,
       [](Module& m) {
         m.procedures[0].has_body_span = true;
         m.procedures[0].body_span = span(0, 10);
         m.procedures[0].statements[0].span = span(3, 12);
       },
       statement_span},
      {"forward declaration then its definition", 8,
       [](Module& m) {
         Procedure declaration = m.procedures[0];
         declaration.forward = true;
         declaration.lowered = false;
         declaration.locals.clear();
         declaration.nodes.clear();
         declaration.statements.clear();
         m.procedures.insert(m.procedures.begin(), declaration);
       },
       "ok"},
      {"definition with another default than its declaration", 8,
       [](Module& m) {
         Procedure declaration = m.procedures[0];
         declaration.forward = true;
         declaration.lowered = false;
         declaration.locals.clear();
         declaration.nodes.clear();
         declaration.statements.clear();
         declaration.parameters[0].has_default = true;
         declaration.parameters[0].default_text = "1";
         m.procedures.insert(m.procedures.begin(), declaration);
       },
       repeated_procedure},
      {"two definitions of one name", 8, [](Module& m) { m.procedures.push_back(m.procedures[0]); },
       repeated_procedure},
  };
  for (const ModuleCase& c : cases) {
    Module m = sample();
    c.bend(m);
    EXPECT_EQ(decode_code(write_module_image(m, c.version)), c.code) << c.name;
  }
}

TEST(IrDecoder, HeaderAndCountsRefuseWithTheirCodes) {
  using namespace decode_error;
  const std::string image = write_module_image(sample(), 8);
  std::string wrong_magic = image;
  wrong_magic[0] = 'X';
  std::string version_ten = image;
  put_u32(version_ten, 8, 10);
  std::string version_zero = image;
  put_u32(version_zero, 8, 0);
  std::string upper = test::digest_of(kSource);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct {
    const char* name;
    std::string image;
    std::string digest;
    uint64_t length;
    const char* code;
  } cases[] = {
      {"upper-case expected digest", image, upper, kSource.size(), digest_text},
      {"seven bytes", image.substr(0, 7), test::digest_of(kSource), kSource.size(), magic},
      {"magic differs", wrong_magic, test::digest_of(kSource), kSource.size(), magic},
      {"no version", image.substr(0, 10), test::digest_of(kSource), kSource.size(),
       version_missing},
      {"version 10", version_ten, test::digest_of(kSource), kSource.size(), version},
      {"version 0", version_zero, test::digest_of(kSource), kSource.size(), version},
      {"digest cut short", image.substr(0, 40), test::digest_of(kSource), kSource.size(), version},
      {"other text", image, test::digest_of("другой"), kSource.size(), source_mismatch},
      {"other length", image, test::digest_of(kSource), kSource.size() + 1, source_mismatch},
      {"one byte after the last procedure", image + std::string(1, '\0'), test::digest_of(kSource),
       kSource.size(), trailing},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_code(c.image, c.digest, c.length), c.code) << c.name;
}

TEST(IrDecoder, CountLimitsAreCheckedBeforeReading) {
  // A lowered procedure without nodes or statements ends with the two counts.
  Module m = sample();
  m.procedures[0].nodes.clear();
  m.procedures[0].statements.clear();
  const std::string image = write_module_image(m, 8);
  ASSERT_EQ(decode_code(image), "ok");
  const size_t nodes_at = image.size() - 8;
  const size_t statements_at = image.size() - 4;
  for (const auto& [at, limit] :
       {std::pair{nodes_at, kMaxNodes}, {statements_at, kMaxStatements}}) {
    std::string bent = image;
    put_u32(bent, at, limit + 1);
    EXPECT_EQ(decode_code(bent), decode_error::count) << at;
    put_u32(bent, at, limit);  // within the limit, the data simply runs out
    EXPECT_NE(decode_code(bent), decode_error::count) << at;
  }
}

// The largest single allocation made on this thread while `watching` is set.
thread_local bool watching = false;
thread_local size_t largest_allocation = 0;

TEST(IrDecoder, ReservationsAreBoundedByTheBytesLeft) {
  Module m = sample();
  m.procedures[0].nodes.clear();
  m.procedures[0].statements.clear();
  const std::string image = write_module_image(m, 8);
  ASSERT_LT(image.size(), 200u);
  struct Case {
    size_t at;
    uint32_t count;
  };
  // Counts within their limits that a short image claims: the data runs out long before.
  const Case cases[] = {{image.size() - 8, kMaxNodes}, {image.size() - 4, kMaxStatements}};
  for (const Case& c : cases) {
    std::string bent = image;
    put_u32(bent, c.at, c.count);
    largest_allocation = 0;
    watching = true;
    const std::string code = decode_code(bent);
    watching = false;
    EXPECT_NE(code, "ok");
    EXPECT_LT(largest_allocation, 64u * 1024u) << c.at;
  }
}

TEST(IrDecoder, StringsUpToSixteenMebibytes) {
  Module m = sample();
  m.producer_detail.assign(kMaxStringBytes, 'x');
  EXPECT_EQ(decode_code(write_module_image(m, 8)), "ok");
  m.producer_detail.push_back('x');
  EXPECT_EQ(decode_code(write_module_image(m, 8)), decode_error::count);
}

TEST(IrDecoder, ExpressionsUpTo256Deep) {
  for (const auto& [depth, code] :
       {std::pair<uint32_t, const char*>{256, "ok"}, {257, decode_error::depth}}) {
    Module m = sample();
    Procedure& p = m.procedures[0];
    p.nodes.resize(1);
    for (uint32_t i = 1; i < depth; ++i) p.nodes.push_back(make_node(ir_node::negate, "", {i - 1}));
    p.statements[0].expression = depth - 1;
    EXPECT_EQ(decode_code(write_module_image(m, 8)), code) << depth;
  }
}

TEST(IrDecoder, HeaderCheckStopsAtTheProducer) {
  Module m = sample();
  std::string image = write_module_image(m, 8);
  image.resize(image.size() - 3);  // cut inside the procedures
  std::string status;
  EXPECT_TRUE(check_ir_header(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                              test::digest_of(kSource), kSource.size(), 8, status));
  EXPECT_EQ(status, "ok");
  const std::string nine = write_module_image(m, 9);
  EXPECT_FALSE(check_ir_header(reinterpret_cast<const uint8_t*>(nine.data()), nine.size(),
                               test::digest_of(kSource), kSource.size(), 8, status));
  EXPECT_EQ(status, decode_error::version);
}

}  // namespace
}  // namespace pelmora77::module_ir

// Counts the size of each allocation of a watching thread (the other threads and the rest of the
// time only pay one thread-local test).
void* operator new(size_t size) {
  if (pelmora77::module_ir::watching && size > pelmora77::module_ir::largest_allocation)
    pelmora77::module_ir::largest_allocation = size;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
