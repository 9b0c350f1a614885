#include "language/ir/ir_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/text/lower_hex.h"
#include "core/text/text.h"
#include "language/ir/binding.h"
#include "language/ir/ir_format.h"

namespace pelmora77::module_ir {

namespace {

// The fewest bytes an encoded node (kind, text length, child count) and an encoded statement
// (kind, text length, expression flag) take.
constexpr size_t kMinNodeBytes = 1 + 4 + 4;
constexpr size_t kMinStatementBytes = 1 + 4 + 1;

std::atomic<BindingPass> g_binding_pass{&run_binding_pass};

std::string folded(const std::string& name) { return text::utf8_copy_or_empty(name); }

bool span_inside(const SourceSpan& inner, const SourceSpan& outer) {
  return inner.start >= outer.start && inner.end <= outer.end;
}

// One decode: the reader, the image version and the first failure.
class Decoder {
 public:
  Decoder(const uint8_t* bytes, size_t size, Module& module, std::string& error)
      : reader_(bytes, size), size_(size), module_(module), error_(error) {}

  bool header(const std::string& expected_digest, uint64_t expected_length, uint32_t max_version) {
    if (!text::is_lower_hex(expected_digest, 64)) return fail(decode_error::digest_text);
    const uint8_t* magic = nullptr;
    if (!reader_.read_bytes(kIrMagic.size(), magic) ||
        std::memcmp(magic, kIrMagic.data(), kIrMagic.size()) != 0)
      return fail(decode_error::magic);
    uint32_t version = 0;
    if (!reader_.read_u32(version)) return fail(decode_error::version_missing);
    if (version < kMinVersion || version > max_version || reader_.remaining() < 32)
      return fail(decode_error::version);
    module_.version = version;
    const uint8_t* digest = nullptr;
    reader_.read_bytes(32, digest);
    module_.source_digest = text::to_lower_hex(digest, 32);
    if (!reader_.read_u64(module_.source_length)) return fail(decode_error::count);
    if (module_.source_digest != expected_digest || module_.source_length != expected_length)
      return fail(decode_error::source_mismatch);
    if (!reader_.read_string(module_.producer_identity) ||
        !reader_.read_string(module_.producer_detail))
      return fail(decode_error::count);
    if (module_.producer_identity != kProducerIdentity || module_.producer_detail.empty())
      return fail(decode_error::producer);
    return true;
  }

  // A count read from the image reserves no more records than the bytes left could hold, so
  // that a short, crafted image cannot make the decoder claim memory it will never fill.
  size_t bounded(uint32_t count, size_t least_record_bytes) const {
    return std::min<size_t>(count, reader_.remaining() / least_record_bytes);
  }

  bool body() {
    uint32_t count = 0;
    if (!reader_.read_u32(count) || count > kMaxModuleVariables) return fail(decode_error::count);
    std::unordered_set<std::string> seen;
    module_.module_variables.reserve(bounded(count, 4));
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      if (!reader_.read_string(name) || name.empty() || !seen.insert(folded(name)).second)
        return fail(decode_error::module_variable);
      module_.module_variables.push_back(std::move(name));
    }
    if (!reader_.read_u32(count) || count > kMaxProcedures) return fail(decode_error::count);
    std::unordered_map<std::string, size_t> by_name;
    for (uint32_t i = 0; i < count; ++i) {
      Procedure procedure;
      if (!read_procedure(procedure)) return false;
      if (!place(std::move(procedure), by_name)) return false;
    }
    if (reader_.position() != size_) return fail(decode_error::trailing);
    return true;
  }

 private:
  bool fail(const char* code) {
    error_ = code;
    return false;
  }

