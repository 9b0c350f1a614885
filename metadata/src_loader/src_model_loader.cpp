// The source-tree loader: the object list grammar, the structure phase on its workers, the fixed
// order of the tree's readers and the binding of the collected forms to the model's fields.
#include "metadata/src_loader/src_model_loader.h"

#include <atomic>
#include <exception>
#include <map>
#include <set>
#include <thread>

#include "metadata/forms/control_classes.h"
#include "metadata/model/field_references.h"
#include "metadata/model/name_keys.h"
#include "metadata/model/src_accounting.h"
#include "metadata/model/src_rights_binding.h"
#include "metadata/source/module_inventory.h"
#include "metadata/source/source_text.h"
#include "metadata/src_loader/accounting_journal_objects.h"
#include "metadata/src_loader/object_list_entries.h"
#include "metadata/src_loader/object_structure_reader.h"
#include "metadata/src_loader/src_journal_definition.h"
#include "metadata/src_loader/src_reports_processings.h"
#include "metadata/src_loader/src_tree_files.h"
#include "metadata/src_loader/structure_phase.h"
#include "metadata/src_model/src_property_tree.h"
#include "metadata/src_model/src_property_values.h"

namespace pelmora77::application {
namespace {

const std::u16string index_file = u"ОбъектыМетаданных.txt";

using IndexState = ObjectListState;

bool is_known_root(const std::u16string& root) {
  static const std::set<std::u16string> roots = {
      u"Бухгалтерия", u"ГрафаОтбора", u"Документ",
      u"Журнал",      u"Задача",      u"Константа",
      u"Нумератор",   u"Обработка",   u"ОбщийРеквизитДокумента",
      u"Отчет",       u"Отчёт",       u"Перечисление",
      u"Справочник"};
  return roots.count(root) != 0;
}

// An object, attribute or list form line; the error text, empty on success.
std::u16string read_object_line(const std::u16string& id, const std::u16string& identity,
                                const std::vector<std::u16string>& segments, IndexState& state,
                                ApplicationModel& model) {
  const size_t count = segments.size();
  if (count > 4 || (count == 4 && segments[2] != u"Form") ||
      (count == 3 && segments[2] == u"Form")) {
    return u"Src: неподдерживаемая форма идентичности " + identity;
  }
  if (count == 2)
    return add_listed_object(id, segments, kind_from_russian_word(segments[0]), state, model);
  std::u16string error;
  MetadataObject* listed = find_listed_object(segments, state, model, &error);
  if (listed == nullptr) return error;
  MetadataObject& object = *listed;
  if (count == 3) return add_listed_attribute(id, identity, segments, object, state);
  if (object.kind == u"catalog" || object.kind == u"journal") {
    object.form_designations.forms.push_back({id, segments[3], identity, next_location(state)});
  }
  return {};
}

AccountingIdentity accounting_identity(const std::u16string& id, const std::u16string& identity,
                                       const std::vector<std::u16string>& segments) {
  AccountingIdentity record;
  record.id = id;
  record.identity = identity;
  record.identity_class = classify_accounting_identity(segments);
  if (segments.size() > 2 && segments[1] == u"ПланСчетов") record.chart = segments[2];
  if (record.identity_class == 1) {
    record.code = segments[4];
    for (size_t i = 5; i < segments.size(); ++i) record.code += u"." + segments[i];
  } else if (segments.size() > 2) {
    record.code = segments.back();
  }
  return record;
}

// One line of the object list; the error text, empty on success.
std::u16string read_index_line(const std::u16string& line, IndexState& state,
                               ApplicationModel& model) {
  const auto tokens = split_src_tokens(line);
  if (tokens.size() != 2) return u"Src: повреждённая строка ОбъектыМетаданных.txt";
  const std::u16string& id = tokens[0];
  const std::u16string& identity = tokens[1];
  if (!is_src_metadata_id(id))
    return u"Src: идентификатор метаданных не является десятичным: " + id;
  if (!state.ids.insert(id).second) {
    return u"Src: повторяющийся глобальный идентификатор метаданных " + id;
  }
  if (!state.identities.emplace(identity, id).second) {
    return u"Src: повторяющаяся глобальная идентичность " + identity;
  }
  const auto segments = split_identity(identity);
  if (has_empty_segment(segments)) return u"Src: пустой сегмент идентичности " + identity;
  if (segments.size() == 1) {
    if (identity == u"Задача" || identity == u"Бухгалтерия") return {};
    return u"Src: неполная идентичность " + identity;
  }
  if (skip_unsupported_identity(segments, state.display_path, state.ordinal, model)) return {};
  const std::u16string& root = segments[0];
  if (!is_known_root(root)) return u"Src: неизвестный корень идентичности " + root;
  if (root == u"Бухгалтерия") {
    AccountingIdentity record = accounting_identity(id, identity, segments);
    record.source = state.display_path;
    record.ordinal = state.ordinal++;
    model.accounting.identities.push_back(std::move(record));
    return {};
  }
  if (root == u"ОбщийРеквизитДокумента" && segments.size() == 2) {
    return add_common_attribute(id, segments[1], state, model);
  }
  if (!kind_from_russian_word(root).empty()) {
    return read_object_line(id, identity, segments, state, model);
  }
  return {};
}

std::u16string canonical_prefix(const MetadataObject& object) {
  if (object.kind == u"catalog") return u"Справочник.";
  if (object.kind == u"document") return u"Документ.";
  if (object.kind == u"journal") return u"Журнал.";
  if (object.kind == u"report") return u"Отчет.";
  return u"Обработка.";
}

void add_canonical_spellings(const ApplicationModel& model, SrcIdentityIndex& index) {
  for (const auto& object : model.objects) {
    const std::u16string name = canonical_prefix(object) + object.name;
    index.emplace(name, object.id);
    for (const auto& attribute : object.attributes) {
      index.emplace(name + u"." + attribute.name, attribute.id);
    }
  }
}

// The structure phase: every object read into its slot, then merged in object order. The error
// text, empty on success.
std::u16string run_structure_phase(ApplicationModel& model, source::SrcWorkspace& context,
                                   const SrcLoadOptions& options, const IndexState& state,
                                   SrcLoadTimings& timings,
                                   std::map<std::u16string, std::u16string>& document_journals,
                                   std::vector<source::ObjectFormResource>& collected) {
  const size_t objects = model.objects.size();
  size_t workers =
      options.worker_count == 2 || options.worker_count == 4 ? options.worker_count : 1;
  workers = std::max<size_t>(1, std::min(workers, objects));
  timings.object_count = static_cast<uint32_t>(objects);
  timings.worker_count = static_cast<uint32_t>(workers);
  LoadStopwatch stopwatch(&timings.structures_us);

  std::vector<SrcObjectParse> slots(objects);
  StructurePhaseContext phase{&model, &state.identities, &slots};
  if (workers == 1) {
    for (size_t i = 0; i < objects; ++i) parse_object_structure(i, context, phase);
  } else {
    auto contexts = open_structure_contexts(workers, context);
    if (!contexts.has_value()) return u"Src: изолированный контекст разбора объектов не открыт";
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        try {
          run_structure_worker(next, w, phase, *contexts);
        } catch (...) {
          failures[w] = std::current_exception();
        }
      });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures) {
      if (failure) return u"Src: сбой изолированного разбора описаний объектов";
    }
  }
  for (size_t i = 0; i < objects; ++i) {
    SrcObjectParse& slot = slots[i];
    if (!slot.error.empty()) return std::move(slot.error);
    model.objects[i] = std::move(slot.object);
    if (slot.has_journal_name) document_journals.emplace(model.objects[i].id, slot.journal_name);
    for (auto& diagnostic : slot.diagnostics) model.diagnostics.push_back(std::move(diagnostic));
    if (slot.has_form) collected.push_back(std::move(slot.form));
  }
  stopwatch.stop();
  return {};
}

