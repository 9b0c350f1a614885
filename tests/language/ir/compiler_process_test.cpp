// Running the module compiler as a child process: the search order, the fingerprint of its
// build, and every outcome of a run (IR, nothing, too much, a failing exit, a hang ended at the
// time limit), with a stand-in compiler that behaves as each test asks and our real compiler.
#include "language/ir/compiler_process.h"

#include <gtest/gtest.h>

#include <chrono>

#include "language/ir/ir_decoder.h"
#include "platform/environment.h"
#include "tests/language/ir/ir_test_support.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::module_ir {
namespace {

const std::string kProcessText = "Процедура Выполнить()\n  Сообщить(1 + 2);\nКонецПроцедуры\n";

// Sets an environment variable for the test's lifetime.
class ScopedVariable {
 public:
  ScopedVariable(std::u16string_view name, const std::optional<std::u16string>& value)
      : name_(name), old_(platform::get_environment_variable(name)) {
    platform::set_environment_variable(name_, value);
  }
  ~ScopedVariable() { platform::set_environment_variable(name_, old_); }

 private:
  std::u16string name_;
  std::optional<std::u16string> old_;
};

CompilerDescriptor descriptor_for(const std::u16string& path) {
  return {path, compute_compiler_fingerprint(path)};
}

TEST(CompilerProcess, RunOutcomesGiveTheirCodes) {
  const struct {
    const char16_t* mode;
    const char* error;
    size_t output;
  } cases[] = {
      {u"nothing", "module-ir-compiler-failed:0", 0},
      {u"exit-3", "module-ir-compiler-failed:3", 0},
      {u"bytes-33554432", "", 33554432},
      {u"bytes-33554433", "module-ir-compiler-output-failed", 0},
  };
  const CompilerDescriptor compiler = descriptor_for(test::fake_compiler_path());
  ASSERT_TRUE(compiler.usable());
  for (const auto& c : cases) {
    ScopedVariable mode(u"PELMORA77_FAKE_COMPILER_MODE", std::u16string(c.mode));
    std::string ir = "old";
    std::string error;
    const bool ok = run_compiler(compiler, kProcessText.data(), kProcessText.size(), &ir, &error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ir.size(), c.output) << c.error;
  }
}

TEST(CompilerProcess, AHungCompilerIsEndedAtTheTimeLimit) {
  ScopedVariable mode(u"PELMORA77_FAKE_COMPILER_MODE", std::u16string(u"hang"));
  set_compiler_time_limit_ms(700);
  const auto start = std::chrono::steady_clock::now();
  std::string ir;
  std::string error;
  // A text larger than any pipe buffer: the write itself must not hang either.
  const std::string large(4 << 20, 'x');
  EXPECT_FALSE(run_compiler(descriptor_for(test::fake_compiler_path()), large.data(), large.size(),
                            &ir, &error));
  set_compiler_time_limit_ms(0);
  EXPECT_EQ(error, "module-ir-compiler-timed-out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(CompilerProcess, OurCompilerWritesIrOfTheText) {
  const CompilerDescriptor compiler = descriptor_for(test::real_compiler_path());
  ASSERT_TRUE(compiler.usable());
  std::string ir;
  std::string error;
  ASSERT_TRUE(run_compiler(compiler, kProcessText.data(), kProcessText.size(), &ir, &error))
      << error;
  Module module;
  ASSERT_TRUE(decode_module(reinterpret_cast<const uint8_t*>(ir.data()), ir.size(),
                            test::digest_of(kProcessText), kProcessText.size(), module, error))
      << error;
  EXPECT_EQ(module.procedures.size(), 1u);
  const std::string bad = "Процедура П(\n";
  EXPECT_FALSE(run_compiler(compiler, bad.data(), bad.size(), &ir, &error));
  EXPECT_EQ(error, "module-ir-compiler-failed:1");
  EXPECT_FALSE(run_compiler(compiler, bad.data(), bad.size(), nullptr, &error));
}

TEST(CompilerProcess, TheSettingIsTriedFirstAndOnlyWhenItNamesAFile) {
  pelmora77::test::TempDir folder;
  const std::u16string fake = test::fake_compiler_path();
  {
    ScopedVariable setting(u"PELMORA77_SYNTAX_IR_COMPILER", fake);
    EXPECT_EQ(locate_compiler(), fake);
    CompilerDescriptor descriptor;
    std::string status;
    EXPECT_TRUE(prepare_compiler(&descriptor, &status));
    EXPECT_EQ(status, "ok");
    EXPECT_EQ(descriptor.compiler_path, fake);
    EXPECT_EQ(descriptor.compiler_fingerprint.size(), 64u);
  }
  std::u16string without_setting;
  {
    ScopedVariable setting(u"PELMORA77_SYNTAX_IR_COMPILER", std::nullopt);
    without_setting = locate_compiler();
  }
  for (const std::u16string& pointless :
       {folder.path().u16string(), (folder / "missing.exe").u16string(), std::u16string()}) {
    ScopedVariable setting(u"PELMORA77_SYNTAX_IR_COMPILER", pointless);
    EXPECT_EQ(locate_compiler(), without_setting);
  }
}

TEST(CompilerProcess, FingerprintCoversTheCompilerAndItsLibraries) {
  pelmora77::test::TempDir folder;
  const std::u16string compiler = (folder / "Pelmora.Syntax.Ir.exe").u16string();
  EXPECT_EQ(compute_compiler_fingerprint(compiler), "");
  pelmora77::test::write_file(folder / "Pelmora.Syntax.Ir.exe", "abc");
  // One line: the name, a colon, the file's SHA-256 and a line feed.
  EXPECT_EQ(compute_compiler_fingerprint(compiler),
            test::digest_of("Pelmora.Syntax.Ir.exe:" + test::digest_of("abc") + "\n"));
  const std::string alone = compute_compiler_fingerprint(compiler);
  pelmora77::test::write_file(folder / "Lintra.Syntax.dll", "lib");
  const std::string with_library = compute_compiler_fingerprint(compiler);
  EXPECT_NE(with_library, alone);
  EXPECT_EQ(with_library.size(), 64u);
  pelmora77::test::write_file(folder / "Lintra.Syntax.dll", "lib2");
  EXPECT_NE(compute_compiler_fingerprint(compiler), with_library);
}

}  // namespace
}  // namespace pelmora77::module_ir
