#include "tests/support/users_file_writer.h"

namespace pelmora77::test {
namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_string(std::vector<uint8_t>& out, const std::string& text) {
  if (text.size() < 0xFF) {
    out.push_back(static_cast<uint8_t>(text.size()));
  } else {
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
  }
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> user_page_bytes(const UserFixture& user) {
  std::vector<uint8_t> out;
  put_u32(out, 1);
  put_u32(out, 0);
  put_string(out, user.password_field);
  if (user.short_form) {
    out.push_back(0);
    if (!user.optional_text.empty()) put_string(out, user.optional_text);
    put_u32(out, user.optional_text.empty() ? 1 : 0);
  } else {
    put_string(out, user.full_name);
    put_string(out, user.optional_text);
    put_u32(out, 0);
  }
  put_string(out, user.interface_name);
  put_string(out, user.rights_name);
  put_u32(out, 0);
  return out;
}

CompoundFileWriter users_file_writer(const std::vector<UserFixture>& users) {
  CompoundFileWriter writer;
  std::string contents = "{\"Container.Contents\"";
  for (size_t i = 0; i < users.size(); ++i) {
    const std::string page = "Page." + std::to_string(i + 1);
    contents += ",{\"UserDef\",\"" + page + "\",\"" + users[i].name + "\",\"\"}";
    writer.add_stream(std::u16string(page.begin(), page.end()), user_page_bytes(users[i]));
  }
  writer.add_stream(u"Container.Contents", contents + "}");
  return writer;
}

}  // namespace pelmora77::test