bool constant_charts_resolve(ApplicationModel& model, std::u16string& failed) {
  for (auto& constant : model.constants) {
    if (constant.reference_kind != u"account" && constant.type_code != u"T") continue;
    const ChartOfAccountsDefinition* chart =
        model.find_chart_of_accounts(constant.reference_target);
    if (chart == nullptr || chart->id.empty()) {
      failed = constant.name;
      return false;
    }
    constant.reference_kind = u"account";
    constant.reference_target = chart->id;
    constant.reference_resolved = true;
  }
  return true;
}

// Runs the rights binder; a false answer or an exception is reported, never passed on.
void bind_rights(const SrcLoadStep& step, source::SrcWorkspace& context, ApplicationModel& model) {
  if (!step) return;
  std::u16string message;
  bool bound = false;
  try {
    bound = step(context, model, &message);
  } catch (const std::exception& error) {
    try {
      message = source::utf8_to_wide_strict(error.what());
    } catch (...) {
      message.clear();
    }
  } catch (...) {
    message.clear();
  }
  if (bound) return;
  model.rights_loaded = false;
  if (message.empty()) message = u"Профили прав отсутствуют; модель открыта без них.";
  model.add_diagnostic(u"src-rights-unavailable", message, {u"Src/Права", 0});
}

MetadataParameter* find_attribute_by_field(std::vector<MetadataParameter>& attributes,
                                           const std::u16string& field) {
  for (auto& attribute : attributes) {
    if (attribute.id == field) return &attribute;
  }
  for (auto& attribute : attributes) {
    if (attribute.name == field) return &attribute;
  }
  return nullptr;
}