  bool read_procedure(Procedure& procedure) {
    if (!reader_.read_string(procedure.name) || procedure.name.empty() ||
        !reader_.read_flag(procedure.is_function) || !reader_.read_flag(procedure.exported) ||
        !reader_.read_flag(procedure.forward) ||
        !reader_.read_source_span(procedure.declaration_span, module_.source_length) ||
        !reader_.read_flag(procedure.has_body_span))
      return fail(decode_error::procedure);
    if (procedure.has_body_span &&
        (!reader_.read_source_span(procedure.body_span, module_.source_length) ||
         !span_inside(procedure.body_span, procedure.declaration_span)))
      return fail(decode_error::body_span);
    if (!read_parameters(procedure) || !read_locals(procedure)) return false;
    if (module_.version < 2) return true;
    if (!reader_.read_flag(procedure.lowered)) return fail(decode_error::lowered);
    if (!read_nodes(procedure) || !read_statements(procedure)) return false;
    if (!procedure.lowered && (!procedure.nodes.empty() || !procedure.statements.empty()))
      return fail(decode_error::lowered);
    return true;
  }

  bool read_parameters(Procedure& procedure) {
    uint32_t count = 0;
    if (!reader_.read_u32(count) || count > kMaxParameters) return fail(decode_error::count);
    std::unordered_set<std::string> seen;
    procedure.parameters.reserve(bounded(count, 4));
    for (uint32_t i = 0; i < count; ++i) {
      Parameter parameter;
      uint8_t flags = 0;
      if (!reader_.read_string(parameter.name) || parameter.name.empty() ||
          !reader_.read_u8(flags) || (flags & ~0x07u) != 0 ||
          !seen.insert(folded(parameter.name)).second)
        return fail(decode_error::parameter);
      parameter.by_value = (flags & 1) != 0;
      parameter.second_attribute = (flags & 2) != 0;
      parameter.has_default = (flags & 4) != 0;
      if (parameter.has_default && !reader_.read_string(parameter.default_text))
        return fail(decode_error::version);
      procedure.parameters.push_back(std::move(parameter));
    }
    return true;
  }

  bool read_locals(Procedure& procedure) {
    if (module_.version < 5) return true;
    uint32_t count = 0;
    if (!reader_.read_u32(count) || count > kMaxLocals) return fail(decode_error::count);
    std::unordered_set<std::string> parameters;
    for (const Parameter& parameter : procedure.parameters)
      parameters.insert(folded(parameter.name));
    std::unordered_set<std::string> seen;
    procedure.locals.reserve(bounded(count, 4));
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      if (!reader_.read_string(name) || name.empty()) return fail(decode_error::local);
      std::string key = folded(name);
      if (parameters.count(key) != 0 || !seen.insert(std::move(key)).second)
        return fail(decode_error::local);
      procedure.locals.push_back(std::move(name));
    }
    return true;
  }

  bool node_rule_holds(const ExpressionNode& node) const {
    if (node_kind_version(node.kind) > module_.version) return false;
    const size_t children = node.children.size();
    switch (node.kind) {
      case ir_node::number:
      case ir_node::identifier:
        return !node.text.empty() && children == 0;
      case ir_node::string:
        return children == 0;
      case ir_node::call:
        return !node.text.empty();
      case ir_node::negate:
      case ir_node::logical_not:
        return node.text.empty() && children == 1;
      case ir_node::member_call:
        return !node.text.empty() && children >= 1;
      case ir_node::member_read:
        return !node.text.empty() && children == 1;
      case ir_node::member_write:
        return !node.text.empty() && children == 2;
      case ir_node::indexed_write:
      case ir_node::conditional:
        return node.text.empty() && children == 3;
      case ir_node::undefined:
        return node.text.empty() && children == 0;
      default:  // the binary operators and indexed read
        return node.text.empty() && children == 2;
    }
  }

  bool read_nodes(Procedure& procedure) {
    uint32_t count = 0;
    if (!reader_.read_u32(count) || count > kMaxNodes) return fail(decode_error::count);
    std::vector<uint16_t> depths;
    depths.reserve(bounded(count, kMinNodeBytes));
    procedure.nodes.reserve(bounded(count, kMinNodeBytes));
    for (uint32_t i = 0; i < count; ++i) {
      ExpressionNode node;
      uint32_t children = 0;
      if (!reader_.read_u8(node.kind) || node.kind > ir_node::last ||
          !reader_.read_string(node.text) || !reader_.read_u32(children) || children > kMaxChildren)
        return fail(decode_error::node);
      node.children.reserve(bounded(children, 4));
      uint16_t deepest = 0;
      for (uint32_t c = 0; c < children; ++c) {
        uint32_t child = 0;
        if (!reader_.read_u32(child) || child >= i) return fail(decode_error::node);
        node.children.push_back(child);
        if (depths[child] > deepest) deepest = depths[child];
      }
      if (!node_rule_holds(node)) return fail(decode_error::node);
      if (deepest >= kMaxDepth) return fail(decode_error::depth);
      depths.push_back(static_cast<uint16_t>(deepest + 1));
      procedure.nodes.push_back(std::move(node));
    }
    return true;
  }

