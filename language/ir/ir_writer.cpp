#include "language/ir/ir_writer.h"

#include "language/ir/ir_format.h"

namespace pelmora77::module_ir {

namespace {

class ImageWriter {
 public:
  void u8(uint8_t value) { out.push_back(static_cast<char>(value)); }
  void u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(value >> (8 * i)));
  }
  void u64(uint64_t value) {
    u32(static_cast<uint32_t>(value));
    u32(static_cast<uint32_t>(value >> 32));
  }
  void string(const std::string& text) {
    u32(static_cast<uint32_t>(text.size()));
    out += text;
  }
  void span(const SourceSpan& span) {
    u64(span.start);
    u64(span.end);
    u32(span.line);
    u32(span.column);
    u32(span.end_line);
    u32(span.end_column);
  }
  std::string out;
};

uint8_t hex_value(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

}  // namespace

std::string write_module_image(const Module& module, uint32_t version) {
  ImageWriter w;
  w.out.append(kIrMagic);
  w.u32(version);
  for (size_t i = 0; i + 1 < module.source_digest.size() && i < 64; i += 2)
    w.u8(static_cast<uint8_t>(hex_value(module.source_digest[i]) << 4 |
                              hex_value(module.source_digest[i + 1])));
  w.u64(module.source_length);
  w.string(module.producer_identity);
  w.string(module.producer_detail);
  w.u32(static_cast<uint32_t>(module.module_variables.size()));
  for (const std::string& name : module.module_variables) w.string(name);
  w.u32(static_cast<uint32_t>(module.procedures.size()));
  for (const Procedure& procedure : module.procedures) {
    w.string(procedure.name);
    w.u8(procedure.is_function);
    w.u8(procedure.exported);
    w.u8(procedure.forward);
    w.span(procedure.declaration_span);
    w.u8(procedure.has_body_span);
    if (procedure.has_body_span) w.span(procedure.body_span);
    w.u32(static_cast<uint32_t>(procedure.parameters.size()));
    for (const Parameter& parameter : procedure.parameters) {
      w.string(parameter.name);
      w.u8(static_cast<uint8_t>((parameter.by_value ? 1 : 0) |
                                (parameter.second_attribute ? 2 : 0) |
                                (parameter.has_default ? 4 : 0)));
      if (parameter.has_default) w.string(parameter.default_text);
    }
    if (version >= 5) {
      w.u32(static_cast<uint32_t>(procedure.locals.size()));
      for (const std::string& name : procedure.locals) w.string(name);
    }
    if (version < 2) continue;
    w.u8(procedure.lowered);
    w.u32(static_cast<uint32_t>(procedure.nodes.size()));
    for (const ExpressionNode& node : procedure.nodes) {
      w.u8(node.kind);
      w.string(node.text);
      w.u32(static_cast<uint32_t>(node.children.size()));
      for (const uint32_t child : node.children) w.u32(child);
    }
    w.u32(static_cast<uint32_t>(procedure.statements.size()));
    for (const Statement& statement : procedure.statements) {
      w.u8(statement.kind);
      w.string(statement.text);
      w.u8(statement.has_expression);
      if (statement.has_expression) w.u32(statement.expression);
      if (version >= 3) w.u32(statement.target);
      if (version >= 4) w.u32(statement.levels);
      if (version >= 8) {
        const bool has_span = statement.span.line != 0;
        w.u8(has_span);
        if (has_span) w.span(statement.span);
      }
    }
  }
  return std::move(w.out);
}

}  // namespace pelmora77::module_ir
