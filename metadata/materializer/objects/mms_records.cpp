// Logical lines, quoted tokens, numbered records and the accounting scan of the metadata text.
#include "metadata/materializer/objects/mms_records.h"

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

bool all_digits(const std::u16string& text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

bool contains(const std::u16string& line, const char16_t* marker) {
  return line.find(marker) != std::u16string::npos;
}

enum class AccountingSection {
  none,
  plans,
  posting_parameters,
  subconto_kinds,
  fixed_fields,
  first_forms,
  third_forms,
  journal_rows
};

// The section a marker line selects; false when the line is no marker.
bool section_marker(const std::u16string& line, int& form_lines, AccountingSection& section) {
  struct Marker {
    const char16_t* text;
    AccountingSection section;
  };
  static const Marker markers[] = {
      {u"{\"Plans\"", AccountingSection::plans},
      {u"{\"ProvParams\"", AccountingSection::posting_parameters},
      {u"{\"OperParams\"", AccountingSection::none},
      {u"{\"SbKind\"", AccountingSection::subconto_kinds},
      {u"{\"ProvHardFldDef\"", AccountingSection::fixed_fields},
      {u"{\"OperJournal\"", AccountingSection::journal_rows},
      {u"{\"TypOpersDef\"", AccountingSection::none},
      {u"{\"CorrProvsDef\"", AccountingSection::none},
  };
  for (const Marker& marker : markers) {
    if (contains(line, marker.text)) {
      section = marker.section;
      return true;
    }
  }
  if (!contains(line, u"{\"Form\"")) return false;
  ++form_lines;
  section = form_lines == 1   ? AccountingSection::first_forms
            : form_lines == 2 ? AccountingSection::none
            : form_lines == 3 ? AccountingSection::third_forms
                              : AccountingSection::journal_rows;
  return true;
}

void file_record(AccountingSource& source, AccountingSection section, MmsRow tokens) {
  const size_t count = tokens.size();
  switch (section) {
    case AccountingSection::plans:
      if (count == 6 && !tokens[1].empty()) {
        source.plans.push_back({std::move(tokens), {}});
      } else if (count == 10 && !tokens[4].empty() && !source.plans.empty()) {
        source.plans.back().accounts.push_back({std::move(tokens), {}});
      } else if (count == 15 && !source.plans.empty() && !source.plans.back().accounts.empty()) {
        source.plans.back().accounts.back().rows.push_back(std::move(tokens));
      }
      return;
    case AccountingSection::posting_parameters:
      if (count == 11) source.posting_parameters.push_back(std::move(tokens));
      return;
    case AccountingSection::fixed_fields:
      if (count == 11) source.posting_fixed_fields.push_back(std::move(tokens));
      return;
    case AccountingSection::subconto_kinds:
      if (count >= 13) source.subconto_kinds.push_back(std::move(tokens));
      return;
    case AccountingSection::first_forms:
    case AccountingSection::third_forms:
    case AccountingSection::journal_rows: {
      if (count != 4 || tokens[1].empty()) return;
      auto& rows = section == AccountingSection::first_forms   ? source.first_form_rows
                   : section == AccountingSection::third_forms ? source.third_form_rows
                                                               : source.journal_rows;
      rows.push_back(std::move(tokens));
      return;
    }
    case AccountingSection::none:
      return;
  }
}

}  // namespace

bool read_mms_line(const std::u16string& text, size_t& position, std::u16string& line) {
  line.clear();
  if (position >= text.size()) return false;
  bool inside = false;
  bool first = true;
  while (position < text.size()) {
    size_t end = text.find(u'\n', position);
    const bool last = end == std::u16string::npos;
    if (last) end = text.size();
    if (!first) line += u'\n';
    first = false;
    for (size_t i = position; i < end; ++i) {
      if (text[i] != u'"') continue;
      if (inside && i + 1 < end && text[i + 1] == u'"') {
        ++i;
        continue;
      }
      inside = !inside;
    }
    line.append(text, position, end - position);
    position = last ? text.size() : end + 1;
    if (!inside) return true;
  }
  throw_failure(u"mms_string_unterminated", u"Unterminated MMS metadata string.");
}

