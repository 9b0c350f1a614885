// Semantic icons: the application icon with its light glyph coloured by the kind of object a
// window shows. A window gets its icon at most once (the first descriptor wins); the icons are
// owned by the window and destroyed when they are cleared.
#pragma once

#include <windows.h>

#include <optional>

#include "app/presentation/semantic_icon_pixels.h"

namespace pelmora77::presentation {

bool set_semantic_icon(HWND window, SemanticIconDescriptor descriptor);
std::optional<SemanticIconDescriptor> semantic_icon_descriptor(HWND window);
// A one-colour icon from the owner's left colour (7 when the owner has none).
void inherit_semantic_icon(HWND window, HWND owner);
void clear_semantic_icon(HWND window);
// The application icon (group 101) recoloured at the given size; null on failure.
HICON build_semantic_icon(SemanticIconDescriptor descriptor, int width, int height);

}  // namespace pelmora77::presentation
