// Compilation and evaluation of CDX key expressions, tag filters and the journal's tags. A key
// is built in one pass over the compiled parts into output reserved to the key length.
#include "storage/images/cdx_key_layout.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "storage/dbf/dbf_text.h"

namespace pelmora77::data {
namespace {

// A DBF record is at most this wide, so no key part can be wider.
constexpr uint64_t kMaxPartWidth = 65535;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text between "WORD(" and the final ")", or false when the token is not of that form.
bool function_argument(std::string_view token, std::string_view word, std::string_view* inner) {
  if (!starts_with(token, word) || token.size() < word.size() + 2) return false;
  if (token[word.size()] != '(' || token.back() != ')') return false;
  *inner = token.substr(word.size() + 1, token.size() - word.size() - 2);
  return true;
}

std::string trimmed(std::string_view text) {
  return database::trim_ascii_spaces(std::string(text));
}

// An unsigned decimal number as the key language writes it: optional leading white space, then
// digits up to the first other character.
uint32_t parse_number(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at == text.size() || text[at] < '0' || text[at] > '9') {
    throw std::runtime_error("invalid stoul argument");
  }
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    if (value > std::numeric_limits<uint32_t>::max()) {
      throw std::runtime_error("stoul argument out of range");
    }
  }
  return static_cast<uint32_t>(value);
}

CdxKeyPart field_part(const database::Table& layout, std::string_view name) {
  const int32_t index = find_dbf_field(layout, name);
  if (index < 0) throw std::runtime_error("missing DBF field: " + std::string(name));
  int32_t offset = 1;
  for (int32_t i = 0; i < index; ++i) offset += layout.fields[static_cast<size_t>(i)].length;
  CdxKeyPart part;
  part.offset = offset;
  part.count = part.width = layout.fields[static_cast<size_t>(index)].length;
  return part;
}

CdxKeyPart str_part(const database::Table& layout, std::string_view inner) {
  const size_t comma = inner.find(',');
  if (comma == std::string_view::npos) throw std::runtime_error("unsupported CDX STR expression");
  CdxKeyPart part = field_part(layout, inner.substr(0, comma));
  const uint32_t width = parse_number(inner.substr(comma + 1));
  if (width > kMaxPartWidth) throw std::runtime_error("unsupported CDX STR expression");
  part.kind = CdxKeyPartKind::right_aligned;
  part.width = static_cast<int32_t>(width);
  return part;
}

CdxKeyPart substr_part(const database::Table& layout, std::string_view inner) {
  const size_t first = inner.find(',');
  const size_t second =
      first == std::string_view::npos ? std::string_view::npos : inner.find(',', first + 1);
  if (second == std::string_view::npos) {
    throw std::runtime_error("unsupported CDX SUBSTR expression");
  }
  const std::string name = trimmed(inner.substr(0, first));
  const std::string start_text = trimmed(inner.substr(first + 1, second - first - 1));
  const std::string length_text = trimmed(inner.substr(second + 1));
  if (name.empty()) throw std::runtime_error("unsupported CDX SUBSTR range");
  const uint32_t start = parse_number(start_text);
  if (start == 0) throw std::runtime_error("unsupported CDX SUBSTR range");
  const uint32_t length = parse_number(length_text);
  CdxKeyPart part = field_part(layout, name);
  const auto field_width = static_cast<uint32_t>(part.count);
  const uint32_t skip = std::min(field_width, start - 1);
  part.offset += static_cast<int32_t>(skip);
  part.count = part.width = static_cast<int32_t>(std::min(length, field_width - skip));
  return part;
}

// Windows-1251 upper case as keys store it: a-z and 0xE0-0xFF lose 0x20, 0xB8 becomes 0xA8.
constexpr std::array<uint8_t, 256> kUpperCp1251 = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const bool lower = (byte >= 0x61 && byte <= 0x7A) || byte >= 0xE0;
    table[byte] = static_cast<uint8_t>(lower ? byte - 0x20 : byte == 0xB8 ? 0xA8 : byte);
  }
  return table;
}();

// Appends without the temporary text that a ranged insert of bytes into a string makes.
void append_bytes(std::string& key, const void* bytes, size_t count) {
  key.append(static_cast<const char*>(bytes), count);
}
void append_bytes(std::vector<uint8_t>& key, const void* bytes, size_t count) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  key.insert(key.end(), begin, begin + count);
}

// Appends the bytes, upper-cased on the way when asked (spaces of padding need no change).
template <typename Output>
void append_part_bytes(Output& key, const void* bytes, size_t count, bool upper) {
  if (!upper) {
    append_bytes(key, bytes, count);
    return;
  }
  const size_t start = key.size();
  key.resize(start + count);
  const auto* in = static_cast<const uint8_t*>(bytes);
  auto* const out = reinterpret_cast<uint8_t*>(key.data()) + start;
  for (size_t i = 0; i < count; ++i) out[i] = kUpperCp1251[in[i]];
}

