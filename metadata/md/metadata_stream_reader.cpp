// The main metadata stream reader: guards, line pass, block passes, reference resolution and the
// section readers in their fixed order.
#include "metadata/md/metadata_stream_reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "metadata/md/metadata_text.h"
#include "metadata/model/journal_semantics.h"
#include "metadata/model/links_and_numberers.h"
#include "metadata/model/main_interface.h"
#include "metadata/model/name_keys.h"
#include "metadata/model/object_list_traits.h"

namespace pelmora77::application {

namespace {

using Fields = std::vector<std::u16string>;

bool contains(const std::u16string& line, const char16_t* key) {
  return line.find(key) != std::u16string::npos;
}

// Calls visit(line, position) for each line of text[begin, end); a trailing CR is dropped and
// positions count from first_position, one per line feed.
template <typename Visit>
void for_each_line(const std::u16string& text, size_t begin, size_t end, int64_t first_position,
                   Visit visit) {
  int64_t position = first_position;
  size_t start = begin;
  while (start <= end) {
    size_t stop = text.find(u'\n', start);
    const bool last = stop == std::u16string::npos || stop >= end;
    if (last) stop = end;
    std::u16string line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    visit(line, static_cast<int32_t>(position));
    position += static_cast<int64_t>(line.size()) + 1;
    if (last) break;
    start = stop + 1;
  }
}

bool is_record_line(const std::u16string& line) { return line.rfind(u"{\"", 0) == 0; }

bool is_one(const Fields& f, size_t index) { return index < f.size() && f[index] == u"1"; }

// Type codes that name a reference: kind and, when field 7 is not "0", the target.
void set_reference(const Fields& f, const std::u16string& type_code, bool with_account_kinds,
                   std::u16string& kind, std::u16string& target) {
  const bool has_target = f[7] != u"0";
  if (type_code == u"B") {
    kind = u"catalog";
  } else if (type_code == u"E" && has_target) {
    kind = u"enumeration";
  } else if (with_account_kinds && type_code == u"T") {
    kind = u"account";
  } else if (with_account_kinds && type_code == u"O") {
    kind = u"document";
  } else {
    return;
  }
  if (has_target) target = trim_metadata_text(f[7]);
}

MetadataParameter read_attribute(const Fields& f, const std::u16string& object_kind, bool table,
                                 const SrcLocation& location) {
  MetadataParameter a;
  a.id = trim_metadata_text(f[0]);
  a.name = trim_metadata_text(f[1]);
  a.alias = a.name;
  a.title = f[3];
  a.synonym = f[3];
  a.comment = f[2];
  a.type_code = trim_metadata_text(f[4]);
  a.length = parse_non_negative_decimal(f[5]);
  a.precision = parse_non_negative_decimal(f[6]);
  a.non_negative = f[8] == u"1";
  a.digit_grouping = is_one(f, 9);
  a.periodic = object_kind == u"catalog" && f[10] == u"1";
  if (f.size() >= 17) {
    a.sorting = f[13] == u"1";
    a.selection = f[16] == u"1";
    a.manual_history_change = f[14] == u"1";
    a.history_by_documents = f[15] == u"1";
    a.for_item = f[11] == u"1";
    a.for_group = f[12] == u"1";
  }
  a.table_part = table;
  a.column_total = table && f[10] == u"1";
  set_reference(f, a.type_code, true, a.reference_kind, a.reference_target);
  a.location = location;
  return a;
}

struct LinePass {
  ApplicationModel& model;
  const std::u16string& stream;
  int state = 0;
  int64_t current = -1;
  bool in_form_list = false;
  bool in_field_list = false;
  bool in_table_fields = false;
  bool constants_seen = false;

  MetadataObject* current_object() {
    return current < 0 ? nullptr : &model.objects[static_cast<size_t>(current)];
  }

  void line(const std::u16string& text, int32_t position) {
    state = classify_metadata_section(text, state);
    if (state == 1) constants_seen = true;
    const SrcLocation location{stream, position};
    if (contains(text, u"{\"Form\"")) {
      in_form_list = current >= 0;
      in_field_list = false;
      in_table_fields = false;
    } else {
      if (contains(text, u"{\"Params\"") || contains(text, u"{\"Head Fields\"")) {
        in_table_fields = false;
        in_field_list = current >= 0;
      } else if (contains(text, u"{\"Table Fields\"")) {
        in_table_fields = true;
        in_field_list = current >= 0;
      } else if (in_form_list && current >= 0) {
        form_entry(text);
      }
      attribute(text, location);
    }
    if (is_record_line(text)) section_record(text, location);
  }

