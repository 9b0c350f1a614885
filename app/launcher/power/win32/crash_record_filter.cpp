// Gathering the facts of a fault for the crash record. Everything lives in static storage: the
// faulting thread may have little stack left, and the heap may be what broke.
#include "app/launcher/power/win32/crash_record_filter.h"

#include <atomic>

#include "app/launcher/power/crash_record.h"

namespace pelmora77 {

namespace {

// One fault is described; a second thread faulting meanwhile only hands its exception on.
std::atomic<bool> composing{false};
std::atomic<bool> composed{false};
CrashFacts facts;
CrashRecordText record;
char16_t stage[512];
char utf8[CrashRecordText::kCapacity * 3 + 2];

struct ProgramImage {
  uintptr_t base = 0;
  uintptr_t size = 0;
  bool contains(uintptr_t address) const { return address >= base && address - base < size; }
};

ProgramImage program_image() {
  ProgramImage image;
  image.base = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  if (image.base == 0) return image;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.base + dos->e_lfanew);
  image.size = nt->OptionalHeader.SizeOfImage;
  return image;
}

bool executable(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof(info)) == 0) return false;
  const DWORD protect = info.Protect & 0xFF;
  return protect == PAGE_EXECUTE || protect == PAGE_EXECUTE_READ ||
         protect == PAGE_EXECUTE_READWRITE || protect == PAGE_EXECUTE_WRITECOPY;
}

void read_context(const CONTEXT& context, const ProgramImage& image) {
  facts.has_context = true;
#ifdef _WIN64
  const uintptr_t ip = context.Rip, sp = context.Rsp;
  facts.ebp = context.Rbp;
  facts.eax = context.Rax;
  facts.ecx = context.Rcx;
  facts.edx = context.Rdx;
  facts.esi = context.Rsi;
  facts.edi = context.Rdi;
#else
  const uintptr_t ip = context.Eip, sp = context.Esp;
  facts.ebp = context.Ebp;
  facts.eax = context.Eax;
  facts.ecx = context.Ecx;
  facts.edx = context.Edx;
  facts.esi = context.Esi;
  facts.edi = context.Edi;
#endif
  facts.eip_rva = ip - image.base;
  facts.esp = sp;
  facts.stack_count = 0;
  for (uint32_t slot = 0; slot < kCrashStackSlots; ++slot) {
    uintptr_t value = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(GetCurrentProcess(),
                           reinterpret_cast<const void*>(sp + slot * sizeof(uintptr_t)), &value,
                           sizeof(value), &read) ||
        read != sizeof(value)) {
      break;
    }
    if (image.contains(value) && executable(value))
      facts.stack[facts.stack_count++] = {value - image.base, slot};
  }
}

void compose_fault(const EXCEPTION_POINTERS& pointers) {
  const EXCEPTION_RECORD& exception = *pointers.ExceptionRecord;
  const ProgramImage image = program_image();
  facts = CrashFacts{};
  facts.code = exception.ExceptionCode;
  facts.fault_rva = reinterpret_cast<uintptr_t>(exception.ExceptionAddress) - image.base;
  facts.form_phase = current_form_phase();
  if (exception.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && exception.NumberParameters >= 2) {
    facts.has_access = true;
    facts.access_kind = exception.ExceptionInformation[0];
    facts.access_address = exception.ExceptionInformation[1];
  }
  if (pointers.ContextRecord != nullptr) read_context(*pointers.ContextRecord, image);
  void* frames[kCrashBackTraceFrames];
  facts.frame_count = CaptureStackBackTrace(0, kCrashBackTraceFrames, frames, nullptr);
  for (size_t i = 0; i < facts.frame_count; ++i)
    facts.frames[i] = reinterpret_cast<uintptr_t>(frames[i]) - image.base;
  compose_fault_record(facts, record);
}

void write_to_standard_error() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  int length = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(record.data()),
                                   static_cast<int>(record.size()), utf8, sizeof(utf8) - 2, nullptr,
                                   nullptr);
  if (length < 0) length = 0;
  utf8[length++] = '\r';
  utf8[length++] = '\n';
  DWORD written = 0;
  WriteFile(error, utf8, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

LONG WINAPI write_crash_record(EXCEPTION_POINTERS* pointers) {
  if (composing.exchange(true)) return EXCEPTION_CONTINUE_SEARCH;
  const bool has_exception = pointers != nullptr && pointers->ExceptionRecord != nullptr;
  if (read_startup_stage(stage, sizeof(stage) / sizeof(stage[0]))) {
    compose_startup_crash_record(
        stage, has_exception ? pointers->ExceptionRecord->ExceptionCode : 0, record);
  } else if (has_exception) {
    compose_fault(*pointers);
  } else {
    composing.store(false);
    return EXCEPTION_CONTINUE_SEARCH;
  }
  composed.store(true, std::memory_order_release);
  write_to_standard_error();
  composing.store(false);
  return EXCEPTION_CONTINUE_SEARCH;
}

std::u16string last_crash_record() {
  if (!composed.load(std::memory_order_acquire)) return {};
  return record.text();
}

}  // namespace pelmora77
