// Small registry writers of the start-up code (the file associations use them): keys created or
// opened for reading and writing, string values written with their terminating NUL, empty and
// REG_NONE values, each failure given as the system's text for the failed call.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora77 {

// "<call> failed (<code>): <system text>".
std::wstring registry_error_text(const wchar_t* call, LONG code);

// RegCreateKeyExW with read and write access; the caller closes the key.
bool create_or_open_registry_key(HKEY root, const std::wstring& path, HKEY* key,
                                 std::wstring& error_text);

// The text with its terminating NUL counted in the size; a null name is the default value.
bool set_registry_string_value(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text,
                               std::wstring& error_text);
// Type 0: a REG_NONE value without data; any other type: an empty string (one NUL, 2 bytes).
bool set_registry_empty_value(HKEY key, const wchar_t* name, DWORD type, std::wstring& error_text);
// A REG_SZ value holding the empty text (two bytes, the terminating zero).
bool set_empty_string_registry_value(HKEY key, const wchar_t* name, std::wstring& error_text);

}  // namespace pelmora77
