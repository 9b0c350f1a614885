// The text of the crash record that the unhandled-exception filter composes: key=value pairs
// joined by ";" describing the fault, or, while a start-up stage runs, the stage's text and the
// exception code. Composing never allocates: the filter runs on a thread that just faulted,
// perhaps with a broken heap, so the text goes into a fixed buffer and is cut when full.
// The start-up stage is published here by the start-up code and read by the filter without a
// lock (a sequence counter tells the reader whether it saw a whole text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora77 {

inline constexpr size_t kCrashStackSlots = 256;
inline constexpr size_t kCrashBackTraceFrames = 48;

// What the filter learnt of the fault; addresses inside the program are relative to its base.
struct CrashFacts {
  uint32_t code = 0;
  uint64_t fault_rva = 0;
  const char* form_phase = nullptr;  // narrow text; null for none
  bool has_access = false;           // an access violation with its two parameters
  uint64_t access_kind = 0;
  uint64_t access_address = 0;
  bool has_context = false;
  uint64_t eip_rva = 0, esp = 0, ebp = 0, eax = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  struct StackHit {
    uint64_t rva;
    uint32_t slot;
  };
  StackHit stack[kCrashStackSlots] = {};
  size_t stack_count = 0;
  uint64_t frames[kCrashBackTraceFrames] = {};
  size_t frame_count = 0;
};

class CrashRecordText {
 public:
  static constexpr size_t kCapacity = 16384;
  void clear() { length_ = 0; }
  void append(const char16_t* text);
  void append_ascii(const char* text);
  void append_hex(uint64_t value, bool upper_case);
  void append_decimal(uint64_t value);
  std::u16string text() const { return std::u16string(buffer_, length_); }
  const char16_t* data() const { return buffer_; }
  size_t size() const { return length_; }

 private:
  void put(char16_t c) {
    if (length_ < kCapacity) buffer_[length_++] = c;
  }
  char16_t buffer_[kCapacity] = {};
  size_t length_ = 0;
};

void compose_fault_record(const CrashFacts& facts, CrashRecordText& out);
// The record while a start-up stage runs; an empty stage is named "неизвестная стадия загрузки".
void compose_startup_crash_record(const char16_t* stage, uint32_t code, CrashRecordText& out);

// The start-up stage the filter reports: set while a base is being entered, cleared after.
void publish_startup_stage(const std::u16string& stage);
void end_startup_stages();
// Copies the stage into out (at most capacity - 1 characters, terminated); false when no stage
// runs or the text kept changing while it was read.
bool read_startup_stage(char16_t* out, size_t capacity);

// The form phase of the calling thread, for the record; the scope puts the previous one back.
class FormPhaseScope {
 public:
  explicit FormPhaseScope(const char* phase);
  ~FormPhaseScope();
  FormPhaseScope(const FormPhaseScope&) = delete;
  FormPhaseScope& operator=(const FormPhaseScope&) = delete;

 private:
  const char* previous_;
};
const char* current_form_phase();

}  // namespace pelmora77