  bool statement_rule_holds(const Statement& statement, uint32_t index, uint32_t count) const {
    const bool plain = statement.text.empty() && statement.levels == 0;
    switch (statement.kind) {
      case ir_statement::assign:
        return !statement.text.empty() && statement.has_expression && statement.target == 0 &&
               statement.levels == 0;
      case ir_statement::discard:
        return plain && statement.has_expression && statement.target == 0;
      case ir_statement::return_value:
        return plain && statement.target == 0;
      case ir_statement::branch_if_false:
        return plain && statement.has_expression && statement.target <= count;
      case ir_statement::jump:
        return plain && !statement.has_expression && statement.target <= count;
      case ir_statement::enter_try:
      case ir_statement::leave_try:
        return plain && !statement.has_expression && statement.target > index &&
               statement.target <= count;
      default:  // unwind_try_and_jump
        return statement.text.empty() && !statement.has_expression && statement.target <= count &&
               statement.levels >= 1;
    }
  }

  bool read_statements(Procedure& procedure) {
    uint32_t count = 0;
    if (!reader_.read_u32(count) || count > kMaxStatements) return fail(decode_error::count);
    procedure.statements.reserve(bounded(count, kMinStatementBytes));
    const uint32_t node_count = static_cast<uint32_t>(procedure.nodes.size());
    for (uint32_t i = 0; i < count; ++i) {
      Statement statement;
      if (!reader_.read_u8(statement.kind) || statement.kind > ir_statement::last ||
          !reader_.read_string(statement.text) || !reader_.read_flag(statement.has_expression))
        return fail(decode_error::statement);
      if (statement.has_expression &&
          (!reader_.read_u32(statement.expression) || statement.expression >= node_count))
        return fail(decode_error::statement);
      if (module_.version >= 3 && !reader_.read_u32(statement.target))
        return fail(decode_error::statement);
      if (module_.version >= 4 && !reader_.read_u32(statement.levels))
        return fail(decode_error::statement);
      if (!statement_rule_holds(statement, i, count)) return fail(decode_error::statement);
      if (module_.version >= 8) {
        bool has_span = false;
        if (!reader_.read_flag(has_span)) return fail(decode_error::statement_span);
        if (has_span &&
            (!reader_.read_source_span(statement.span, module_.source_length) ||
             (procedure.has_body_span && !span_inside(statement.span, procedure.body_span))))
          return fail(decode_error::statement_span);
      }
      procedure.statements.push_back(std::move(statement));
    }
    return true;
  }

  static bool same_signature(const Procedure& a, const Procedure& b) {
    if (a.is_function != b.is_function || a.exported != b.exported ||
        a.parameters.size() != b.parameters.size())
      return false;
    for (size_t i = 0; i < a.parameters.size(); ++i) {
      const Parameter& x = a.parameters[i];
      const Parameter& y = b.parameters[i];
      if (folded(x.name) != folded(y.name) || x.by_value != y.by_value ||
          x.second_attribute != y.second_attribute || x.has_default != y.has_default ||
          x.default_text != y.default_text)
        return false;
    }
    return true;
  }

  // Appends a new name; a definition takes the place of its earlier forward declaration.
  bool place(Procedure procedure, std::unordered_map<std::string, size_t>& by_name) {
    std::string key = folded(procedure.name);
    const auto found = by_name.find(key);
    if (found == by_name.end()) {
      by_name.emplace(std::move(key), module_.procedures.size());
      module_.procedures.push_back(std::move(procedure));
      return true;
    }
    Procedure& earlier = module_.procedures[found->second];
    const bool declaration = earlier.forward && !earlier.has_body_span && !earlier.lowered;
    const bool definition = !procedure.forward && (procedure.has_body_span || procedure.lowered);
    if (!declaration || !definition || !same_signature(earlier, procedure))
      return fail(decode_error::repeated_procedure);
    earlier = std::move(procedure);
    return true;
  }

