#include "app/startup/native_worker/win32/native_worker_client.h"

#include <windows.h>

#include <algorithm>

#include "app/startup/native_worker/native_worker_protocol.h"
#include "core/text/text.h"

namespace pelmora77::native_worker {
namespace {

constexpr DWORD kPipeBuffer = 65536;
constexpr size_t kMaxTextBytes = 16384;

void wipe(std::string& text) {
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

bool bounded_utf8(const std::string& text, size_t min, size_t max) {
  return text.size() >= min && text.size() <= max && pelmora77::text::is_valid_utf8(text);
}

}  // namespace

struct NativeWorkerClient::State {
  NativeWorkerOptions options;
  std::string auth_context;
  std::string status = "native-worker-not-started";
  uint64_t request_counter = 0;
  bool started = false;
  CapabilityFlags flags;
  HANDLE job = nullptr;
  HANDLE process = nullptr;
  HANDLE request_write = nullptr;
  HANDLE reply_read = nullptr;
  HANDLE diagnostics_read = nullptr;
  std::string pending;
};

NativeWorkerClient::NativeWorkerClient(NativeWorkerOptions options)
    : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
}

NativeWorkerClient::~NativeWorkerClient() { close(); }

const std::string& NativeWorkerClient::status() const { return state_->status; }
const CapabilityFlags& NativeWorkerClient::flags() const { return state_->flags; }
const std::string& NativeWorkerClient::password_left() const { return state_->options.password; }
uint64_t NativeWorkerClient::request_counter() const { return state_->request_counter; }

bool NativeWorkerClient::is_running() const { return state_ != nullptr && state_->started; }

void NativeWorkerClient::release() {
  State& s = *state_;
  close_handle(s.request_write);
  close_handle(s.reply_read);
  close_handle(s.diagnostics_read);
  close_handle(s.process);
  close_handle(s.job);  // ends any process still in the job
  s.started = false;
  s.flags = CapabilityFlags();
  s.pending.clear();
  wipe(s.auth_context);
}

void NativeWorkerClient::close() {
  if (state_ == nullptr) return;
  State& s = *state_;
  if (s.started && s.request_write != nullptr) {
    std::string reply, error;
    send_request("close", "", &reply, &error);
    if (s.process != nullptr && WaitForSingleObject(s.process, 100) != WAIT_OBJECT_0)
      TerminateProcess(s.process, 1460);
  }
  release();
  wipe(s.options.password);
}

bool NativeWorkerClient::read_reply(std::string* reply, std::string* error) {
  State& s = *state_;
  const uint64_t deadline = GetTickCount64() + s.options.reply_timeout_ms;
  for (;;) {
    switch (take_reply_line(s.pending, reply)) {
      case TakeLine::taken:
        return true;
      case TakeLine::too_large:
        *error = kResponseTooLarge;
        return false;
      case TakeLine::invalid_utf8:
        *error = kResponseInvalidUtf8;
        return false;
      case TakeLine::need_more:
        break;
    }
    if (GetTickCount64() >= deadline) {
      *error = kTransportTimeout;
      return false;
    }
    DWORD available = 0;
    for (;;) {
      if (!PeekNamedPipe(s.reply_read, nullptr, 0, nullptr, &available, nullptr)) {
        *error = kTransportTimeout;
        return false;
      }
      if (available > 0) break;
      if (WaitForSingleObject(s.process, 0) == WAIT_OBJECT_0 || GetTickCount64() >= deadline) {
        *error = kTransportTimeout;
        return false;
      }
      Sleep(10);
    }
    char chunk[2048];
    DWORD read = 0;
    const DWORD wanted = std::min<DWORD>(available, sizeof(chunk));
    if (!ReadFile(s.reply_read, chunk, wanted, &read, nullptr) || read == 0) {
      *error = kPipeClosed;
      return false;
    }
    s.pending.append(chunk, read);
    // The worker's diagnostics carry no meaning: drained so that the worker never blocks on them.
    for (;;) {
      DWORD diagnostics = 0;
      if (!PeekNamedPipe(s.diagnostics_read, nullptr, 0, nullptr, &diagnostics, nullptr) ||
          diagnostics == 0)
        break;
      char dropped[512];
      DWORD got = 0;
      if (!ReadFile(s.diagnostics_read, dropped, std::min<DWORD>(diagnostics, sizeof(dropped)),
                    &got, nullptr) ||
          got == 0)
        break;
    }
  }
}

bool NativeWorkerClient::send_request(std::string_view op, std::string_view arguments,
                                      std::string* reply, std::string* error) {
  State& s = *state_;
  if (!s.started || s.process == nullptr || s.request_write == nullptr || s.reply_read == nullptr) {
    *error = kNotStarted;
    return false;
  }
  const uint64_t number = ++s.request_counter;
  std::string line = request_line(number, s.options.session_id, op, arguments);
  if (line.size() > kMaxLine) {
    wipe(line);
    *error = kRequestTooLarge;
    return false;
  }
  DWORD written = 0;
  const bool wrote =
      WriteFile(s.request_write, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size();
  wipe(line);  // the authentication request carries the password
  if (!wrote) {
    *error = kPipeWriteFailed;
    return false;
  }
  if (!read_reply(reply, error)) return false;
  if (!envelope_matches(*reply, number, s.options.session_id, op)) {
    *error = kProtocolMismatch;
    return false;
  }
  return true;
}

bool NativeWorkerClient::start(std::string* status) {
  if (status != nullptr) status->clear();
  State& s = *state_;
  if (s.started) return true;
  auto finish = [&](std::string code, bool ok) {
    s.status = std::move(code);
    if (status != nullptr) *status = s.status;
    return ok;
  };
  auto fail_closed = [&](std::string code) {
    close();
    return finish(std::move(code), false);
  };
  NativeWorkerOptions& o = s.options;
  if (o.worker_path.empty() || o.database_path.empty() || !bounded_utf8(o.session_id, 1, 512) ||
      !bounded_utf8(o.principal_id, 1, 512) || (o.anonymous && o.principal_id != "anonymous") ||
      !bounded_utf8(o.password, 0, kMaxTextBytes) || o.reply_timeout_ms == 0) {
    wipe(o.password);
    return finish("native-worker-options-invalid", false);
  }

  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE request_read = nullptr, reply_write = nullptr, diagnostics_write = nullptr;
  auto close_child_ends = [&] {
    close_handle(request_read);
    close_handle(reply_write);
    close_handle(diagnostics_write);
  };
  if (!CreatePipe(&request_read, &s.request_write, &inherit, kPipeBuffer) ||
      !CreatePipe(&s.reply_read, &reply_write, &inherit, kPipeBuffer) ||
      !CreatePipe(&s.diagnostics_read, &diagnostics_write, &inherit, kPipeBuffer) ||
      !SetHandleInformation(s.request_write, HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(s.reply_read, HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(s.diagnostics_read, HANDLE_FLAG_INHERIT, 0)) {
    close_child_ends();
    release();
    wipe(o.password);
    return finish("native-pipe-create-failed", false);
  }
  s.job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (s.job == nullptr ||
      !SetInformationJobObject(s.job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    close_child_ends();
    release();
    wipe(o.password);
    return finish("native-job-create-failed", false);
  }

  std::wstring command = L"\"" + wide(o.worker_path) + L"\"";
  if (!o.native_bin_folder.empty())
    command += L" --native-bin \"" + wide(o.native_bin_folder) + L"\"";
  std::wstring folder = wide(o.worker_path);
  const size_t cut = folder.find_last_of(L"\\/");
  folder = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = request_read;
  startup.hStdOutput = reply_write;
  startup.hStdError = diagnostics_write;
  PROCESS_INFORMATION process{};
  const std::wstring application = wide(o.worker_path);
  const BOOL created =
      CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  close_child_ends();
  if (!created) {
    release();
    wipe(o.password);
    return finish("native-process-create-failed", false);
  }
  if (!AssignProcessToJobObject(s.job, process.hProcess)) {
    TerminateProcess(process.hProcess, 1067);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    release();
    wipe(o.password);
    return finish("native-process-create-failed", false);
  }
  CloseHandle(process.hThread);
  s.process = process.hProcess;
  s.started = true;

  std::string reply, error;
  if (!send_request("handshake", "", &reply, &error) || read_string(reply, "result") != "ok" ||
      !advertises(reply, "open") || !advertises(reply, "session.authenticate"))
    return fail_closed(error.empty() ? "native-handshake-invalid" : error);
  CapabilityFlags flags;
  flags.write_ready = write_ready(reply);
  flags.advertised_catalog_create =
      advertises(reply, "catalog.create") && advertises(reply, "catalog.create_group");
  flags.advertised_catalog_update = advertises(reply, "catalog.update");
  flags.advertised_catalog_delete_marks =
      advertises(reply, "catalog.mark_delete") && advertises(reply, "catalog.unmark_delete");
  flags.advertised_catalog_delete = advertises(reply, "catalog.delete");
  flags.advertised_document_write =
      advertises(reply, "document.create") && advertises(reply, "document.update");
  flags.advertised_document_delete_marks =
      advertises(reply, "document.mark_delete") && advertises(reply, "document.unmark_delete");
  flags.advertised_accounting_commit = advertises(reply, "accounting.operation.commit");
  flags.advertised_number_preview = advertises(reply, "object.number_preview");

  const std::string database = utf16_to_utf8(o.database_path);
  if (database.empty() || !bounded_utf8(database, 1, kMaxTextBytes))
    return fail_closed("native-database-invalid");
  reply.clear();
  error.clear();
  if (!send_request("open",
                    "\"mode\":\"DOVORUZUDI\",\"database\":\"" + json_escape(database) + "\"",
                    &reply, &error) ||
      read_string(reply, "result") != "ok") {
    if (!error.empty()) return fail_closed(error);
    return fail_closed(read_string(reply, "reason_code").value_or("native-open-failed"));
  }

  std::string arguments =
      o.anonymous ? "\"anonymous\":true,\"password\":\"" + json_escape(o.password) + "\""
                  : "\"principal_id\":\"" + json_escape(o.principal_id) + "\",\"password\":\"" +
                        json_escape(o.password) + "\"";
  wipe(o.password);
  reply.clear();
  error.clear();
  const bool authenticated = send_request("session.authenticate", arguments, &reply, &error);
  wipe(arguments);
  if (!authenticated || read_string(reply, "result") != "ok") {
    if (!error.empty()) return fail_closed(error);
    return fail_closed(read_string(reply, "reason_code").value_or("native-authentication-failed"));
  }
  std::optional<std::string> context = read_string(reply, "auth_context");
  if (!context || !bounded_utf8(*context, 1, 512))
    return fail_closed("native-authentication-response-invalid");
  s.auth_context = std::move(*context);

  flags.catalog_create = flags.write_ready && flags.advertised_catalog_create;
  flags.catalog_update = flags.write_ready && flags.advertised_catalog_update;
  flags.catalog_delete_marks = flags.write_ready && flags.advertised_catalog_delete_marks;
  flags.catalog_delete = flags.write_ready && flags.advertised_catalog_delete;
  flags.catalog_writes = flags.catalog_create || flags.catalog_update ||
                         flags.catalog_delete_marks || flags.catalog_delete;
  flags.document_writes = flags.write_ready && flags.advertised_document_write;
  flags.document_delete_marks = flags.write_ready && flags.advertised_document_delete_marks;
  flags.accounting_commit = flags.write_ready && flags.advertised_accounting_commit;
  flags.number_preview = flags.advertised_number_preview;
  s.flags = flags;
  const bool verified = flags.catalog_writes || flags.document_writes ||
                        flags.document_delete_marks || flags.accounting_commit ||
                        flags.number_preview;
  return finish(verified ? "ok" : "abi_unverified", true);
}

void NativeWorkerClient::describe_capabilities(data::ProviderCapabilities& capabilities) {
  capabilities = data::ProviderCapabilities();
  capabilities.identifier = u"native-worker-v2";
  capabilities.version = 2;
  capabilities.note =
      u"isolated Windows x86 worker; operation replies are validated before success";
  if (state_ == nullptr) return;
  const CapabilityFlags& f = state_->flags;
  capabilities.flags[8] = f.catalog_create;
  capabilities.flags[9] = f.catalog_update;
  capabilities.flags[10] = f.catalog_delete_marks;
  capabilities.flags[11] = f.catalog_delete;
  capabilities.flags[12] = f.catalog_writes;
  capabilities.flags[13] = f.document_writes;
  capabilities.flags[15] = f.document_delete_marks;
  capabilities.flags[16] = f.accounting_commit;
}

}  // namespace pelmora77::native_worker