MmsRow quoted_tokens(const std::u16string& line) {
  MmsRow tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != u'"') {
      ++i;
      continue;
    }
    std::u16string token;
    bool closed = false;
    for (++i; i < line.size(); ++i) {
      if (line[i] != u'"') {
        token += line[i];
        continue;
      }
      if (i + 1 < line.size() && line[i + 1] == u'"') {
        token += u'"';
        ++i;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    if (closed) tokens.push_back(std::move(token));
  }
  return tokens;
}

MmsRow find_mms_record(const std::u16string& text, const std::u16string& marker) {
  const size_t start = text.find(marker);
  if (start == std::u16string::npos) return {};
  size_t position = start;
  std::u16string line;
  while (read_mms_line(text, position, line)) {
    MmsRow tokens = quoted_tokens(line);
    if (!tokens.empty() && all_digits(tokens[0])) return tokens;
    if (line.size() > 5 && contains(line, u"{\"CRC\"")) return {};
  }
  return {};
}

AccountingSource scan_accounting_source(const std::u16string& text) {
  AccountingSource source;
  size_t position = 0;
  std::u16string line;
  bool started = false;
  int form_lines = 0;
  AccountingSection section = AccountingSection::none;
  while (read_mms_line(text, position, line)) {
    if (!started) {
      started = contains(line, u"{\"Buh\"");
      continue;
    }
    if (contains(line, u"{\"CRC\"")) break;
    if (section_marker(line, form_lines, section)) continue;
    if (line.size() < 2 || line[0] != u'{' || line[1] != u'"') continue;
    MmsRow tokens = quoted_tokens(line);
    if (tokens.empty() || !all_digits(tokens[0])) continue;
    file_record(source, section, std::move(tokens));
  }
  return source;
}

std::vector<application::MetadataObject> scan_md_objects(const std::u16string& text) {
  static const char16_t* const clearing[] = {
      u"{\"Consts\"",        u"{\"SbCnts\"",     u"{\"Catalogs\"",  u"{\"Documents\"",
      u"{\"Journalisters\"", u"{\"Journals\"",   u"{\"Registers\"", u"{\"Subconto\"",
      u"{\"Plans\"",         u"{\"EnumList\"",   u"{\"CJ\"",        u"{\"Calendars\"",
      u"{\"Algorithms\"",    u"{\"RecalcRules\""};
  std::vector<application::MetadataObject> objects;
  std::u16string kind;
  size_t position = 0;
  std::u16string line;
  while (read_mms_line(text, position, line)) {
    if (contains(line, u"{\"Reports\"") || contains(line, u"{\"ReportList\"")) {
      kind = u"report";
      continue;
    }
    if (contains(line, u"{\"Processings\"") || contains(line, u"{\"CalcVars\"")) {
      kind = u"processing";
      continue;
    }
    bool cleared = false;
    for (const char16_t* marker : clearing) {
      if (contains(line, marker)) {
        cleared = true;
        break;
      }
    }
    if (cleared) {
      kind.clear();
      continue;
    }
    if (kind.empty()) continue;
    MmsRow tokens = quoted_tokens(line);
    if (tokens.size() != 4 || !all_digits(tokens[0]) || tokens[1].empty() ||
        all_digits(tokens[1])) {
      continue;
    }
    bool known = false;
    for (const auto& object : objects) {
      if (object.kind == kind && object.id == tokens[0]) known = true;
    }
    if (known) continue;
    application::MetadataObject object;
    object.id = tokens[0];
    object.kind = kind;
    object.name = tokens[1];
    object.comment = tokens[2];
    object.synonym = tokens[3];
    object.presentation = tokens[3].empty() ? tokens[1] : tokens[3];
    objects.push_back(std::move(object));
  }
  return objects;
}

}  // namespace pelmora77::configuration_materializer
