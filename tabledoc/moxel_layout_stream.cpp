// Reads layout streams and builds the three substitutes they name.
#include "tabledoc/moxel_layout_stream.h"

#include <unordered_set>

namespace pelmora77::moxel {
namespace {

MoxelReadResult failure(const char* code) { return {make_error(code), {}}; }

MoxelBinaryCell text_cell(uint32_t row, uint32_t column, std::u16string text) {
  MoxelBinaryCell cell;
  cell.row = row;
  cell.column = column;
  cell.text = std::move(text);
  return cell;
}

MoxelBinaryCell details_cell(uint32_t row, uint32_t column, std::u16string details) {
  MoxelBinaryCell cell;
  cell.row = row;
  cell.column = column;
  cell.details = std::move(details);
  return cell;
}

MoxelSection row_section(uint32_t first, uint32_t last, std::u16string name) {
  MoxelSection section;
  section.first = first;
  section.last = last;
  section.name = std::move(name);
  return section;
}

}  // namespace

MoxelReadResult read_layout_stream(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8) return failure("trial-layout-truncated");
  switch (bytes[7]) {
    case 0: {
      if (bytes.size() != 8) return failure("trial-layout-kind-invalid");
      MoxelReadResult result;
      result.document.version = 7;
      result.document.row_count = 1;
      result.document.column_count = 1;
      return result;
    }
    case 1:
      if (bytes.size() != 8) return failure("trial-layout-kind-invalid");
      return build_sample_layout();
    case 2: {
      std::u16string text;
      const std::string_view source(reinterpret_cast<const char*>(bytes.data()) + 8,
                                    bytes.size() - 8);
      if (!decode_text_bytes(source, text)) return failure("trial-layout-source-invalid");
      return build_layout_from_module_text(text);
    }
    default:
      return failure("trial-layout-kind-invalid");
  }
}

MoxelReadResult build_sample_layout() {
  MoxelReadResult result;
  MoxelBinaryDocument& document = result.document;
  document.version = 7;
  document.row_count = 6;
  document.column_count = 2;
  document.cells = {
      text_cell(0, 0, u"История курсов валюты [Валюта]"),
      details_cell(1, 0, u"?((Дата1=0)И(Дата2=0),\"\",ПериодСтр(Дата1,Дата2))"),
      text_cell(2, 0, u"Дата"),
      text_cell(2, 1, u"Курс НБ"),
      details_cell(3, 0, u"ИстВал.ДатаЗнач"),
      details_cell(3, 1, u"ИстВал.Значение #Ч 11.4"),
      details_cell(4, 0, u"Дата1"),
      details_cell(4, 1, u"ИстВал.ЗначениеНаДату(Дата1) #Ч 11.4"),
      details_cell(5, 0, u"Дата2"),
      details_cell(5, 1, u"ИстВал.ЗначениеНаДату(Дата2) #Ч 11.4"),
  };
  document.sections = {row_section(0, 2, u"Шапка"), row_section(3, 3, u"Строка"),
                       row_section(4, 5, u"Подвал")};
  return result;
}

std::vector<std::u16string> collect_output_section_names(std::u16string_view module_text) {
  static constexpr std::u16string_view kMethods[] = {u"ВывестиСекцию", u"ПрисоединитьСекцию",
                                                     u"PutSection", u"AttachSection"};
  std::vector<std::u16string> names;
  std::unordered_set<std::u16string_view> seen;
  for (const auto method : kMethods) {
    size_t from = 0;
    for (;;) {
      const size_t at = module_text.find(method, from);
      if (at == std::u16string_view::npos) break;
      const size_t open = module_text.find(u'"', at + method.size());
      if (open == std::u16string_view::npos) break;
      const size_t close = module_text.find(u'"', open + 1);
      if (close == std::u16string_view::npos) break;
      std::u16string_view candidate = module_text.substr(open + 1, close - open - 1);
      candidate = candidate.substr(0, candidate.find(u'|'));
      // A document holds at most 1,000,000 rows, one per name.
      if (!candidate.empty() && candidate.size() < 256 && names.size() < kMaxCount &&
          seen.insert(candidate).second) {
        names.emplace_back(candidate);
      }
      from = close + 1;
    }
  }
  if (names.empty()) names.emplace_back(u"Основная");
  return names;
}

MoxelReadResult build_layout_from_module_text(std::u16string_view module_text) {
  const std::vector<std::u16string> names = collect_output_section_names(module_text);
  MoxelReadResult result;
  MoxelBinaryDocument& document = result.document;
  document.version = 7;
  document.column_count = 1;
  document.row_count = static_cast<uint32_t>(names.size());
  for (uint32_t row = 0; row < names.size(); ++row) {
    document.cells.push_back(text_cell(row, 0, names[row]));
    document.sections.push_back(row_section(row, row, names[row]));
  }
  return result;
}

}  // namespace pelmora77::moxel