  IrReader reader_;
  size_t size_;
  Module& module_;
  std::string& error_;
};

}  // namespace

bool IrReader::read_bytes(size_t count, const uint8_t*& bytes) {
  if (remaining() < count) return false;
  bytes = data_ + position_;
  position_ += count;
  return true;
}

bool IrReader::read_u8(uint8_t& value) {
  if (remaining() < 1) return false;
  value = data_[position_++];
  return true;
}

bool IrReader::read_flag(bool& value) {
  uint8_t byte = 0;
  if (!read_u8(byte) || byte > 1) return false;
  value = byte == 1;
  return true;
}

bool IrReader::read_u32(uint32_t& value) {
  const uint8_t* p = nullptr;
  if (!read_bytes(4, p)) return false;
  value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return true;
}

bool IrReader::read_u64(uint64_t& value) {
  uint32_t low = 0;
  uint32_t high = 0;
  if (remaining() < 8) return false;
  read_u32(low);
  read_u32(high);
  value = static_cast<uint64_t>(high) << 32 | low;
  return true;
}

bool IrReader::read_string(std::string& value) {
  const size_t start = position_;
  uint32_t length = 0;
  const uint8_t* bytes = nullptr;
  if (!read_u32(length) || length > kMaxStringBytes || !read_bytes(length, bytes)) {
    position_ = start;
    return false;
  }
  value.assign(reinterpret_cast<const char*>(bytes), length);
  return true;
}

bool IrReader::read_source_span(SourceSpan& span, uint64_t source_length) {
  if (remaining() < kSpanBytes) return false;
  read_u64(span.start);
  read_u64(span.end);
  read_u32(span.line);
  read_u32(span.column);
  read_u32(span.end_line);
  read_u32(span.end_column);
  return span.end >= span.start && span.end <= source_length && span.line >= 1 &&
         span.column >= 1 && span.end_line >= span.line && span.end_column >= 1;
}

void set_binding_pass(BindingPass pass) { g_binding_pass.store(pass); }

bool check_ir_header(const uint8_t* bytes, size_t size, const std::string& expected_digest,
                     uint64_t expected_length, uint32_t max_version, std::string& status) {
  Module module;
  status.clear();
  Decoder decoder(bytes, size, module, status);
  if (!decoder.header(expected_digest, expected_length, max_version)) return false;
  status = "ok";
  return true;
}

bool decode_module(const uint8_t* bytes, size_t size, const std::string& expected_digest,
                   uint64_t expected_length, Module& module, std::string& error) {
  module = Module();
  error.clear();
  Decoder decoder(bytes, size, module, error);
  if (!decoder.header(expected_digest, expected_length, kMaxVersion) || !decoder.body())
    return false;
  // Ids are positions until a binding pass numbers the procedures itself.
  for (size_t i = 0; i < module.procedures.size(); ++i)
    module.procedures[i].id = static_cast<uint32_t>(i);
  if (const BindingPass pass = g_binding_pass.load()) {
    const size_t passes = module.procedures.size() + 1;
    for (size_t i = 0; i < passes; ++i) {
      if (!pass(module)) break;
    }
  }
  module.ready = true;
  error = "ok";
  return true;
}

const Procedure* find_procedure_by_id(const Module& module, uint32_t id) {
  if (id >= module.procedures.size()) return nullptr;
  const Procedure& procedure = module.procedures[id];
  return procedure.id == id ? &procedure : nullptr;
}

}  // namespace pelmora77::module_ir

namespace pelmora77::module {

const module_ir::Procedure* find_procedure_entry(const module_ir::Module& module,
                                                 std::string_view name) {
  // An invalid or empty name folds to the empty key, which only such a procedure name shares.
  const bool valid = text::is_valid_utf8(name);
  for (const module_ir::Procedure& procedure : module.procedures) {
    if (!valid) {
      if (!text::is_valid_utf8(procedure.name)) return &procedure;
      continue;
    }
    if (text::utf8_equal(procedure.name, name)) return &procedure;
  }
  return nullptr;
}

}  // namespace pelmora77::module
