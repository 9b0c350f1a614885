// The painter of the loading splash: it owns the cached layers (the card's face and its glowing
// edge), the card outline, the fonts, the pre-rendered texts and the status strip's timeline,
// and renders a 420 x 400 premultiplied-alpha frame for a status text and an elapsed time into
// a memory bitmap that the splash window shows as a layered window. Made, used and destroyed on
// the splash thread, between its GDI+ start-up and shut-down.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Brush;
class Font;
class FontFamily;
class GraphicsPath;
class StringFormat;
}  // namespace Gdiplus

namespace pelmora77 {

inline constexpr int kSplashWidth = 420;
inline constexpr int kSplashHeight = 400;
inline constexpr int kSplashPhaseCount = 7;

// One phase of the status strip's timeline, in the time units of the animation speed.
struct SplashPhaseEntry {
  int phase = 0;
  uint64_t tick = 0;  // the painter's frame count when the timeline was laid out
  double start = 0;
  double end = 0;
};

class LoadingSplashRenderer {
 public:
  LoadingSplashRenderer();
  ~LoadingSplashRenderer();
  LoadingSplashRenderer(const LoadingSplashRenderer&) = delete;
  LoadingSplashRenderer& operator=(const LoadingSplashRenderer&) = delete;

  // True when every resource a frame needs was made.
  bool ready() const;
  // Pre-renders the status text and lays out the strip's timeline; nothing when unchanged.
  void prepare_splash_status_strip(const std::wstring& status);
  // Renders the frame for the status text at the elapsed time into frame_dc().
  void render(const std::wstring& status, double elapsed_seconds);
  HDC frame_dc() const { return frame_dc_; }

  const std::wstring& cached_status() const { return status_; }
  // The identity of the status text's bitmap; a rebuild gives a new one.
  const void* status_bitmap() const { return status_bitmap_.get(); }
  float status_text_width() const { return status_width_; }
  const std::array<SplashPhaseEntry, kSplashPhaseCount>& timeline() const { return timeline_; }
  double timeline_end() const { return timeline_end_; }
  double animation_speed() const { return speed_; }
  float phase_width(int phase) const { return phase_widths_[phase - 1]; }

 private:
  void prepare_splash_decoration();
  void build_card_outline();

  std::vector<uint32_t> layer_a_pixels_;
  std::vector<uint32_t> layer_b_pixels_;
  std::unique_ptr<Gdiplus::Bitmap> layer_a_;
  std::unique_ptr<Gdiplus::Bitmap> layer_b_;
  std::unique_ptr<Gdiplus::GraphicsPath> outline_;
  std::unique_ptr<Gdiplus::FontFamily> family_;
  std::unique_ptr<Gdiplus::Font> title_font_;
  std::unique_ptr<Gdiplus::Font> version_font_;
  std::unique_ptr<Gdiplus::Font> status_font_;
  std::unique_ptr<Gdiplus::Bitmap> title_bitmap_;
  std::unique_ptr<Gdiplus::Bitmap> version_bitmap_;
  std::unique_ptr<Gdiplus::Brush> shimmer_;
  std::unique_ptr<Gdiplus::Bitmap> status_bitmap_;
  std::wstring status_;
  float status_width_ = 0;
  // Phase 1 is the narrowest; the strip runs them from 7 down to 1.
  std::array<float, kSplashPhaseCount> phase_widths_{24, 36, 48, 60, 72, 84, 96};
  double speed_ = 120.0;
  double scale_ = 1.0;
  uint64_t tick_ = 0;
  std::array<SplashPhaseEntry, kSplashPhaseCount> timeline_{};
  double timeline_end_ = 0;
  HDC frame_dc_ = nullptr;
  HBITMAP frame_dib_ = nullptr;
  HGDIOBJ previous_dib_ = nullptr;
  void* frame_bits_ = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> frame_;
};

}  // namespace pelmora77
