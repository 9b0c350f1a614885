// The loading splash on its own thread: it appears only after its delay, while the UI thread
// is busy with a slow stand-in for the base opener, centred on its owner, shows and hides on
// request, takes the launcher's stage texts, and is gone (thread joined) when the preparation
// ends. With PELMORA_TEST_SCREENSHOTS set to a folder, the shown splash is saved there as
// loading-splash.bmp.
#include "app/launcher/splash/win32/loading_splash.h"

#include <windows.h>
#include <objidl.h>
// objidl.h first: the GDI+ headers need its property types under WIN32_LEAN_AND_MEAN.
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/launcher/splash/win32/lease_byte_unlock.h"
#include "app/launcher/splash/win32/loading_splash_renderer.h"
#include "app/launcher/state/user_registry.h"
#include "app/launcher/state/win32/launch_preparation.h"

namespace pelmora77 {
namespace {

HWND splash_window_of(LoadingSplashState& splash) {
  std::lock_guard lock(splash.mutex);
  return splash.window;
}

// Waits for the splash thread to have made its window; null after the time-out.
HWND wait_for_splash_window(LoadingSplashState& splash, DWORD timeout_ms) {
  const ULONGLONG until = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < until) {
    if (HWND window = splash_window_of(splash)) return window;
    Sleep(10);
  }
  return nullptr;
}

bool wait_for_visibility(HWND window, bool visible) {
  for (int i = 0; i < 200; ++i) {
    if ((IsWindowVisible(window) != FALSE) == visible) return true;
    Sleep(10);
  }
  return false;
}

// Saves what the screen shows under the window as a 32-bit BMP, when asked to.
void save_screenshot_if_asked(HWND window, const char* name) {
  const char* folder = std::getenv("PELMORA_TEST_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return;
  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, previous);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
            DIB_RGB_COLORS);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(54 + pixels.size()), 0, 0, 54};
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&header), sizeof(header));
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

HWND make_owner(int left, int top) {
  return CreateWindowExW(0, L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW, left, top, 300, 200,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST(LoadingSplash, ShowsOnItsOwnThreadWhileASlowOpenerRunsAndClosesWhenItEnds) {
  HWND launcher = make_owner(100, 100);
  State state(user_registry());
  state.launcher_window = launcher;
  HWND window = nullptr;
  {
    LaunchPreparation preparation = prepare_launch(state, BaseEntry{u"C:\\Base\\", u"База"});
    EXPECT_EQ(state.launcher_status, u"Подготовка запуска...");
    // The stand-in opener keeps this thread busy, without a message loop, stage after stage.
    const wchar_t* stages[] = {L"Передача подготовленной модели runtime...",
                               L"Подключение собственного runtime...",
                               L"Открытие рабочего окна..."};
    for (const wchar_t* stage : stages) {
      Sleep(200);
      set_launcher_status(state, stage);
    }
    window = wait_for_splash_window(preparation.splash(), 5000);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(wait_for_visibility(window, true));
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    EXPECT_STREQ(name, kLoadingSplashClass);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)) & 0x080800A8u,
              0x080800A8u);
    RECT rect{};
    GetWindowRect(window, &rect);
    // Centred on the owner (100..400, 100..300).
    EXPECT_EQ(rect.left, 250 - 210);
    EXPECT_EQ(rect.top, 200 - 200);
    EXPECT_EQ(rect.right - rect.left, 420);
    EXPECT_EQ(rect.bottom - rect.top, 400);
    {
      std::lock_guard lock(preparation.splash().mutex);
      EXPECT_EQ(preparation.splash().status, L"Открытие рабочего окна...");
    }
    Sleep(150);  // a few frames
    save_screenshot_if_asked(window, "loading-splash.bmp");
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(launcher));
  DestroyWindow(launcher);
}

TEST(LoadingSplash, AnEntryWithinTheDelayNeverShowsIt) {
  LoadingSplashState splash;
  start_loading_splash(splash, nullptr);
  Sleep(50);
  close_loading_splash(splash);
  EXPECT_EQ(splash.window, nullptr);
  EXPECT_FALSE(splash.active);
  EXPECT_FALSE(splash.thread.joinable());
  EXPECT_EQ(FindWindowW(kLoadingSplashClass, nullptr), nullptr);
  // Closing again does nothing.
  close_loading_splash(splash);
}

