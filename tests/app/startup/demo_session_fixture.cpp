// The demo session fixture.
#include "tests/app/startup/demo_session_fixture.h"

#include <gtest/gtest.h>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "metadata/src_loader/src_model_loader.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::test {

DemoSession::DemoSession(const std::u16string& user, const std::u16string& rights,
                         const std::u16string& interface_name) {
  src_ = dir_ / "Src";
  std::filesystem::copy(source_folder() / ".." / "tools" / "demo_base" / "Src", src_,
                        std::filesystem::copy_options::recursive);
  state.configuration_authority = kConfigurationSourceSrc;
  state.source_root_accepted = true;
  state.src_registration_active = true;
  state.source_root = std::make_shared<source::SrcWorkspace>();
  EXPECT_TRUE(source::check_src_root(*state.source_root, wide(src_)));
  state.selected_base.path = wide(dir_.path());
  state.current_base_path = state.selected_base.path;
  state.authorization_state = user.empty() ? 1 : 3;
  state.user_logged_in = !user.empty();
  state.login = user;
  state.user_rights_name = rights;
  state.user_interface_name = interface_name;
  reload_model();
}

void DemoSession::put(const std::u16string& relative, const std::string& utf8) const {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const std::optional<std::string> bytes = text::encode_cp1251_strict(utf8_to_utf16(crlf));
  ASSERT_TRUE(bytes.has_value());
  const std::filesystem::path path = src_ / std::filesystem::path(relative);
  std::filesystem::create_directories(path.parent_path());
  write_file(path, *bytes);
}

void DemoSession::reload_model() {
  source::SrcWorkspace workspace;
  ASSERT_TRUE(source::check_src_root(workspace, wide(src_)));
  auto model = std::make_shared<application::ApplicationModel>();
  application::load_src_application_model(*model, workspace, nullptr, {}, nullptr, nullptr,
                                          application::standard_src_load_steps());
  ASSERT_TRUE(model->indexable) << utf8_text(model->status_text);
  state.configuration_rights_loaded = model->rights_loaded;
  state.model = model;
  state.metadata_index = std::make_shared<metadata::MetadataUniverse>(model.get());
}

std::u16string wide_text(const std::string& utf8) { return utf8_to_utf16(utf8); }

std::string utf8_text(const std::u16string& value) { return utf16_to_utf8(value); }

}  // namespace pelmora77::test
