// The runtime's modal text editor: one multi-line edit and a "Закрыть" button, used to show or
// edit a list of text lines (module code's text editing service, the "Пока не работают" list).
// The editor blocks its caller in a modal loop with the owner disabled; other windows keep
// running through the loop.
//
// Promises:
//  - open_text_editor answers "text-editor-class-unavailable" or
//    "text-editor-window-create-failed" without showing anything when the editor cannot open,
//    "ok" after the close path (the button or the window's close), and an empty code when the
//    window went away otherwise.
//  - A read-only editor never reports changed; an editable one reports changed, with the new
//    lines, exactly when the text differs from the one shown.
//  - With a file path the close asks whether to save: Cancel keeps the editor open, Yes sets the
//    save flag, No closes without it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/system/runtime_environment.h"

namespace pelmora77 {

inline constexpr wchar_t kTextEditorClass[] = L"Pelmora77RuntimeTextEditor";
inline constexpr int kTextEditorEditId = 100;
inline constexpr int kTextEditorCloseId = 1;

// Registers the editor's class once per process (a class that exists already counts); the
// outcome is remembered.
bool register_text_editor_class();

module::TextEditorResult open_text_editor(HWND owner, const module::TextEditorRequest& request);

// The edit control's text split into lines at CR LF (a lone CR or LF ends a line too).
std::vector<std::u16string> split_editor_lines(const std::u16string& text);

}  // namespace pelmora77