bool reference_matches_type(const form::FormControl& control, const MetadataParameter& attribute) {
  const std::u16string& type = attribute.type_code;
  if (control.reference_kind == u"catalog") return type == u"B";
  if (control.reference_kind == u"document") return type == u"O" || type == u"Документ";
  if (control.reference_kind == u"enumeration") return type == u"E";
  return false;
}

// Binds one control of an owner's form; the error text, empty on success.
std::u16string bind_control(ApplicationModel& model, MetadataObject& owner,
                            const source::ObjectFormResource& resource,
                            form::FormControl& control) {
  const std::u16string& path =
      control.radio_group != 0 ? control.radio_data_path : control.data_path;
  auto field =
      resolve_object_field(model, resource.kind, resource.object_id, path, control.text_13);
  control.field_binding_done = true;
  if (!field.has_value()) {
    control.field_binding.reset();
    return {};
  }
  control.field_binding = *field;
  if (field->kind != field::form::attribute) return {};
  MetadataParameter* attribute = find_attribute_by_field(owner.attributes, field->name);
  if (attribute == nullptr && owner.kind == u"document") {
    attribute = find_attribute_by_field(model.common_attributes, field->name);
  }
  if (attribute == nullptr) return {};
  if (reference_matches_type(control, *attribute) && !control.value_type_object.empty()) {
    const bool found =
        control.reference_kind == u"enumeration"
            ? model.find_enumeration(control.value_type_object) != nullptr
            : model.find_object(control.reference_kind, control.value_type_object) != nullptr;
    const bool conflict = !attribute->reference_target.empty() &&
                          (attribute->reference_kind != control.reference_kind ||
                           attribute->reference_target != control.value_type_object);
    if (!found || conflict) {
      return u"Src: ссылочный тип формы не согласован;field=" + attribute->id + u";target=" +
             control.reference_kind + u":" + control.value_type_object + u";reason=" +
             (conflict ? u"conflicting-target" : u"target-not-found");
    }
    attribute->reference_kind = control.reference_kind;
    attribute->reference_target = control.value_type_object;
    attribute->reference_resolved = true;
  }
  form::resolve_reference_kind(control, *attribute);
  return {};
}

std::u16string bind_form_fields(ApplicationModel& model,
                                std::vector<source::ObjectFormResource>& collected) {
  for (auto& resource : collected) {
    MetadataObject* owner = nullptr;
    for (auto& object : model.objects) {
      if (object.kind == resource.kind && object.id == resource.object_id) {
        owner = &object;
        break;
      }
    }
    if (owner == nullptr) continue;
    for (auto& control : resource.description.controls) {
      std::u16string error = bind_control(model, *owner, resource, control);
      if (!error.empty()) return error;
    }
    resource.bound = true;
  }
  return {};
}

