// Writes of stored data from module code (see the header).
#include "runtime/module/module_writes.h"

#include <mutex>
#include <utility>

#include "core/text/text.h"
#include "data/dbf/writes/constants/constant_commit.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/view_only_flag.h"
#include "data/object_runtime/object_runtime.h"
#include "metadata/model/application_model.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

object_runtime::ObjectMutationContext next_module_mutation_context(RuntimeSessionState& session,
                                                                   std::string_view scope) {
  object_runtime::ObjectMutationContext context;
  std::lock_guard<std::recursive_mutex> lock(session.mutex);
  const uint64_t sequence = ++session.write_sequence;
  context.session = session.write_session;
  context.principal = session.write_principal;
  const std::u16string number = utf8_to_utf16(std::to_string(sequence));
  context.correlation = u"module:" + utf8_to_utf16(scope) + u":" + number;
  context.idempotency_key = u"module-write:" + session.write_session + u":" + number;
  context.request_sequence = sequence;
  return context;
}

ModuleWriteResult write_module_constant(const ModuleWriteTarget& target,
                                        const application::ConstantDefinition& constant,
                                        const value::V7Value& value,
                                        const std::optional<value::V7Date>& date) {
  const std::shared_ptr<RuntimeSessionState> session = target.session.lock();
  if (!session || target.base_directory.empty()) return {false, "constant-writer-unavailable"};
  const object_runtime::ObjectMutationContext context =
      next_module_mutation_context(*session, target.scope);
  data::ConstantEncodingContext encoding;
  encoding.account_reference_text = [base = target.base_directory](const value::V7Value& account) {
    return data::account_reference_text(base, account);
  };
  data::ConstantWriteResult result;
  data::write_constant_value(result, target.base_directory, encoding, constant, value, date,
                             {data::view_only_flag(), context.complete()});
  if (!result.ok)
    return {false,
            result.code.empty() ? "constant-storage-write-failed" : utf16_to_utf8(result.code)};
  return {true, "ok"};
}

ModuleWriteResult write_module_periodic_attribute(const ModuleWriteTarget& target,
                                                  const value::Reference& owner,
                                                  const application::MetadataParameter& attribute,
                                                  const value::V7Date& date,
                                                  const value::V7Value& value) {
  const std::shared_ptr<RuntimeSessionState> session = target.session.lock();
  std::shared_ptr<object_runtime::IObjectRuntime> runtime;
  if (session) {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    runtime = session->object_runtime;
  }
  if (!runtime) return {false, "catalog-runtime-unavailable"};
  const object_runtime::ObjectState loaded = runtime->load_catalog_object(owner);
  if (!loaded.ok || !loaded.catalog) {
    return {false,
            loaded.code.empty() || loaded.code == u"ok" ? "catalog-load-failed"
                                                        : utf16_to_utf8(loaded.code),
            true};
  }
  object_runtime::ObjectCommand command;
  command.kind = object_runtime::ObjectCommandKind::update;
  command.catalog = *loaded.catalog;
  // Only the setting changes: the element's fields are written as they are stored.
  command.catalog->fields.clear();
  object_runtime::PeriodicEntry entry;
  entry.reference = owner;
  entry.attribute = attribute.id;
  entry.value = value;
  entry.date = value::format_v7date_iso(date);
  command.catalog->periodic_entries = {std::move(entry)};
  const object_runtime::ObjectState written = runtime->execute_object_command(
      command, next_module_mutation_context(*session, target.scope));
  if (!written.ok) {
    return {false, written.code.empty() ? "catalog-write-failed" : utf16_to_utf8(written.code)};
  }
  return {true, "ok"};
}

}  // namespace pelmora77::module
