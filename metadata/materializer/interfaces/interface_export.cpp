// The walk over all interfaces of the configuration file. Decoding, graph checks and rendering
// come first and planning files last, so a fault in any interface leaves the candidate set as
// it was.
#include "metadata/materializer/interfaces/interface_export.h"

#include <map>
#include <utility>

#include "metadata/materializer/interfaces/interface_record.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/model/main_interface.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr char16_t kContentsPath[] = u"UserDef/Page.1/Container.Contents";

// The texts of one interface, rendered once for the plan and the files.
struct RenderedInterface {
  std::u16string commands;
  std::u16string menu;
  std::u16string panels;
  std::vector<uint8_t> bitmap;
};

std::u16string stream_path(const InterfaceRecord& record, const char16_t* stream) {
  return kInterfaceStorage + record.container + u"/" + stream;
}

void link_children(std::vector<InterfaceRecord>& records,
                   const std::map<std::u16string, size_t>& by_name,
                   std::vector<size_t>& parent_of) {
  parent_of.assign(records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].subordinate) continue;
    const auto parent = by_name.find(records[i].parent);
    if (parent == by_name.end() || parent->second == i) {
      throw_failure(u"interface_parent_missing",
                    records[i].name + u": parent interface is missing.");
    }
    parent_of[i] = parent->second;
    records[parent->second].children.push_back(i);
  }
}

void assign_folders(std::vector<InterfaceRecord>& records) {
  struct WorkItem {
    size_t index;
    std::u16string parent_folder;
    bool leaving;
  };
  std::vector<bool> done(records.size(), false);
  std::vector<WorkItem> stack;
  for (size_t i = records.size(); i-- > 0;) {
    if (!records[i].subordinate) stack.push_back({i, kInterfacesFolder, false});
  }
  while (!stack.empty()) {
    WorkItem item = std::move(stack.back());
    stack.pop_back();
    InterfaceRecord& record = records[item.index];
    if (item.leaving) {
      done[item.index] = true;
      continue;
    }
    record.folder = item.parent_folder + u"\\" + canonical_object_name(record.name);
    stack.push_back({item.index, u"", true});
    for (size_t c = record.children.size(); c-- > 0;) {
      stack.push_back({record.children[c], record.folder, false});
    }
  }
  for (const bool reached : done) {
    if (!reached) {
      throw_failure(u"interface_orphan", u"Interface graph contains an orphaned child.");
    }
  }
}

interface_layout::InterfaceSource source_of(const InterfaceRecord& record,
                                            const RenderedInterface& texts) {
  interface_layout::InterfaceSource source;
  source.name = record.name;
  source.commands_location = stream_path(record, u"Commands");
  source.commands_text = texts.commands;
  source.has_commands = true;
  if (!record.subordinate) {
    source.menu_location = stream_path(record, u"Page.1");
    source.panels_location = stream_path(record, u"Page.2");
    source.menu_text = texts.menu;
    source.panels_text = texts.panels;
    source.has_menu = true;
    source.has_panels = true;
    source.has_bitmap = !texts.bitmap.empty();
  }
  return source;
}

void plan_files(const InterfaceRecord& record, const RenderedInterface& texts,
                CandidateSet& candidates) {
  const std::u16string folder = record.folder + u"\\";
  add_candidate_text_file(candidates, folder + u"Команды.txt", u"interface-commands",
                          stream_path(record, u"Commands"), u"ui-commands-v1", texts.commands);
  if (record.subordinate) return;
  add_candidate_text_file(candidates, folder + u"Меню.txt", u"interface-menu",
                          stream_path(record, u"Page.1"), u"ui-menu-v1", texts.menu);
  add_candidate_text_file(candidates, folder + u"Панели.txt", u"interface-panels",
                          stream_path(record, u"Page.2"), u"ui-panels-v1", texts.panels);
  if (!texts.bitmap.empty()) {
    add_candidate_file(candidates, folder + u"Панели.bmp", u"interface-bitmap",
                       stream_path(record, u"Page.2"), u"page2-bitmap-tail-v1", texts.bitmap);
  }
}

// The interface entered through the model's own command reader, run on a scratch copy so that
// its findings and groups stay with this one interface.
void enter_into_model(const InterfaceRecord& record, const RenderedInterface& texts,
                      application::ApplicationModel& model) {
  application::ApplicationModel scratch;
  scratch.objects = model.objects;
  scratch.indexable = true;
  const std::u16string label = stream_path(record, u"Commands");
  application::InterfaceDefinition entry;
  entry.name = record.name;
  entry.caption = record.name;
  entry.location = {u"1Zu7.MD:" + label, 0};
  scratch.interfaces.push_back(std::move(entry));
  const auto counts = application::apply_interface_command_text(scratch, texts.commands, label);
  if (!record.commands.empty() && counts.recognised == 0) {
    scratch.add_diagnostic(
        u"md-interface-command-unclassified",
        u"Команды UserDef не были распознаны семантическим декодером; поток сохранён как "
        u"MD-ресурс.",
        {u"1Zu7.MD:" + label, 0});
  }
  model.interfaces.push_back(std::move(scratch.interfaces.front()));
  for (auto& diagnostic : scratch.diagnostics) model.diagnostics.push_back(std::move(diagnostic));
}

}  // namespace

std::vector<std::u16string> export_user_interfaces(const StreamIndex& index,
                                                   CandidateSet& candidates, bool validate,
                                                   application::ApplicationModel* model,
                                                   bool write_files, InterfacePlanList* plans) {
  const auto entries =
      parse_container_contents(require_stream(index, kContentsPath), kContentsPath);
  std::vector<InterfaceRecord> records;
  std::map<std::u16string, size_t> by_name;
  records.reserve(entries.size());
  for (const auto& entry : entries) {
    InterfaceRecord record = decode_interface_record(index, entry);
    if (record.name.empty() || !by_name.emplace(record.name, records.size()).second) {
      throw_failure(u"interface_identity_conflict", u"Duplicate or empty interface identity.");
    }
    records.push_back(std::move(record));
  }
  std::vector<size_t> parent_of;
  link_children(records, by_name, parent_of);
  assign_folders(records);

  std::vector<RenderedInterface> rendered(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    rendered[i].commands = render_interface_commands(records[i]);
    if (records[i].subordinate) continue;
    rendered[i].menu = render_interface_menu(records[i]);
    PanelsRendering panels = render_interface_panels(records[i]);
    rendered[i].panels = std::move(panels.text);
    rendered[i].bitmap = std::move(panels.bitmap);
  }
  if (validate || plans != nullptr) {
    for (size_t i = 0; i < records.size(); ++i) {
      std::vector<interface_layout::InterfaceSource> chain;
      // Every record reaches a main interface (the walk above proved it), so this ends.
      for (size_t member = i; member < records.size(); member = parent_of[member]) {
        chain.insert(chain.begin(), source_of(records[member], rendered[member]));
      }
      interface_layout::InterfacePlan plan = interface_layout::build_interface_plan(chain);
      if (validate && !plan.accepted) {
        throw_failure(u"interface_plan_rejected", records[i].name + u": " + plan.message);
      }
      if (plans != nullptr) plans->emplace_back(records[i].name, std::move(plan));
    }
  }
  if (write_files) {
    for (size_t i = 0; i < records.size(); ++i) plan_files(records[i], rendered[i], candidates);
  }
  std::vector<std::u16string> names;
  names.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    names.push_back(records[i].name);
    if (model != nullptr) enter_into_model(records[i], rendered[i], *model);
  }
  return names;
}

}  // namespace pelmora77::configuration_materializer
