#include "app/launcher/state/launch_options.h"

#include <gtest/gtest.h>

#include "app/presentation/renderer_option.h"

namespace pelmora77 {
namespace {

const std::u16string kExeFolder = u"C:\\Program Files\\Pelmora";

ParsedCommandLine parse(std::vector<std::u16string> tail) {
  tail.insert(tail.begin(), u"C:\\Program Files\\Pelmora\\pelmora_dovoruzudi.exe");
  return parse_launch_arguments(tail, kExeFolder);
}

TEST(LaunchOptions, NoArgumentsGiveDefaults) {
  const ParsedCommandLine parsed = parse({});
  ASSERT_TRUE(parsed.accepted);
  EXPECT_EQ(parsed.options.bin_folder, kExeFolder);
  EXPECT_EQ(parsed.options.database, u"");
  EXPECT_FALSE(parsed.options.exclusive);
  EXPECT_EQ(parsed.options.renderer, 0);
  EXPECT_FALSE(parsed.options.credentials_given);
  EXPECT_TRUE(parsed.options.own_runtime_only);
}

TEST(LaunchOptions, AcceptedCommandLines) {
  struct Case {
    std::vector<std::u16string> args;
    std::function<void(const LaunchOptions&)> check;
  };
  const std::vector<Case> cases = {
      {{u"--database", u"D:\\Base", u"--exclusive", u"--login", u"Иванов"},
       [](const LaunchOptions& o) {
         EXPECT_EQ(o.database, u"D:\\Base");
         EXPECT_TRUE(o.exclusive);
         EXPECT_EQ(o.login, u"Иванов");
         EXPECT_TRUE(o.credentials_given);
         EXPECT_EQ(o.password, u"");
       }},
      {{u"--password", u""},
       [](const LaunchOptions& o) {
         EXPECT_TRUE(o.credentials_given);
         EXPECT_EQ(o.login, u"");
         EXPECT_EQ(o.password, u"");
       }},
      {{u"--renderer", u"html5"}, [](const LaunchOptions& o) { EXPECT_EQ(o.renderer, 1); }},
      {{u"--renderer", u"html5", u"--renderer", u"win32"},
       [](const LaunchOptions& o) { EXPECT_EQ(o.renderer, 0); }},
      {{u"C:\\Отчёты\\Report.ERT"},
       [](const LaunchOptions& o) { EXPECT_EQ(o.external_report, u"C:\\Отчёты\\Report.ERT"); }},
      {{u"--ert", u"a.txt"},
       [](const LaunchOptions& o) { EXPECT_EQ(o.external_report, u"a.txt"); }},
      {{u"--bin", u""}, [](const LaunchOptions& o) { EXPECT_EQ(o.bin_folder, kExeFolder); }},
      {{u"--bin", u"--database"},
       [](const LaunchOptions& o) {
         EXPECT_EQ(o.bin_folder, u"--database");
         EXPECT_EQ(o.database, u"");
       }},
      {{u"--database", u"A", u"--database", u"B"},
       [](const LaunchOptions& o) { EXPECT_EQ(o.database, u"B"); }},
      {{u"--gui", u"--own-only", u"--own-runtime"},
       [](const LaunchOptions& o) {
         EXPECT_EQ(o.bin_folder, kExeFolder);
         EXPECT_EQ(o.database, u"");
         EXPECT_FALSE(o.exclusive);
         EXPECT_EQ(o.renderer, 0);
       }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const ParsedCommandLine parsed = parse(cases[i].args);
    ASSERT_TRUE(parsed.accepted);
    cases[i].check(parsed.options);
  }
}

TEST(LaunchOptions, RefusedCommandLines) {
  const std::vector<std::vector<std::u16string>> refused = {
      {u"--renderer", u"HTML5"},
      {u"--renderer", u"opengl"},
      {u"--renderer", u"win32 "},
      {u"report.mxl"},
      {u"--database"},
      {u"--login"},
      {u"--renderer"},
      {u"--Exclusive"},
      {u"plain"},
      {u"dir.ert\\file"},
  };
  for (const auto& args : refused) {
    EXPECT_FALSE(parse(args).accepted) << std::string(args[0].begin(), args[0].end());
  }
}

TEST(LaunchOptions, RendererWordsAndModuleFolder) {
  int32_t renderer = 5;
  EXPECT_FALSE(parse_renderer_option(u"", renderer));
  EXPECT_EQ(renderer, 5);
  EXPECT_TRUE(parse_renderer_option(u"html5", renderer));
  EXPECT_EQ(renderer, 1);
  EXPECT_EQ(folder_of_module_path(u"C:\\Apps\\\\pelmora.exe"), u"C:\\Apps");
  EXPECT_EQ(folder_of_module_path(u"C:/Apps/bin/p.exe"), u"C:/Apps/bin");
  EXPECT_EQ(folder_of_module_path(u"C:\\p.exe"), u"C:\\");
  EXPECT_EQ(folder_of_module_path(u"p.exe"), u"");
}

}  // namespace
}  // namespace pelmora77