bool is_white(uint8_t byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// Appends the key of the record to `key` (a std::string or a byte vector).
template <typename Output>
void append_key(const CdxKeyLayout& layout, std::span<const uint8_t> record, Output& key) {
  key.clear();
  key.reserve(layout.total_width);
  for (const CdxKeyPart& part : layout.parts) {
    if (part.kind == CdxKeyPartKind::literal) {
      append_part_bytes(key, part.literal.data(), part.literal.size(), part.upper);
    } else {
      if (static_cast<uint64_t>(part.offset) + static_cast<uint64_t>(part.count) > record.size()) {
        throw std::runtime_error("DBF schema does not match record width");
      }
      const uint8_t* begin = record.data() + part.offset;
      const uint8_t* end = begin + part.count;
      if (part.kind == CdxKeyPartKind::right_aligned) {
        while (begin < end && is_white(*begin)) ++begin;
        while (end > begin && is_white(*(end - 1))) --end;
        const auto remaining = static_cast<size_t>(end - begin);
        if (remaining > static_cast<size_t>(part.width)) {
          throw std::runtime_error("storage value exceeds field width");
        }
        key.insert(key.end(), static_cast<size_t>(part.width) - remaining, ' ');
      }
      append_part_bytes(key, begin, static_cast<size_t>(end - begin), part.upper);
    }
  }
}

bool is_tag(const database::CdxTagMetadata& tag, std::string_view name,
            std::string_view expression) {
  return tag.name == name && tag.key_expression == expression &&
         tag.filter_expression == ".NOT.DELETED()" && !tag.descending;
}

}  // namespace

int32_t find_dbf_field(const database::Table& layout, std::string_view name) {
  const std::optional<uint32_t> index = database::find_field_index(layout, std::string(name));
  return index ? static_cast<int32_t>(*index) : -1;
}

CdxKeyPart compile_cdx_key_token(const database::Table& layout, std::string_view raw_token) {
  const std::string token = trimmed(raw_token);
  std::string_view inner;
  if (function_argument(token, "UPPER", &inner)) {
    CdxKeyPart part = compile_cdx_key_token(layout, inner);
    part.upper = true;
    return part;
  }
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
    CdxKeyPart part;
    part.kind = CdxKeyPartKind::literal;
    part.literal = token.substr(1, token.size() - 2);
    part.count = part.width = static_cast<int32_t>(part.literal.size());
    return part;
  }
  if (function_argument(token, "DTOS", &inner)) return field_part(layout, trimmed(inner));
  if (function_argument(token, "STR", &inner)) return str_part(layout, inner);
  if (function_argument(token, "SUBSTR", &inner)) return substr_part(layout, inner);
  return field_part(layout, token);
}

CdxKeyLayout compile_cdx_key_layout(const database::Table& layout, std::string_view expression) {
  CdxKeyLayout result;
  size_t start = 0;
  for (;;) {
    const size_t plus = expression.find('+', start);
    const std::string_view token = expression.substr(
        start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    CdxKeyPart part = compile_cdx_key_token(layout, token);
    result.total_width += static_cast<uint32_t>(part.width);
    CdxKeyPart* last = result.parts.empty() ? nullptr : &result.parts.back();
    if (last != nullptr && last->kind == CdxKeyPartKind::record_bytes &&
        part.kind == CdxKeyPartKind::record_bytes && last->upper == part.upper &&
        last->offset + last->count == part.offset) {
      last->count += part.count;
      last->width += part.width;
    } else {
      result.parts.push_back(std::move(part));
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return result;
}

void build_cdx_key(const CdxKeyLayout& layout, std::span<const uint8_t> record, std::string& key) {
  append_key(layout, record, key);
}

void build_cdx_key_bytes(const CdxKeyLayout& layout, std::span<const uint8_t> record,
                         std::vector<uint8_t>& key) {
  append_key(layout, record, key);
}

bool cdx_filter_admits(std::string_view filter, uint8_t delete_flag) {
  if (filter.empty()) return true;
  if (filter == ".NOT.DELETED()") return delete_flag != '*';
  if (filter == "DELETED()") return delete_flag == '*';
  throw std::runtime_error("unsupported CDX filter: " + std::string(filter));
}

std::vector<database::CdxTagMetadata>::const_iterator find_journal_index_tag(
    const std::vector<database::CdxTagMetadata>& tags, JournalIndexTag variant,
    uint32_t iddocdef_width) {
  return std::find_if(tags.begin(), tags.end(), [&](const database::CdxTagMetadata& tag) {
    switch (variant) {
      case JournalIndexTag::document_kind:
        return is_tag(tag, "DOCTYPE", "IDDOCDEF+DTOS(DATE)+TIME+IDDOC");
      case JournalIndexTag::date_order:
        return is_tag(tag, "ACDATETIM", "DTOS(DATE)+TIME+IDDOC") && tag.key_length == 23;
      case JournalIndexTag::document_kind_with_length:
        return is_tag(tag, "DOCTYPE", "IDDOCDEF+DTOS(DATE)+TIME+IDDOC") &&
               uint64_t{tag.key_length} == uint64_t{iddocdef_width} + 23;
    }
    return false;
  });
}

}  // namespace pelmora77::data
