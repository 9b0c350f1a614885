// Test helper program: appends one line to a file from a process of its own, as a writer of
// another session changes a base table. Usage: table_writer_probe <file>. Exits 0 when the
// bytes were written, 2 on bad arguments, 3 when the file could not be opened or written.
#include <windows.h>
#include <shellapi.h>

int main() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 2) return 2;
  HANDLE file = CreateFileW(arguments[1], FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  LocalFree(arguments);
  if (file == INVALID_HANDLE_VALUE) return 3;
  static const char kLine[] = "x\r\n";
  DWORD written = 0;
  const bool ok = WriteFile(file, kLine, sizeof(kLine) - 1, &written, nullptr) != FALSE &&
                  written == sizeof(kLine) - 1 && FlushFileBuffers(file) != FALSE;
  CloseHandle(file);
  return ok ? 0 : 3;
}
