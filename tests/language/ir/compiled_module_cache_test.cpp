// The compiled-module cache with the stand-in compiler, which counts its runs in a log file:
// one compilation for concurrent requests in a process, none in a later process, a whole cache
// file when two processes store it at once, failures remembered or retried by their kind, the
// reporting entry point's origins, the read limit, the disk bound; and the identity key and the
// module program built on them.
#include "language/ir/compiled_module_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "language/ir/form_formula.h"
#include "language/ir/ir_decoder.h"
#include "language/ir/module_program.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "tests/language/ir/ir_test_support.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::module_ir {
namespace {

namespace fs = std::filesystem;

const std::string kCacheText =
    "Перем Итог;\nПроцедура Выполнить()\n  Итог = 1;\nКонецПроцедуры\n"
    "Функция Двойное(А)\n  Возврат А * 2;\nКонецФункции\n";

void set_variable(std::u16string_view name, const std::optional<std::u16string>& value) {
  platform::set_environment_variable(name, value);
}

// A fresh user profile, the stand-in compiler with a run log, and empty in-memory tables.
class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_variable(u"LOCALAPPDATA", (folder_ / "profile").u16string());
    set_variable(u"PELMORA77_SYNTAX_IR_COMPILER", test::fake_compiler_path());
    set_variable(u"PELMORA77_FAKE_COMPILER_LOG", (folder_ / "runs.log").u16string());
    set_variable(u"PELMORA77_FAKE_COMPILER_MODE", std::nullopt);
    clear_compiled_module_cache();
    ASSERT_TRUE(prepare_compiler(&compiler_, &status_)) << status_;
  }
  void TearDown() override {
    for (const char16_t* name : {u"LOCALAPPDATA", u"PELMORA77_SYNTAX_IR_COMPILER",
                                 u"PELMORA77_FAKE_COMPILER_LOG", u"PELMORA77_FAKE_COMPILER_MODE"})
      set_variable(name, std::nullopt);
    clear_compiled_module_cache();
    set_compiler_time_limit_ms(0);
    set_cache_disk_limit_bytes(0);
  }

  size_t runs() const {
    const fs::path log = folder_ / "runs.log";
    return fs::exists(log) ? pelmora77::test::read_file(log).size() / 4 : 0;
  }

  ModuleIdentity identity(const std::string& text = kCacheText) {
    ModuleIdentity id;
    EXPECT_TRUE(
        prepare_interprocedural_types(text.data(), text.size(), "test", compiler_, &id, &status_));
    return id;
  }

  std::string load(const std::string& text = kCacheText, SharedModule* module_out = nullptr) {
    SharedModule module;
    SharedIr ir;
    std::string status;
    compile_or_load_module(text.data(), text.size(), compiler_, identity(text), &module, &ir,
                           &status);
    if (module_out) *module_out = module;
    return status;
  }

  std::u16string cache_file() { return cache_file_path(cache_directory(), identity().key); }

  // Runs the stand-in as a second program that loads kCacheText; returns its exit code.
  platform::ChildProcess start_program() {
    pelmora77::test::write_file(folder_ / "module.txt", kCacheText);
    platform::ChildProcess child;
    EXPECT_TRUE(child.start(test::fake_compiler_path(),
                            {u"--load-module", (folder_ / "module.txt").u16string()}));
    return child;
  }

  pelmora77::test::TempDir folder_;
  CompilerDescriptor compiler_;
  std::string status_;
};