// The steps after the structure phase; the fatal message, empty when the load went through.
std::u16string run_tree_steps(ApplicationModel& model, source::SrcWorkspace& context,
                              const SrcPreloadResult* preload, const SrcLoadOptions& options,
                              const SrcLoadSteps& steps, IndexState& state,
                              const std::map<std::u16string, std::u16string>& document_journals,
                              SrcLoadTimings& timings) {
  LoadStopwatch files(&timings.tree_files_us);
  if (!read_src_enumerations(context, state.identities, &model)) {
    return u"Src: перечисления не разрешены по Перечисления.mdp";
  }
  if (!read_src_constants(context, state.identities, &model)) {
    return u"Src: константы не разрешены по Константы.mdp";
  }
  if (!read_src_numberers(context, state.identities, &model)) {
    return u"Src: нумераторы не разрешены по Нумераторы.mdp";
  }
  if (!read_src_selection_criteria(context, state.identities, &model)) {
    return u"Src: графы отбора не разрешены по ГрафыОтбораДокументов.mdp";
  }
  if (!read_src_common_document_fields(context, &model)) {
    return u"Src: общие реквизиты документов не инициализированы";
  }
  if (preload != nullptr) {
    model.task = preload->task;
    model.diagnostics.insert(model.diagnostics.end(), preload->diagnostics.begin(),
                             preload->diagnostics.end());
  } else if (!read_src_task_description(context, &model)) {
    return u"Src: свойства задачи не разрешены";
  }
  if (!resolve_aggregate_targets(&model)) {
    return u"Src: цель агрегатного типа справочника или перечисления не разрешена";
  }
  files.stop();

  LoadStopwatch accounting(&timings.accounting_us);
  if (steps.read_accounting) {
    std::u16string message;
    if (!steps.read_accounting(context, model, &message)) {
      return message.empty() ? u"Src: бухгалтерские метаданные не разрешены полностью" : message;
    }
  }
  for (auto& object : model.objects) {
    if (!resolve_attribute_charts(model, object.attributes)) {
      return u"Src: план счетов реквизита не разрешён " + object.name;
    }
  }
  if (!resolve_attribute_charts(model, model.common_attributes)) {
    return u"Src: план счетов общего реквизита документа не разрешён";
  }
  accounting.stop();

  LoadStopwatch journals(&timings.journals_us);
  JournalMembers members;
  assign_documents_to_journals(members, context, model, document_journals);
  for (const auto& object : model.objects) {
    if (object.kind != u"journal") continue;
    JournalDefinition definition =
        read_src_journal_definition(context, model, object, state.display_path, &members);
    if (!definition.membership_resolved || !definition.columns_resolved) {
      model.add_diagnostic(
          u"src-journal-definition-partial",
          u"Журнал объявлен, но его состав или дополнительные поля описаны не полностью.",
          {object_structure_path(object), 0});
    }
    model.journals.push_back(std::move(definition));
  }
  journals.stop();

  LoadStopwatch reports(&timings.reports_us);
  add_src_report_processing_objects(context, model);
  reports.stop();

  if (preload != nullptr) {
    model.modules = preload->modules;
    model.modules_complete = preload->modules_complete;
  } else if (options.build_module_inventory) {
    if (!source::build_module_inventory(context)) return u"Src: индекс модулей не разрешён";
    for (const auto& entry : context.module_inventory) {
      ModuleEntry module;
      module.module_name = entry.module_path;
      module.source_path = entry.module_path;
      module.source_digest = entry.source_digest;
      module.source_size = entry.source_size;
      module.ir_digest = entry.ir_digest;
      module.ir_path = entry.ir_path;
      module.compiler_version = entry.parser_version;
      module.cache_manifest_path = u"src/.lintra/ir-cache/manifest.tsv";
      model.modules.push_back(std::move(module));
    }
    model.modules_complete = context.inventory_built;
  }
  std::u16string failed_constant;
  if (!constant_charts_resolve(model, failed_constant)) {
    return u"Src: план счетов константы не разрешён " + failed_constant;
  }
  bind_rights(steps.bind_rights, context, model);
  return {};
}

bool preload_matches(const SrcPreloadResult* preload, const source::SrcWorkspace& context) {
  // The workspace keeps no revision text of its own; the root decides.
  return preload != nullptr && preload->valid && preload->root == context.root &&
         preload->revision.empty();
}

}  // namespace

int32_t classify_accounting_identity(const std::vector<std::u16string>& segments) {
  const size_t count = segments.size();
  const std::u16string none;
  const std::u16string& s1 = count > 1 ? segments[1] : none;
  if (s1 == u"ПланСчетов" && count == 3) return 0;
  if (s1 == u"ПланСчетов" && count >= 5 && segments[3] == u"Accounts") return 1;
  if (count == 3 && s1 == u"РеквизитСчета") return 2;
  if (count == 3 && s1 == u"ВидСубконто") return 3;
  if (count == 3 && s1 == u"Проводка") return 4;
  if (count == 3 && s1 == u"Операция") return 5;
  if (count >= 3 && s1 == u"ФормыСпискаСчетов") return 6;
  if (count >= 3 && s1 == u"ФормыСпискаПроводок") return 7;
  if (count == 2 && s1 == u"Валюта") return 8;
  return 9;
}