  void form_entry(const std::u16string& text) {
    const Fields f = split_quoted_fields(text);
    if (f.size() < 2 || !is_metadata_id_text(f[0])) return;
    // Only the first form entry of an object is looked at.
    if (f[1] == u"ФормаЭлемента" || f[1] == u"ФормаДокумента" || f[1] == u"ФормаОбъекта") {
      current_object()->main_form_id = f[0];
    }
    in_form_list = false;
  }

  void attribute(const std::u16string& text, const SrcLocation& location) {
    if (!in_field_list || current < 0 || !is_record_line(text)) return;
    const Fields f = split_quoted_fields(text);
    if (f.size() < 11 || !is_metadata_id_text(f[0]) || trim_metadata_text(f[1]).empty() ||
        is_metadata_id_text(f[4])) {
      return;
    }
    MetadataObject& object = *current_object();
    object.attributes.push_back(read_attribute(f, object.kind, in_table_fields, location));
  }

  void section_record(const std::u16string& text, const SrcLocation& location) {
    if (state == 1) return constant(split_quoted_fields(text), location);
    if (state == 8) return subconto_kind(split_quoted_fields(text), location);
    if (state >= 2 && state <= 6) object_line(split_quoted_fields(text), location);
  }

  void constant(const Fields& f, const SrcLocation& location) {
    if (f.size() < 11 || !is_metadata_id_text(f[0]) || trim_metadata_text(f[1]).empty()) return;
    ConstantDefinition c;
    c.id = trim_metadata_text(f[0]);
    c.name = trim_metadata_text(f[1]);
    c.presentation = pick_display_string(f);
    c.synonym = f[3];
    c.comment = f[2];
    c.type_code = trim_metadata_text(f[4]);
    c.length = parse_non_negative_decimal(f[5]);
    c.precision = parse_non_negative_decimal(f[6]);
    if (f[7] != u"0") c.aggregate_type = trim_metadata_text(f[7]);
    set_reference(f, c.type_code, false, c.reference_kind, c.reference_target);
    c.non_negative = f[8] == u"1";
    c.digit_grouping = f[9] == u"1";
    c.periodic = f[10] == u"1";
    c.location = location;
    const std::u16string key = compact_name_key(c.name);
    for (const ConstantDefinition& existing : model.constants) {
      if (existing.id == c.id || compact_name_key(existing.name) == key) {
        model.add_diagnostic(u"metadata-constant-duplicate",
                             u"Повторная запись константы пропущена.", location);
        return;
      }
    }
    model.constants.push_back(std::move(c));
  }

  void subconto_kind(const Fields& f, const SrcLocation& location) {
    if (f.size() < 8 || !is_metadata_id_text(f[0]) || trim_metadata_text(f[1]).empty()) return;
    SubcontoKindDefinition kind;
    kind.id = trim_metadata_text(f[0]);
    kind.name = trim_metadata_text(f[1]);
    kind.synonym = f[3];
    kind.comment = f[2];
    kind.type_code = trim_metadata_text(f[4]);
    set_reference(f, kind.type_code, false, kind.reference_kind, kind.reference_target);
    kind.location = location;
    for (const SubcontoKindDefinition& existing : model.accounting.subconto_kinds) {
      if (existing.id == kind.id) return;
    }
    model.accounting.subconto_kinds.push_back(std::move(kind));
  }

  void object_line(const Fields& f, const SrcLocation& location) {
    const bool short_list_entry =
        (state == 5 || state == 6) && (f.size() == 4 || (f.size() == 5 && f[4].empty()));
    if (!short_list_entry && (f.size() < 5 || !is_metadata_id_text(f[4]))) return;
    if (!is_metadata_id_text(f[0]) || f[1].empty() || is_metadata_id_text(f[1])) return;
    MetadataObject object;
    object.id = f[0];
    object.name = trim_metadata_text(f[1]);
    object.presentation = pick_display_string(f);
    object.comment = f[2];
    object.synonym = f[3];
    object.kind = object_kind_word(state);
    object.location = location;
    if (state == 2) catalog_fields(f, object, location);
    for (const MetadataObject& existing : model.objects) {
      if (existing.kind == object.kind && existing.id == object.id) {
        model.add_diagnostic(u"metadata-object-duplicate",
                             u"Повторная запись объекта метаданных пропущена.", location);
        current = -1;
        return;
      }
    }
    model.objects.push_back(std::move(object));
    current = static_cast<int64_t>(model.objects.size()) - 1;
    in_form_list = false;
    in_field_list = false;
    in_table_fields = false;
  }

