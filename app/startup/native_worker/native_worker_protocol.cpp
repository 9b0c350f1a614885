#include "app/startup/native_worker/native_worker_protocol.h"

#include <limits>

#include "core/text/text.h"

namespace pelmora77::native_worker {

std::string json_escape(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() + 8);
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string request_id(uint64_t request_number) {
  return "native-" + std::to_string(request_number);
}

std::string request_line(uint64_t request_number, std::string_view session_id, std::string_view op,
                         std::string_view arguments) {
  std::string line = "{\"protocol\":2,\"request_id\":\"" + request_id(request_number) +
                     "\",\"session_id\":\"" + json_escape(session_id) + "\",\"op\":\"" +
                     json_escape(op) + "\"";
  if (!arguments.empty()) {
    line += ',';
    line += arguments;
  }
  line += "}\n";
  return line;
}

TakeLine take_reply_line(std::string& buffer, std::string* line) {
  const size_t end = buffer.find('\n');
  if (end == std::string::npos)
    return buffer.size() > kMaxLine ? TakeLine::too_large : TakeLine::need_more;
  if (end > kMaxLine) return TakeLine::too_large;
  std::string taken = buffer.substr(0, end);
  if (!taken.empty() && taken.back() == '\r') taken.pop_back();
  if (!taken.empty() && !text::is_valid_utf8(taken)) return TakeLine::invalid_utf8;
  buffer.erase(0, end + 1);
  *line = std::move(taken);
  return TakeLine::taken;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skip_space(std::string_view text, size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

}  // namespace

size_t find_member(std::string_view line, std::string_view name) {
  int depth = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == '"' && depth == 1) {
      size_t end = i + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) return std::string_view::npos;
      const std::string_view token = line.substr(i + 1, end - i - 1);
      const size_t colon = skip_space(line, end + 1);
      if (token == name && colon < line.size() && line[colon] == ':')
        return skip_space(line, colon + 1);
      i = end;
    }
  }
  return std::string_view::npos;
}

std::optional<std::string> read_string(std::string_view line, std::string_view name) {
  size_t at = find_member(line, name);
  if (at == std::string_view::npos || at >= line.size() || line[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') return out;
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++at >= line.size()) return std::nullopt;
    switch (line[at]) {
      case '"':
        out += '"';
        break;
      case '/':
        out += '/';
        break;
      case '\\':
        out += '\\';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> read_unsigned(std::string_view line, std::string_view name) {
  size_t at = find_member(line, name);
  if (at == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  bool any = false;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
    const uint64_t digit = static_cast<uint64_t>(line[at] - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

std::optional<bool> read_boolean(std::string_view line, std::string_view name) {
  const size_t at = find_member(line, name);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view value = line.substr(at);
  if (value.substr(0, 4) == "true") return true;
  if (value.substr(0, 5) == "false") return false;
  return std::nullopt;
}

bool advertises(std::string_view reply, std::string_view op) {
  if (reply.size() <= 15) return false;
  constexpr std::string_view kList = "\"capabilities\":[";
  const size_t start = reply.find(kList);
  if (start == std::string_view::npos) return false;
  const size_t end = reply.find(']', start + kList.size());
  if (end == std::string_view::npos) return false;
  const std::string quoted = "\"" + std::string(op) + "\"";
  return reply.substr(start + kList.size(), end - start - kList.size()).find(quoted) !=
         std::string_view::npos;
}

bool write_ready(std::string_view reply) {
  return reply.find("\"write_ready\":true") != std::string_view::npos;
}

bool envelope_matches(std::string_view reply, uint64_t request_number, std::string_view session_id,
                      std::string_view op) {
  const std::optional<uint64_t> protocol = read_unsigned(reply, "protocol");
  const std::optional<std::string> id = read_string(reply, "request_id");
  const std::optional<std::string> session = read_string(reply, "session_id");
  const std::optional<std::string> reply_op = read_string(reply, "op");
  return protocol && *protocol == static_cast<uint64_t>(kProtocol) && id &&
         *id == request_id(request_number) && session && *session == session_id && reply_op &&
         *reply_op == op;
}

}  // namespace pelmora77::native_worker
