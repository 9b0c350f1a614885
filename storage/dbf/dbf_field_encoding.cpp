#include "storage/dbf/dbf_field_encoding.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "storage/dbf/dbf_text.h"

namespace pelmora77::database {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string character_text(const Field& field, const std::string& value) {
  std::string bytes = encode_dbf_text(value);
  if (bytes.size() > field.length) {
    throw std::runtime_error("string does not fit DBF field " + field.name);
  }
  bytes.resize(field.length, ' ');
  return bytes;
}

std::string date_text(const Field& field, const std::string& value) {
  std::string digits = trim_ascii_spaces(value);
  digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
  const bool valid = digits.size() == 8 && std::all_of(digits.begin(), digits.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  if (!valid) throw std::runtime_error("date must be YYYY-MM-DD for DBF field " + field.name);
  return digits;
}

std::string logical_text(const Field&, const std::string& value) {
  std::string word = trim_ascii_spaces(value);
  for (char& c : word) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (word == "true" || word == "1" || word == "t" || word == "yes") return "T";
  if (word == "false" || word == "0" || word == "f" || word == "no") return "F";
  throw std::runtime_error("invalid logical DBF value");
}

using Codec = std::function<std::string(const Field&, const std::string&)>;

const std::map<char, Codec>& codecs() {
  static const std::map<char, Codec> table = {
      {'C', character_text},     {'D', date_text},          {'L', logical_text},
      {'N', numeric_field_text}, {'F', numeric_field_text},
  };
  return table;
}

}  // namespace

std::string writable_field_text(const Field& field, const std::string& value) {
  const auto codec = codecs().find(ascii_upper(field.type));
  if (codec == codecs().end()) throw std::runtime_error("unsupported writable DBF field type");
  return codec->second(field, value);
}

}  // namespace pelmora77::database
