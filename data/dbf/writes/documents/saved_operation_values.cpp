// Value texts of the saved operation header (see the header).
#include "data/dbf/writes/documents/saved_operation_values.h"

#include <string>

#include "core/text/text.h"

namespace pelmora77::data {

namespace {

void put_part(std::string& out, const std::string& part) {
  out += std::to_string(part.size());
  out += '|';
  out += part;
}

bool take_part(const std::string& text, size_t& position, std::string& part) {
  const size_t bar = text.find('|', position);
  if (bar == std::string::npos || bar == position || bar - position > 9) return false;
  size_t length = 0;
  for (size_t i = position; i < bar; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    length = length * 10 + static_cast<size_t>(text[i] - '0');
  }
  if (length > text.size() - bar - 1) return false;
  part = text.substr(bar + 1, length);
  position = bar + 1 + length;
  return true;
}

bool value_to_text(const value::V7Value& value, std::string& text, std::string& error) {
  if (value.has_reference) {
    text = "R:";
    put_part(text, std::to_string(value.kind));
    put_part(text, utf16_to_utf8(value.reference.object_kind));
    put_part(text, utf16_to_utf8(value.reference.metadata));
    put_part(text, utf16_to_utf8(value.reference.storage));
    put_part(text, value.reference.empty ? "1" : "0");
    return true;
  }
  switch (value.kind) {
    case value::kind::number:
      text = "N:" + utf16_to_utf8(value.number);
      return true;
    case value::kind::string:
    case value::kind::scalar:
    case value::kind::text:
      text = "S:" + utf16_to_utf8(value.text);
      return true;
    case value::kind::date:
      text = "D:" + utf16_to_utf8(value.date);
      return true;
    case value::kind::boolean:
      text = value.boolean ? "B:1" : "B:0";
      return true;
    case value::kind::none:
    case value::kind::undefined:
      text = "U:";
      return true;
    case value::kind::empty:
      text = "E:";
      return true;
    default:
      error = "saved-operation-header-field-invalid";
      return false;
  }
}

bool text_to_value(const std::string& text, value::V7Value& out, std::string& error) {
  error = "value-file-syntax-invalid";
  if (text.size() < 2 || text[1] != ':') return false;
  const std::string payload = text.substr(2);
  value::V7Value value;
  switch (text[0]) {
    case 'N':
      value.kind = value::kind::number;
      value.number = utf8_to_utf16(payload);
      value.text = value.number;
      break;
    case 'S':
      value.kind = value::kind::string;
      value.text = utf8_to_utf16(payload);
      break;
    case 'D':
      value.kind = value::kind::date;
      value.date = utf8_to_utf16(payload);
      break;
    case 'B':
      if (payload != "0" && payload != "1") return false;
      value.kind = value::kind::boolean;
      value.boolean = payload == "1";
      break;
    case 'U':
      if (!payload.empty()) return false;
      value.kind = value::kind::undefined;
      break;
    case 'E':
      if (!payload.empty()) return false;
      value.kind = value::kind::empty;
      break;
    case 'R': {
      size_t position = 2;
      std::string parts[5];
      for (std::string& part : parts) {
        if (!take_part(text, position, part)) return false;
      }
      if (position != text.size() || parts[0].empty() || parts[0].size() > 2 ||
          parts[0].find_first_not_of("0123456789") != std::string::npos) {
        return false;
      }
      value.kind = std::stoi(parts[0]);
      value.has_reference = true;
      value.reference.object_kind = utf8_to_utf16(parts[1]);
      value.reference.metadata = utf8_to_utf16(parts[2]);
      value.reference.storage = utf8_to_utf16(parts[3]);
      value.reference.empty = parts[4] == "1";
      if (!value.reference.storage.empty()) {
        value.reference.identity_mode = value::identity_mode::storage;
      }
      break;
    }
    default:
      return false;
  }
  error.clear();
  out = std::move(value);
  return true;
}

}  // namespace

SavedValueText saved_operation_value_text() {
  SavedValueText values;
  values.to_text = value_to_text;
  values.from_text = text_to_value;
  return values;
}

}  // namespace pelmora77::data
