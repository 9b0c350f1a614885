// Composition of the crash record and the lock-free start-up stage it reports.
#include "app/launcher/power/crash_record.h"

#include <atomic>

namespace pelmora77 {

namespace {

constexpr size_t kStageCapacity = 512;

// Even while stable, odd while the writer changes the text.
std::atomic<uint32_t> stage_sequence{0};
std::atomic<bool> stage_running{false};
std::atomic<char16_t> stage_text[kStageCapacity];
std::atomic<size_t> stage_length{0};

thread_local const char* form_phase = nullptr;

void append_pair(CrashRecordText& out, const char* key, uint64_t value) {
  out.append_ascii(";");
  out.append_ascii(key);
  out.append_ascii("=0x");
  out.append_hex(value, false);
}

}  // namespace

void CrashRecordText::append(const char16_t* text) {
  for (; text != nullptr && *text != u'\0'; ++text) put(*text);
}

void CrashRecordText::append_ascii(const char* text) {
  for (; text != nullptr && *text != '\0'; ++text) put(static_cast<unsigned char>(*text));
}

void CrashRecordText::append_hex(uint64_t value, bool upper_case) {
  const char* digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[16];
  size_t count = 0;
  do {
    reversed[count++] = digits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count > 0) put(static_cast<char16_t>(reversed[--count]));
}

void CrashRecordText::append_decimal(uint64_t value) {
  char reversed[20];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) put(static_cast<char16_t>(reversed[--count]));
}

void compose_fault_record(const CrashFacts& facts, CrashRecordText& out) {
  out.clear();
  out.append_ascii("code=0x");
  out.append_hex(facts.code, false);
  append_pair(out, "fault-rva", facts.fault_rva);
  out.append_ascii(";form-phase=");
  // The phase is ASCII by convention; other bytes are taken as Latin-1 rather than dropped.
  out.append_ascii(facts.form_phase);
  if (facts.has_access) {
    out.append_ascii(";access=");
    out.append_decimal(facts.access_kind);
    append_pair(out, "address", facts.access_address);
  }
  if (facts.has_context) {
    append_pair(out, "eip-rva", facts.eip_rva);
    append_pair(out, "esp", facts.esp);
    append_pair(out, "ebp", facts.ebp);
    append_pair(out, "eax", facts.eax);
    append_pair(out, "ecx", facts.ecx);
    append_pair(out, "edx", facts.edx);
    append_pair(out, "esi", facts.esi);
    append_pair(out, "edi", facts.edi);
    for (size_t i = 0; i < facts.stack_count && i < kCrashStackSlots; ++i) {
      append_pair(out, "fault-stack-rva", facts.stack[i].rva);
      out.append_ascii("@");
      out.append_decimal(facts.stack[i].slot);
    }
  }
  for (size_t i = 0; i < facts.frame_count && i < kCrashBackTraceFrames; ++i)
    append_pair(out, "frame-rva", facts.frames[i]);
}

void compose_startup_crash_record(const char16_t* stage, uint32_t code, CrashRecordText& out) {
  out.clear();
  if (stage == nullptr || *stage == u'\0') {
    out.append(u"неизвестная стадия загрузки");
  } else {
    out.append(stage);
  }
  out.append_ascii("; exception=0x");
  out.append_hex(code, true);
}

void publish_startup_stage(const std::u16string& stage) {
  const size_t length = stage.size() < kStageCapacity ? stage.size() : kStageCapacity - 1;
  stage_sequence.fetch_add(1, std::memory_order_acq_rel);
  for (size_t i = 0; i < length; ++i) stage_text[i].store(stage[i], std::memory_order_relaxed);
  stage_length.store(length, std::memory_order_relaxed);
  stage_running.store(true, std::memory_order_relaxed);
  stage_sequence.fetch_add(1, std::memory_order_release);
}

void end_startup_stages() {
  stage_sequence.fetch_add(1, std::memory_order_acq_rel);
  stage_running.store(false, std::memory_order_relaxed);
  stage_length.store(0, std::memory_order_relaxed);
  stage_sequence.fetch_add(1, std::memory_order_release);
}

bool read_startup_stage(char16_t* out, size_t capacity) {
  if (capacity == 0) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const uint32_t before = stage_sequence.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;
    const bool running = stage_running.load(std::memory_order_relaxed);
    size_t length = stage_length.load(std::memory_order_relaxed);
    if (length >= capacity) length = capacity - 1;
    for (size_t i = 0; i < length; ++i) out[i] = stage_text[i].load(std::memory_order_relaxed);
    out[length] = u'\0';
    std::atomic_thread_fence(std::memory_order_acquire);
    if (stage_sequence.load(std::memory_order_relaxed) == before) return running;
  }
  return false;
}

FormPhaseScope::FormPhaseScope(const char* phase) : previous_(form_phase) { form_phase = phase; }
FormPhaseScope::~FormPhaseScope() { form_phase = previous_; }
const char* current_form_phase() { return form_phase; }

}  // namespace pelmora77
