// A stand-in for the native worker: answers the client's protocol lines on its standard input
// and output. The scenario comes where the client passes the legacy platform's folder
// (--native-bin): "full" advertises every operation and is write-ready, "unverified" advertises
// the catalog operations without write readiness, "refuse-open" refuses to open the base,
// "silent" never answers, "chatty" writes diagnostics before each reply, "crlf" ends its replies
// with CR LF and sends the handshake reply in two writes. The password "secret" is accepted.
#include <windows.h>

#include <string>

#include "app/startup/native_worker/native_worker_protocol.h"

namespace nw = pelmora77::native_worker;

namespace {

void write_all(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string envelope(const std::string& request, const std::string& op) {
  return "{\"protocol\":2,\"request_id\":\"" + nw::read_string(request, "request_id").value_or("") +
         "\",\"session_id\":\"" + nw::read_string(request, "session_id").value_or("") +
         "\",\"op\":\"" + op + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenario = "full";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--native-bin") scenario = argv[i + 1];
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const std::string end = scenario == "crlf" ? "}\r\n" : "}\n";
  std::string buffer;
  char chunk[1024];
  DWORD read = 0;
  while (ReadFile(in, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
    buffer.append(chunk, read);
    std::string line;
    while (nw::take_reply_line(buffer, &line) == nw::TakeLine::taken) {
      const std::string op = nw::read_string(line, "op").value_or("");
      if (scenario == "silent") continue;
      if (scenario == "chatty") write_all(err, std::string(3000, 'd') + "\n");
      std::string reply = envelope(line, op);
      if (op == "handshake") {
        reply += ",\"result\":\"ok\",\"capabilities\":[\"open\",\"session.authenticate\"," +
                 std::string("\"catalog.create\",\"catalog.create_group\",\"catalog.update\",") +
                 "\"catalog.mark_delete\",\"catalog.unmark_delete\",\"catalog.delete\"" +
                 (scenario == "unverified"
                      ? std::string()
                      : ",\"document.create\",\"document.update\",\"document.mark_delete\","
                        "\"document.unmark_delete\",\"accounting.operation.commit\"") +
                 "]" + (scenario == "unverified" ? "" : ",\"write_ready\":true");
        if (scenario == "crlf") {
          write_all(out, reply.substr(0, 20));
          Sleep(50);
          reply.erase(0, 20);
        }
      } else if (op == "open") {
        reply += scenario == "refuse-open"
                     ? ",\"result\":\"refused\",\"reason_code\":\"base-locked\""
                     : ",\"result\":\"ok\"";
      } else if (op == "session.authenticate") {
        reply += nw::read_string(line, "password") == "secret"
                     ? ",\"result\":\"ok\",\"auth_context\":\"context-1\""
                     : ",\"result\":\"refused\",\"reason_code\":\"bad-password\"";
      } else {
        reply += ",\"result\":\"ok\"";
      }
      write_all(out, reply + end);
      if (op == "close") return 0;
    }
  }
  return 0;
}