bool skip_unsupported_identity(const std::vector<std::u16string>& segments,
                               const std::u16string& display_path, int32_t ordinal,
                               ApplicationModel& model) {
  if (segments.empty() || segments[0] != u"Регистр") return false;
  if (segments.size() == 2) {
    model.add_diagnostic(u"src-register-unsupported",
                         u"Регистр «" + segments[1] +
                             u"» не поддерживается и не обрабатывается. Открытие остальных "
                             u"объектов базы продолжено.",
                         {display_path, ordinal});
  }
  return true;
}

void load_src_application_model(ApplicationModel& model, source::SrcWorkspace& context,
                                const SrcPreloadResult* preload, const SrcLoadOptions& options,
                                SrcLoadTimings* timings,
                                std::vector<source::ObjectFormResource>* forms,
                                const SrcLoadSteps& steps) {
  if (forms != nullptr) forms->clear();
  model = ApplicationModel{};
  SrcLoadTimings measured;
  measured.worker_count = options.worker_count;
  LoadStopwatch total(&measured.total_us);
  const auto finish = [&] {
    total.stop();
    copy_load_timings(measured, timings);
  };
  const SrcPreloadResult* reused = preload_matches(preload, context) ? preload : nullptr;

  IndexState state;
  std::u16string text;
  if (!context.valid ||
      !source::read_src_resource(context, index_file, &text, &state.display_path)) {
    model.status_text =
        context.last_error.empty() ? u"Src: ОбъектыМетаданных.txt не найден" : context.last_error;
    finish();
    return;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = trim_src_text(text.substr(start, end - start));
    if (!line.empty()) {
      std::u16string error = read_index_line(line, state, model);
      if (!error.empty()) {
        model.status_text = std::move(error);
        finish();
        return;
      }
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  model.accounting.from_source_tree = true;
  model.accounting.location = {state.display_path, 0};
  add_canonical_spellings(model, state.identities);

  std::map<std::u16string, std::u16string> document_journals;
  std::vector<source::ObjectFormResource> collected;
  std::u16string error =
      run_structure_phase(model, context, options, state, measured, document_journals, collected);
  if (error.empty()) {
    error =
        run_tree_steps(model, context, reused, options, steps, state, document_journals, measured);
  }
  if (!error.empty()) {
    model.status_text = std::move(error);
    finish();
    return;
  }
  model.indexable = !model.objects.empty();
  if (!model.indexable) {
    model.status_text = u"Src: ОбъектыМетаданных.txt не содержит прикладных объектов";
    finish();
    return;
  }
  error = bind_form_fields(model, collected);
  if (!error.empty()) {
    model.indexable = false;
    model.status_text = std::move(error);
    finish();
    return;
  }
  if (forms != nullptr) {
    if (!options.collect_forms) collected.clear();
    *forms = std::move(collected);
  }
  finish();
}

SrcLoadSteps standard_src_load_steps() {
  SrcLoadSteps steps;
  steps.read_accounting = [](source::SrcWorkspace& tree, ApplicationModel& model,
                             std::u16string* message) {
    SrcAccountingReaders readers;
    // The workspace has no revision text yet: designation keys are "<root>@".
    readers.designation = SrcDesignationContext{tree.root, {}};
    readers.read_attribute_node = [](const SrcPropertyNode& node, const std::u16string& resource,
                                     const ApplicationModel& owner, MetadataParameter& attribute,
                                     int32_t accounting_class) {
      return read_accounting_attribute_node(node, resource, owner, &attribute, accounting_class);
    };
    readers.read_presentation_fields =
        [](const SrcPropertyNode& node, const std::u16string& resource,
           const ApplicationModel& owner, std::vector<AccountingFieldBinding>& fields) {
          return read_presentation_fields_node(node, resource, owner, &fields);
        };
    readers.add_journal_objects = add_accounting_journal_objects;
    return read_src_accounting(tree, &model, readers, message);
  };
  steps.bind_rights = [](source::SrcWorkspace& tree, ApplicationModel& model,
                         std::u16string* message) {
    return bind_src_rights(tree, &model, message);
  };
  return steps;
}

}  // namespace pelmora77::application
