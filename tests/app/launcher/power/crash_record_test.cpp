// The crash record's text: the pairs in their order and spelling, hexadecimal after "0x", the
// start-up form while a stage runs, and a cut (never an overrun) when the facts do not fit.
#include "app/launcher/power/crash_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pelmora77 {
namespace {

std::string narrow_of(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

TEST(CrashRecord, FaultRecordsListTheirPairsInOrder) {
  struct Case {
    const char* name;
    void (*fill)(CrashFacts&);
    const char* expected;
  };
  const Case cases[] = {
      {"code and place only",
       [](CrashFacts& f) {
         f.code = 0xE0434352;
         f.fault_rva = 0x1A2B;
       },
       "code=0xe0434352;fault-rva=0x1a2b;form-phase="},
      {"access violation in a form phase",
       [](CrashFacts& f) {
         f.code = 0xC0000005;
         f.fault_rva = 0x10;
         f.form_phase = "card-open";
         f.has_access = true;
         f.access_kind = 1;
         f.access_address = 0;
       },
       "code=0xc0000005;fault-rva=0x10;form-phase=card-open;access=1;address=0x0"},
      {"registers, stack hits and frames",
       [](CrashFacts& f) {
         f.code = 3;
         f.has_context = true;
         f.eip_rva = 0x400;
         f.esp = 0x19fe00;
         f.ebp = 0x19fe40;
         f.eax = 1;
         f.ecx = 2;
         f.edx = 3;
         f.esi = 4;
         f.edi = 0xffffffff;
         f.stack[0] = {0x1234, 2};
         f.stack[1] = {0xabc, 17};
         f.stack_count = 2;
         f.frames[0] = 0x99;
         f.frame_count = 1;
       },
       "code=0x3;fault-rva=0x0;form-phase=;eip-rva=0x400;esp=0x19fe00;ebp=0x19fe40;eax=0x1;"
       "ecx=0x2;edx=0x3;esi=0x4;edi=0xffffffff;fault-stack-rva=0x1234@2;"
       "fault-stack-rva=0xabc@17;frame-rva=0x99"},
  };
  for (const Case& c : cases) {
    auto facts = std::make_unique<CrashFacts>();
    c.fill(*facts);
    auto out = std::make_unique<CrashRecordText>();
    compose_fault_record(*facts, *out);
    EXPECT_EQ(narrow_of(out->text()), c.expected) << c.name;
  }
}

TEST(CrashRecord, StartupRecordNamesTheStageAndTheCodeInUpperCase) {
  auto out = std::make_unique<CrashRecordText>();
  compose_startup_crash_record(u"Передача подготовленной модели runtime...", 0xc0000005, *out);
  EXPECT_EQ(out->text(), u"Передача подготовленной модели runtime...; exception=0xC0000005");
  compose_startup_crash_record(u"", 0x80000003, *out);
  EXPECT_EQ(out->text(), u"неизвестная стадия загрузки; exception=0x80000003");
}

TEST(CrashRecord, AFullStackIsCutAtTheBufferEnd) {
  auto facts = std::make_unique<CrashFacts>();
  facts->has_context = true;
  for (size_t i = 0; i < kCrashStackSlots; ++i)
    facts->stack[i] = {0xFFFFFFFFFFFFFFFFull, static_cast<uint32_t>(i)};
  facts->stack_count = kCrashStackSlots;
  for (size_t i = 0; i < kCrashBackTraceFrames; ++i) facts->frames[i] = 0xFFFFFFFFFFFFFFFFull;
  facts->frame_count = kCrashBackTraceFrames;
  auto out = std::make_unique<CrashRecordText>();
  compose_fault_record(*facts, *out);
  // 256 stack pairs of up to 41 characters fit; the text is whole up to the last frame.
  EXPECT_LE(out->size(), CrashRecordText::kCapacity);
  EXPECT_EQ(narrow_of(out->text()).rfind(";frame-rva=0xffffffffffffffff"),
            out->size() - std::string(";frame-rva=0xffffffffffffffff").size());
}

TEST(CrashRecord, TheStartupStageIsReadOnlyWhileItRuns) {
  char16_t stage[64];
  end_startup_stages();
  EXPECT_FALSE(read_startup_stage(stage, 64));
  publish_startup_stage(u"Открытие рабочего окна...");
  ASSERT_TRUE(read_startup_stage(stage, 64));
  EXPECT_EQ(std::u16string(stage), u"Открытие рабочего окна...");
  // A small buffer gets the beginning, terminated.
  ASSERT_TRUE(read_startup_stage(stage, 5));
  EXPECT_EQ(std::u16string(stage), u"Откр");
  end_startup_stages();
  EXPECT_FALSE(read_startup_stage(stage, 64));
}

TEST(CrashRecord, FormPhaseScopesNest) {
  EXPECT_EQ(current_form_phase(), nullptr);
  {
    FormPhaseScope outer("list-open");
    {
      FormPhaseScope inner("card-write");
      EXPECT_STREQ(current_form_phase(), "card-write");
    }
    EXPECT_STREQ(current_form_phase(), "list-open");
  }
  EXPECT_EQ(current_form_phase(), nullptr);
}

}  // namespace
}  // namespace pelmora77
