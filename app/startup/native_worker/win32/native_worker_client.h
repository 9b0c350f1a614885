// The client of the native worker: the outside process pelmora77_native_worker.exe, started in a
// job object (so it cannot outlive the client) and spoken to over three anonymous pipes with the
// line protocol of native_worker_protocol.h. Started while a base is entered in the own runtime
// when the legacy platform is installed; attached to the data provider as its backend hooks
// while it runs. All calls are synchronous and belong to the UI thread.
//
// Promises:
//  - The password is wiped from the options as soon as the authentication request is built, and
//    on every failed start; close wipes the auth context as well.
//  - A failed start always ends closed: no process, pipe or job handle is left.
//  - close is safe to call repeatedly and on a client that never started; the destructor
//    closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/startup/native_worker/native_worker_session.h"

namespace pelmora77::native_worker {

struct NativeWorkerOptions {
  std::u16string worker_path;
  std::u16string native_bin_folder;  // may be empty
  std::u16string database_path;
  std::string session_id;    // UTF-8
  std::string principal_id;  // UTF-8: the user, or "anonymous"
  std::string password;      // UTF-8; wiped once the authentication request is built
  bool anonymous = false;
  std::string correlation_id;  // UTF-8
  uint32_t reply_timeout_ms = 5000;
};

struct CapabilityFlags {
  bool write_ready = false;
  bool advertised_catalog_create = false;
  bool advertised_catalog_update = false;
  bool advertised_catalog_delete_marks = false;
  bool advertised_catalog_delete = false;
  bool advertised_document_write = false;
  bool advertised_document_delete_marks = false;
  bool advertised_accounting_commit = false;
  bool advertised_number_preview = false;
  bool catalog_create = false;
  bool catalog_update = false;
  bool catalog_delete_marks = false;
  bool catalog_delete = false;
  bool catalog_writes = false;
  bool document_writes = false;
  bool document_delete_marks = false;
  bool accounting_commit = false;
  bool number_preview = false;
};

class NativeWorkerClient : public INativeWorkerSession {
 public:
  explicit NativeWorkerClient(NativeWorkerOptions options);
  ~NativeWorkerClient() override;
  NativeWorkerClient(const NativeWorkerClient&) = delete;
  NativeWorkerClient& operator=(const NativeWorkerClient&) = delete;

  // "ok" or "abi_unverified" in *status on success, the failure code otherwise; true at once
  // (status empty) when already started.
  bool start(std::string* status);
  void close() override;
  bool is_running() const override;

  void describe_capabilities(data::ProviderCapabilities& capabilities) override;

  // One exchange: the request written, one reply line read and its envelope checked.
  bool send_request(std::string_view op, std::string_view arguments, std::string* reply,
                    std::string* error);
  bool read_reply(std::string* reply, std::string* error);

  const std::string& status() const;
  const CapabilityFlags& flags() const;
  // For tests: what is left of the password in the options (empty once wiped).
  const std::string& password_left() const;
  uint64_t request_counter() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  void release();
};

}  // namespace pelmora77::native_worker
