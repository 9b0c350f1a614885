// Small shared services of the presentation layer that need window code: the one-time GDI+
// start-up, whether a value-table view accepts an edit, and the DPI handling of form picture
// strips.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace pelmora77::presentation {

// The process's GDI+ token: started on the first call (a failed start leaves 0 and is not
// retried) and shut down at process exit. Callers that draw with GDI+ test it first.
uintptr_t ensure_gdiplus();

}  // namespace pelmora77::presentation

namespace pelmora77 {

// What a value-table view of a card tells about itself when an edit is asked for; the card's
// tabular-section view implements it.
class IValueTableView {
 public:
  virtual ~IValueTableView() = default;
  // The view's bound value still resolves to a value table kept by the module's storage.
  virtual bool bound_table_resolves() const = 0;
  virtual HWND view_window() const = 0;
  // False when the view has no edit handler or the handler cannot edit.
  virtual bool edit_handler_can_edit() const = 0;
};

bool value_table_view_accepts_edit(const IValueTableView& view);

// The picture strip of a form control, kept in the control's property "Pelmora77.FormPictureStrip".
struct FormPictureStrip {
  HIMAGELIST images = nullptr;
  HBITMAP bitmap = nullptr;
  // Rebuilds the scaled images for cells of the given size in pixels (the picture library's
  // strip operation).
  std::function<void(FormPictureStrip& strip, int cell_width, int cell_height)> rebuild;
};

// Hands the strip to the control and subclasses it (id 30696); false when that fails (the strip
// is then released by the caller's pointer).
bool install_form_picture_strip(HWND control, std::unique_ptr<FormPictureStrip>& strip);

LRESULT CALLBACK form_picture_strip_proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                         DWORD_PTR data);

}  // namespace pelmora77