TEST(LoadingSplash, WithoutAnOwnerItIsCentredOnTheDefaultPointAndHidesOnRequest) {
  LoadingSplashState splash;
  start_loading_splash(splash, nullptr);
  HWND window = wait_for_splash_window(splash, 5000);
  ASSERT_NE(window, nullptr);
  RECT rect{};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 960 - 210);
  EXPECT_EQ(rect.top, 540 - 200);
  EXPECT_TRUE(wait_for_visibility(window, true));
  set_splash_visible(splash, false);
  EXPECT_TRUE(wait_for_visibility(window, false));
  set_splash_visible(splash, true);
  EXPECT_TRUE(wait_for_visibility(window, true));
  close_loading_splash(splash);
  EXPECT_FALSE(IsWindow(window));
}

TEST(LoadingSplash, StartingASecondSplashClosesTheFirstBeforeTheNewThread) {
  LoadingSplashState splash;
  start_loading_splash(splash, nullptr);
  HWND first = wait_for_splash_window(splash, 5000);
  ASSERT_NE(first, nullptr);
  start_loading_splash(splash, nullptr);
  EXPECT_FALSE(IsWindow(first));
  HWND second = wait_for_splash_window(splash, 5000);
  EXPECT_NE(second, nullptr);
  close_loading_splash(splash);
}

TEST(LoadingSplash, TheStatusStripIsBuiltOncePerTextAndLaysOutSevenPhases) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  {
    LoadingSplashRenderer renderer;
    ASSERT_TRUE(renderer.ready());
    renderer.prepare_splash_status_strip(L"");
    EXPECT_EQ(renderer.cached_status(), L"");
    const float empty_width = renderer.status_text_width();
    // An empty text shows "Инициализация…", so it has a width of its own.
    EXPECT_GT(empty_width, 20.0f);
    renderer.prepare_splash_status_strip(L"Открытие рабочего окна...");
    const void* built = renderer.status_bitmap();
    ASSERT_NE(built, nullptr);
    renderer.prepare_splash_status_strip(L"Открытие рабочего окна...");
    EXPECT_EQ(renderer.status_bitmap(), built);

    const auto& timeline = renderer.timeline();
    double start = 0;
    for (int i = 0; i < kSplashPhaseCount; ++i) {
      EXPECT_EQ(timeline[i].phase, kSplashPhaseCount - i);
      EXPECT_DOUBLE_EQ(timeline[i].start, start);
      const double length =
          (renderer.phase_width(timeline[i].phase) + renderer.status_text_width()) /
          renderer.animation_speed();
      EXPECT_NEAR(timeline[i].end - timeline[i].start, length, 1e-9);
      start = timeline[i].end;
    }
    EXPECT_DOUBLE_EQ(renderer.timeline_end(), start);
    // A frame renders whatever the moment.
    renderer.render(L"Открытие рабочего окна...", 0.0);
    renderer.render(L"Открытие рабочего окна...", 123.456);
  }
  Gdiplus::GdiplusShutdown(token);
}

TEST(LeaseByteUnlock, ReleasesTheLeaseByteForOthers) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"pelmora-lease-byte-" +
                            std::to_wstring(GetCurrentProcessId()) + L".lck";
  HANDLE holder =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HANDLE other =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.Offset = kLeaseByteOffset;
  ASSERT_TRUE(
      LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  OVERLAPPED probe{};
  probe.Offset = kLeaseByteOffset;
  EXPECT_FALSE(
      LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &probe));
  EXPECT_TRUE(unlock_lease_byte(holder, kLeaseByteOffset));
  EXPECT_TRUE(
      LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &probe));
  // Nothing is locked there any more for the holder: a second unlock fails.
  EXPECT_FALSE(unlock_lease_byte(holder, kLeaseByteOffset));
  CloseHandle(other);
  CloseHandle(holder);
  DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace pelmora77