  void catalog_fields(const Fields& f, MetadataObject& object, const SrcLocation& location) {
    if (f[4] != u"0") object.owner_id = trim_metadata_text(f[4]);
    if (f.size() > 12) {
      object.level_count = parse_non_negative_decimal(f[12]);
      object.hierarchical = object.level_count > 1;
    }
    if (f.size() <= 8) return;
    object.code_length = parse_non_negative_decimal(f[5]);
    object.code_series = f[6] == u"2";
    object.catalog_auto_numbering = f[8] == u"2";
    if (f[8] != u"1" && f[8] != u"2") {
      model.add_diagnostic(u"catalog-auto-number-invalid",
                           u"MD: некорректная автонумерация справочника.", location);
    }
  }
};

void resolve_catalog_owners(ApplicationModel& model) {
  for (MetadataObject& object : model.objects) {
    if (object.kind != u"catalog" || object.owner_id.empty()) continue;
    const MetadataObject* owner = nullptr;
    for (const MetadataObject& candidate : model.objects) {
      if (candidate.kind == u"catalog" && candidate.id == object.owner_id) {
        owner = &candidate;
        break;
      }
    }
    if (owner != nullptr) {
      object.owner_kind = u"catalog";
      object.owner_name = owner->name;
      continue;
    }
    model.add_diagnostic(u"metadata-catalog-owner-unresolved",
                         u"Владелец справочника не разрешен в метаданных.", object.location);
    object.owner_id.clear();
  }
}

void read_common_attributes(ApplicationModel& model, const MetadataStreamText& source) {
  const std::u16string& text = source.text;
  const size_t begin = text.find(u"{\"GenJrnlFldDef\"");
  if (begin == std::u16string::npos) return;
  size_t end = text.find(u"{\"DocSelRefObj\"", begin);
  if (end == std::u16string::npos) end = text.size();
  for_each_line(
      text, begin, end, static_cast<int64_t>(begin),
      [&](const std::u16string& line, int32_t position) {
        if (!is_record_line(line) || contains(line, u"{\"GenJrnlFldDef\"")) return;
        const Fields f = split_quoted_fields(line);
        if (f.size() < 11 || !is_metadata_id_text(f[0]) || trim_metadata_text(f[1]).empty()) return;
        MetadataParameter a;
        a.id = trim_metadata_text(f[0]);
        a.name = trim_metadata_text(f[1]);
        a.alias = a.name;
        a.title = f[3];
        a.synonym = f[3];
        a.comment = f[2];
        a.type_code = trim_metadata_text(f[4]);
        a.length = parse_non_negative_decimal(f[5]);
        a.precision = parse_non_negative_decimal(f[6]);
        a.non_negative = f[8] == u"1";
        a.digit_grouping = f[9] == u"1";
        a.selection = f[10] == u"1";
        set_reference(f, a.type_code, false, a.reference_kind, a.reference_target);
        a.location = {source.name, position};
        model.common_attributes.push_back(std::move(a));
      });
}

void read_enumerations(ApplicationModel& model, const MetadataStreamText& source) {
  model.enumerations.clear();
  const std::u16string& text = source.text;
  const size_t begin = text.find(u"{\"EnumList\"");
  if (begin == std::u16string::npos) return;
  const size_t reports = text.find(u"{\"ReportList\"", begin);
  const size_t plans = text.find(u"{\"Plans\"", begin);
  size_t end = std::min(reports, plans);
  if (end == std::u16string::npos) end = text.size();
  EnumerationDefinition* current = nullptr;
  for_each_line(
      text, begin, end, static_cast<int64_t>(begin),
      [&](const std::u16string& line, int32_t position) {
        if (!is_record_line(line) || contains(line, u"{\"EnumList\"") ||
            contains(line, u"{\"EnumVal\""))
          return;
        const Fields f = split_quoted_fields(line);
        if (f.size() < 5 || !is_metadata_id_text(f[0]) || trim_metadata_text(f[1]).empty()) return;
        const SrcLocation location{source.name, position};
        if (f.size() == 5 && f[4].empty()) {
          EnumerationDefinition e;
          e.id = trim_metadata_text(f[0]);
          e.name = trim_metadata_text(f[1]);
          e.synonym = f[3];
          e.comment = f[2];
          e.presentation = f[3].empty() ? e.name : f[3];
          e.location = location;
          model.enumerations.push_back(std::move(e));
          current = &model.enumerations.back();
          return;
        }
        if (f.size() < 6 || current == nullptr) return;
        EnumerationValue v;
        v.id = trim_metadata_text(f[0]);
        v.name = trim_metadata_text(f[1]);
        v.synonym = f[3];
        v.comment = f[2];
        v.presentation = f[4];
        v.location = location;
        current->values.push_back(std::move(v));
      });
}

bool names_account(const std::u16string& kind, const std::u16string& type_code) {
  if (kind == u"account") return true;
  const std::u16string key = compact_name_key(type_code);
  return key == u"счет" || key == u"account";
}

template <typename Entry>
void resolve_reference(const ApplicationModel& model, Entry& entry, bool accounts) {
  if (entry.reference_kind == u"catalog") {
    entry.reference_resolved = false;
    for (const MetadataObject& object : model.objects) {
      if (object.kind == u"catalog" && object.id == entry.reference_target)
        entry.reference_resolved = true;
    }
    return;
  }
  if (entry.reference_kind == u"enumeration") {
    entry.reference_resolved = false;
    for (const EnumerationDefinition& e : model.enumerations) {
      if (e.id == entry.reference_target) entry.reference_resolved = true;
    }
    return;
  }
  if (!accounts || !names_account(entry.reference_kind, entry.type_code)) return;
  const ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(entry.reference_target);
  if (chart == nullptr) return;
  entry.reference_kind = u"account";
  entry.reference_target = chart->id;
  entry.reference_resolved = true;
}

void resolve_references(ApplicationModel& model) {
  for (ConstantDefinition& c : model.constants) resolve_reference(model, c, true);
  for (SubcontoKindDefinition& k : model.accounting.subconto_kinds)
    resolve_reference(model, k, false);
  for (MetadataParameter& a : model.common_attributes) resolve_reference(model, a, true);
  for (MetadataObject& object : model.objects) {
    for (MetadataParameter& a : object.attributes) resolve_reference(model, a, true);
  }
}

bool fail_guard(ApplicationModel& model, const MetadataStreamText& source) {
  struct Guard {
    bool failed;
    const char16_t* code;
    const char16_t* status;
  };
  const Guard guards[] = {
      {source.truncated, u"metadata-stream-truncated",
       u"интерфейс конфигурации не распознан: передан усечённый поток метаданных"},
      {source.declared_length != 0 && source.declared_length != source.text.size(),
       u"metadata-stream-size-mismatch",
       u"интерфейс конфигурации не распознан: размер потока метаданных не совпадает"},
      {source.text.size() > kMetadataTextLimit, u"metadata-stream-limit",
       u"интерфейс конфигурации не распознан: поток метаданных превышает безопасный лимит"},
      {source.text.size() <= kMetadataTextLimit &&
           source.text.find(u"{\"MainDataContDef\"") == std::u16string::npos,
       u"metadata-signature-missing",
       u"интерфейс конфигурации не распознан: MainDataContDef отсутствует"},
  };
  for (const Guard& guard : guards) {
    if (!guard.failed) continue;
    model.status_text = guard.status;
    model.add_diagnostic(guard.code, guard.status, {source.name, 0});
    return true;
  }
  return false;
}

}  // namespace

int classify_metadata_section(const std::u16string& line, int previous) {
  struct Row {
    std::vector<const char16_t*> keys;
    int state;
  };
  static const Row kRows[] = {
      {{u"{\"Consts\""}, 1},
      {{u"{\"SbCnts\"", u"{\"Catalogs\""}, 2},
      {{u"{\"Documents\""}, 3},
      {{u"{\"Journalisters\"", u"{\"Journals\"", u"{\"DocumentJournals\""}, 4},
      {{u"{\"ReportList\"", u"{\"Reports\""}, 5},
      {{u"{\"Processings\"", u"{\"CalcVars\""}, 6},
      {{u"{\"SbKind\""}, 8},
      {{u"{\"EnumList\""}, 7},
      {{u"{\"Plans\"", u"{\"Registers\"", u"{\"Subconto\""}, 0},
  };
  if (line.find(u"{\"") == std::u16string::npos) return previous;
  for (const Row& row : kRows) {
    for (const char16_t* key : row.keys) {
      if (contains(line, key)) return row.state;
    }
  }
  return previous;
}

ApplicationModel parse_main_metadata_stream(const MetadataStreamText& source) {
  ApplicationModel model;
  if (fail_guard(model, source)) return model;
  LinePass pass{model, source.name};
  for_each_line(source.text, 0, source.text.size(), 0,
                [&](const std::u16string& line, int32_t position) { pass.line(line, position); });
  resolve_catalog_owners(model);
  read_common_attributes(model, source);
  read_enumerations(model, source);
  resolve_references(model);
  if (model.objects.empty()) {
    model.status_text = u"интерфейс конфигурации не распознан: прикладные объекты отсутствуют";
    model.add_diagnostic(u"metadata-objects-missing", model.status_text, {source.name, 0});
    return model;
  }
  model.constants_loaded = pass.constants_seen;
  JournalSemantics journals = read_journal_semantics(source.text, source);
  model.journals = std::move(journals.journals);
  model.journals_recognised = journals.recognised;
  read_object_list_sections(model, source);
  read_form_designations(model, source);
  read_document_kind_traits(model, source);
  read_links_and_numberers(model, source);
  model.diagnostics.insert(model.diagnostics.end(), journals.diagnostics.begin(),
                           journals.diagnostics.end());
  build_main_interface(model, source.name);
  model.indexable = true;
  return model;
}

}  // namespace pelmora77::application
