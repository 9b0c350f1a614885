// Test helper program for the object runtime's race across processes:
//   save <base> <description> <storage> <text> <ready> <go>
// opens the base (its model from the demo description file), loads the goods element whose
// storage identity is given through an object runtime, creates the ready marker, waits for the
// go marker and saves the element with the new description text (again while the base is busy,
// unless the answer says the write was stored). Exit 0 when the save was stored, 2 when it was
// refused as a revision conflict, 1 on any other outcome; the code and message of every answer go
// to standard output and to "<ready>.log".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/object_runtime/object_runtime.h"
#include "data/object_runtime/object_state_helpers.h"
#include "platform/text_conversion.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace ort = pelmora77::object_runtime;
using pelmora77::platform::utf8_to_utf16;

namespace {

// Opening the session while the other process opens it too can meet its lock on the base
// ("LockFileEx failed: 33"); the race under test is the save, so the open is tried again.
std::shared_ptr<pelmora77::data::DbfApplicationDataSession> open_session_when_free(
    const std::u16string& base,
    const std::shared_ptr<pelmora77::application::ApplicationModel>& model) {
  for (int attempt = 0;; ++attempt) {
    try {
      return pelmora77::data::open_data_session(base, model, 1);
    } catch (const std::exception& error) {
      if (attempt >= 400 || std::string(error.what()) != "LockFileEx failed: 33") throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

int run_save(const std::vector<std::string>& args) {
  const std::u16string base = utf8_to_utf16(args[1]);
  auto model = std::make_shared<pelmora77::application::ApplicationModel>(
      pelmora77::demo::demo_model(pelmora77::demo::read_demo_description(utf8_to_utf16(args[2]))));
  const auto session = open_session_when_free(base, model);
  const auto provider = session->create_provider(base + u"/settings-" + utf8_to_utf16(args[4]));
  const std::shared_ptr<ort::IObjectRuntime> runtime =
      ort::make_session_object_runtime(*session, provider);
  const std::optional<pelmora77::value::Reference> element = pelmora77::make_context_reference(
      pelmora77::value::kind::catalog_reference, u"catalog", u"20", utf8_to_utf16(args[3]), {}, {});
  if (!element) return 1;
  // The other process may hold the base while it opens or loads: a busy base is asked again.
  ort::ObjectState loaded = runtime->load_catalog_object(*element);
  for (int attempt = 0; attempt < 1000 && loaded.code == u"storage-busy"; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loaded = runtime->load_catalog_object(*element);
  }
  if (!loaded.ok) {
    std::printf("load %s\n", pelmora77::utf16_to_utf8(loaded.code).c_str());
    return 1;
  }
  std::ofstream(args[5]) << "ready";
  for (int i = 0; i < 6000 && !std::filesystem::exists(args[6]); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ort::ObjectCommand save;
  save.kind = ort::ObjectCommandKind::update;
  save.catalog = loaded.catalog;
  for (ort::FieldValue& field : save.catalog->fields) {
    if (field.field != pelmora77::field::LogicalFieldRef::standard_field(2)) continue;
    field.value = pelmora77::value::V7Value{};
    field.value.kind = pelmora77::value::kind::string;
    field.value.text = utf8_to_utf16(args[4]);
  }
  const ort::ObjectMutationContext context{u"session", u"user", utf8_to_utf16(args[4]),
                                           utf8_to_utf16(args[4]), 1};
  // While the other process holds the base's write lock the provider answers "storage-busy";
  // a caller tries the same command again, as a card does when the user saves once more.
  // Every answer goes to "<ready>.log" as well, so that the test can show how an unexpected
  // outcome came about.
  std::ofstream log(args[5] + ".log");
  ort::ObjectState saved = runtime->execute_object_command(save, context);
  log << pelmora77::utf16_to_utf8(saved.code) << " committed=" << saved.committed << " "
      << pelmora77::utf16_to_utf8(saved.message) << "\n";
  for (int attempt = 0; attempt < 1000 && saved.code == u"storage-busy" && !saved.committed;
       ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    saved = runtime->execute_object_command(save, context);
    log << pelmora77::utf16_to_utf8(saved.code) << " committed=" << saved.committed << " "
        << pelmora77::utf16_to_utf8(saved.message) << "\n";
  }
  log.flush();
  std::printf("%s %s\n", pelmora77::utf16_to_utf8(saved.code).c_str(),
              pelmora77::utf16_to_utf8(saved.message).c_str());
  if (saved.ok || saved.committed) return 0;
  return saved.code == u"revision-conflict" ? 2 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 7 && args[0] == "save") return run_save(args);
  } catch (const std::exception& error) {
    std::printf("exception %s\n", error.what());
    return 1;
  }
  std::printf("usage: save <base> <description> <storage> <text> <ready> <go>\n");
  return 1;
}