TEST_F(CacheTest, ThreadsAskingForOneModuleShareOneCompilation) {
  std::vector<SharedModule> modules(4);
  std::vector<std::thread> threads;
  for (SharedModule& module : modules)
    threads.emplace_back([&] { EXPECT_EQ(load(kCacheText, &module), "ok"); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(runs(), 1u);
  for (const SharedModule& module : modules) {
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module, modules[0]);
    EXPECT_TRUE(module->ready);
  }
  // The key's subfolder is named by the first two digits of the file name.
  const fs::path file(cache_file());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(file.parent_path().filename().string(), file.filename().string().substr(0, 2));
}

TEST_F(CacheTest, ALaterProcessCompilesNothing) {
  EXPECT_EQ(start_program().wait(60000), 0u);
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(start_program().wait(60000), 0u);
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(load(), "ok");  // this process reads the file too
  EXPECT_EQ(runs(), 1u);
}

TEST_F(CacheTest, TwoProcessesAtOnceLeaveAWholeFile) {
  platform::ChildProcess first = start_program();
  platform::ChildProcess second = start_program();
  EXPECT_EQ(first.wait(60000), 0u);
  EXPECT_EQ(second.wait(60000), 0u);
  EXPECT_GE(runs(), 1u);
  EXPECT_LE(runs(), 2u);
  const std::string bytes = read_cache_file(cache_file());
  Module module;
  std::string error;
  EXPECT_TRUE(decode_module(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            identity().source_digest, kCacheText.size(), module, error))
      << error;
}

TEST_F(CacheTest, RunFailuresAreRetriedVerdictsRemembered) {
  set_compiler_time_limit_ms(300);
  set_variable(u"PELMORA77_FAKE_COMPILER_MODE", std::u16string(u"hang"));
  EXPECT_EQ(load(), "module-ir-compiler-timed-out");
  set_compiler_time_limit_ms(0);
  set_variable(u"PELMORA77_FAKE_COMPILER_MODE", std::nullopt);
  EXPECT_EQ(load(), "ok");
  EXPECT_EQ(runs(), 1u);

  const std::string other = kCacheText + "\n";
  set_variable(u"PELMORA77_FAKE_COMPILER_MODE", std::u16string(u"exit-3"));
  EXPECT_EQ(load(other), "module-ir-compiler-failed:3");
  set_variable(u"PELMORA77_FAKE_COMPILER_MODE", std::nullopt);
  EXPECT_EQ(load(other), "module-ir-compiler-failed:3");
  EXPECT_EQ(runs(), 1u);
}

TEST_F(CacheTest, ADamagedFileIsCompiledAgainAndReplaced) {
  EXPECT_EQ(load(), "ok");
  const std::string whole = read_cache_file(cache_file());
  pelmora77::test::write_file(fs::path(cache_file()), whole.substr(0, whole.size() - 5));
  clear_compiled_module_cache();
  SharedIr ir;
  EXPECT_TRUE(compile_or_load_module_reporting(kCacheText.data(), kCacheText.size(), compiler_,
                                               identity(), &ir, &status_));
  EXPECT_EQ(status_, "ok-p5-hit");  // the header alone looks sound
  EXPECT_EQ(load(), "ok");          // a full decode does not
  EXPECT_EQ(runs(), 2u);
  EXPECT_EQ(read_cache_file(cache_file()), whole);
}

TEST_F(CacheTest, ReportingNamesWhereTheIrCameFrom) {
  SharedIr ir;
  ASSERT_TRUE(compile_or_load_module_reporting(kCacheText.data(), kCacheText.size(), compiler_,
                                               identity(), &ir, &status_));
  EXPECT_EQ(status_, "ok-source-compiled;p5-write=ok");
  SharedIr again;
  compile_or_load_module_reporting(kCacheText.data(), kCacheText.size(), compiler_, identity(),
                                   &again, &status_);
  EXPECT_EQ(status_, "module-ir-memory-hit");
  EXPECT_EQ(again, ir);
  ir.reset();
  again.reset();
  compile_or_load_module_reporting(kCacheText.data(), kCacheText.size(), compiler_, identity(), &ir,
                                   &status_);
  EXPECT_EQ(status_, "ok-p5-hit");
  EXPECT_EQ(runs(), 1u);

  // Another writer holds the file: compiled and used, not written.
  const std::string other = kCacheText + "\n";
  // (A mutex belongs to its thread, so the other writer is another thread.)
  const std::u16string other_file = cache_file_path(cache_directory(), identity(other).key);
  std::promise<bool> taken;
  std::promise<void> done;
  std::thread writer([&] {
    const CacheFileLock held = acquire_cache_lock(other_file);
    taken.set_value(held.held);
    done.get_future().wait();
  });
  EXPECT_TRUE(taken.get_future().get());
  SharedIr third;
  EXPECT_TRUE(compile_or_load_module_reporting(other.data(), other.size(), compiler_,
                                               identity(other), &third, &status_));
  done.set_value();
  writer.join();
  EXPECT_EQ(status_, "ok-source-compiled;p5-write=failed");
  EXPECT_FALSE(fs::exists(fs::path(cache_file_path(cache_directory(), identity(other).key))));
}

TEST_F(CacheTest, WithoutAProfileFolderNothingIsStored) {
  set_variable(u"LOCALAPPDATA", std::u16string());
  SharedIr ir;
  EXPECT_TRUE(compile_or_load_module_reporting(kCacheText.data(), kCacheText.size(), compiler_,
                                               identity(), &ir, &status_));
  EXPECT_EQ(status_, "ok");
  EXPECT_FALSE(fs::exists(folder_ / "profile"));
}

TEST_F(CacheTest, FilesAreReadUpTo32MebibytesAndBounded) {
  const fs::path file = folder_ / "big.lintra";
  pelmora77::test::write_file(file, std::string(33554432, 'x'));
  EXPECT_EQ(read_cache_file(file.u16string()).size(), 33554432u);
  pelmora77::test::write_file(file, std::string(33554433, 'x'));
  EXPECT_EQ(read_cache_file(file.u16string()), "");
  fs::remove(file);

  const fs::path cache = folder_ / "bounded";
  std::vector<fs::path> files;
  for (const auto& [sub, name] :
       {std::pair{"aa", "old.lintra"}, {"bb", "middle.lintra"}, {"aa", "new.lintra"}}) {
    files.push_back(cache / sub / name);
    ASSERT_TRUE(write_cache_file(files.back().u16string(), std::string(100, 'x')));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  bound_cache_folder(cache.u16string(), 250, files[1].u16string());
  EXPECT_FALSE(fs::exists(files[0]));
  EXPECT_TRUE(fs::exists(files[1]));
  EXPECT_TRUE(fs::exists(files[2]));
  bound_cache_folder(cache.u16string(), 100, files[1].u16string());
  EXPECT_TRUE(fs::exists(files[1]));  // spared, though older
  EXPECT_FALSE(fs::exists(files[2]));
}

TEST_F(CacheTest, IdentityKeys) {
  ModuleIdentity id;
  ASSERT_TRUE(prepare_interprocedural_types("", 0, "ctx", compiler_, &id, &status_));
  EXPECT_EQ(id.source_digest, test::digest_of(""));
  EXPECT_EQ(id.key, test::digest_of("") + ":3:ctx:" + compiler_.compiler_fingerprint +
                        ":binding-v15-interprocedural-types-v1");
  // Without the length prefix «a:b» + «c» and «a» + «b:c» would read alike.
  CompilerDescriptor odd{u"x", "b:c"};
  ModuleIdentity first;
  ModuleIdentity second;
  prepare_interprocedural_types("t", 1, "a:b", CompilerDescriptor{u"x", "c"}, &first, &status_);
  prepare_interprocedural_types("t", 1, "a", odd, &second, &status_);
  EXPECT_NE(first.key, second.key);
  EXPECT_FALSE(
      prepare_interprocedural_types("t", 1, "a", CompilerDescriptor{u"x", ""}, &id, &status_));
  EXPECT_NE(status_, "ok");
}

TEST_F(CacheTest, ModulePrograms) {
  ModuleProgram program;
  EXPECT_EQ(program.run_procedure("Выполнить", {}, nullptr).code, "module-ir-not-loaded");
  std::string error;
  ASSERT_TRUE(program.load_source(kCacheText, "test", &error)) << error;
  EXPECT_EQ(program.procedure_index.size(), 2u);
  EXPECT_TRUE(program.procedure_index.at("двойное").runnable);
  EXPECT_NE(program.find_variable("ИТОГ"), nullptr);
  EXPECT_EQ(program.find_variable("Прочее"), nullptr);
  EXPECT_EQ(program.run_procedure("Нет", {}, nullptr).code, "procedure-not-found");

  ModuleProgram other;
  EXPECT_FALSE(other.install_module(kCacheText + " ", program.module, &error));
  EXPECT_EQ(error, "module-ir-compiled-identity-mismatch");
  EXPECT_EQ(other.module, nullptr);
  EXPECT_TRUE(other.source.empty());
}

TEST_F(CacheTest, FormFormulasAreCompiledOncePerThread) {
  const std::string formula = "Функция Значение()\n  Возврат 1 + 2;\nКонецФункции\n";
  const auto first = module::compile_form_formula(formula);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(module::compile_form_formula(formula), first);
  EXPECT_EQ(first->procedure_index.count("значение"), 1u);
  EXPECT_EQ(runs(), 1u);
  const size_t kept = module::form_formula_cache_size();
  // A formula that does not compile is not kept, and is tried again.
  EXPECT_EQ(module::compile_form_formula("Процедура П(\n"), nullptr);
  EXPECT_EQ(module::compile_form_formula("Процедура П(\n"), nullptr);
  EXPECT_EQ(module::form_formula_cache_size(), kept);
  // A formula longer than the whole cache's text bound is compiled but not kept.
  const std::string long_formula =
      "Перем А;\n//" + std::string(module::kFormulaCacheTextBytes, 'x');
  EXPECT_NE(module::compile_form_formula(long_formula), nullptr);
  EXPECT_EQ(module::form_formula_cache_size(), kept);
}

}  // namespace
}  // namespace pelmora77::module_ir
