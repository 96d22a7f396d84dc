#include "WindowViewer.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <optional>

#include "Reporting.h"
#include "Targets.h"

namespace vistrel_view {

namespace {

// Half the image's extent in target pixels at zoom 1: fitted with its aspect
// kept, it fills the target on one axis.
struct HalfExtent {
  double x, y;
};

HalfExtent FittedHalfExtent(const PanGeometry& geometry) {
  const double imageAspect = static_cast<double>(geometry.imageWidth) / geometry.imageHeight;
  const double targetAspect = static_cast<double>(geometry.targetWidth) / geometry.targetHeight;
  const double halfWidth = geometry.targetWidth / 2.0;
  const double halfHeight = geometry.targetHeight / 2.0;
  if (imageAspect > targetAspect) return {halfWidth, halfWidth / imageAspect};
  return {halfHeight * imageAspect, halfHeight};
}

double Limited(double pan, float zoom) {
  const double limit = std::max(0.0, (double{zoom} - 1.0) / zoom);
  return std::clamp(pan, -limit, limit);
}

}  // namespace

void PanMirror::Limit(float zoom) {
  x_ = Limited(x_, zoom);
  y_ = Limited(y_, zoom);
  exactX_ = Limited(exactX_, zoom);
  exactY_ = Limited(exactY_, zoom);
}

void PanMirror::Drag(const PanGeometry& geometry, float zoom, CursorStep step) {
  const HalfExtent half = FittedHalfExtent(geometry);
  x_ = exactX_ = Limited(x_ - step.x / (half.x * zoom), zoom);
  y_ = exactY_ = Limited(y_ - step.y / (half.y * zoom), zoom);
}

CursorStep PanMirror::ZoomAbout(const PanGeometry& geometry, float from, float to, int32_t cursorX,
                                int32_t cursorY) {
  const HalfExtent half = FittedHalfExtent(geometry);
  // The cursor pixel's centre and the image's centre, from the target's centre.
  const double pointX = cursorX + 0.5 - geometry.targetWidth / 2.0;
  const double pointY = cursorY + 0.5 - geometry.targetHeight / 2.0;
  const double centreX = -exactX_ * half.x * from;
  const double centreY = -exactY_ * half.y * from;
  // Zooming scales the distance from the point to the centre.
  const double ratio = double{to} / from;
  const double wantedX = pointX - (pointX - centreX) * ratio;
  const double wantedY = pointY - (pointY - centreY) * ratio;
  Limit(to);
  const double exactX = Limited(-wantedX / (half.x * to), to);
  const double exactY = Limited(-wantedY / (half.y * to), to);
  const CursorStep step = {static_cast<int32_t>(std::lround((x_ - exactX) * half.x * to)),
                           static_cast<int32_t>(std::lround((y_ - exactY) * half.y * to))};
  Drag(geometry, to, step);
  exactX_ = exactX;
  exactY_ = exactY;
  return step;
}

namespace {

constexpr float kZoomStep = 1.25f;  // per wheel notch; UsageText() states it

class WindowViewer {
 public:
  WindowViewer(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options)
      : plugin_(plugin), scene_(scene), options_(options), zoom_(options.zoom), pixelView_(options.pixelView) {}

  void Run();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateMainWindow();
  void Paint();
  void ReportCursor(int x, int y);
  void Zoom(float newZoom, int x, int y);
  void ZoomAboutCursor(float newZoom, int x, int y);
  PanGeometry Geometry() const;
  void UpdateTitle();

  IRenderingPipelinePlugin& plugin_;
  const Scene& scene_;
  const Options& options_;
  float zoom_;
  bool pixelView_;
  bool dragging_ = false;
  int cursorX_ = 0;
  int cursorY_ = 0;
  PanMirror pan_;
  // The target size of the last Render, which the plug-in's drags work in.
  uint32_t renderedWidth_ = 0;
  uint32_t renderedHeight_ = 0;
  HWND window_ = nullptr;
  std::unique_ptr<SwapChainTarget> target_;
  // A failure inside the window procedure, which no exception may leave.
  std::optional<Failure> failure_;
};

void WindowViewer::Run() {
  CreateMainWindow();
  try {
    target_ = std::make_unique<SwapChainTarget>(scene_.device.Get(), window_, scene_.targetFormat);
  } catch (...) {
    DestroyWindow(window_);  // it points back at this object
    throw;
  }
  UpdateTitle();
  ShowWindow(window_, SW_SHOW);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  target_.reset();
  if (failure_) throw *failure_;
}

void WindowViewer::CreateMainWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"VistrelView";
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    ThrowIfFailed(HRESULT_FROM_WIN32(GetLastError()), kExitNoDevice, L"cannot register the window class");
  }
  RECT frame = {0, 0, static_cast<LONG>(options_.width), static_cast<LONG>(options_.height)};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  window_ = CreateWindowExW(0, windowClass.lpszClassName, L"vistrel-view", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            instance, this);
  if (!window_) ThrowIfFailed(HRESULT_FROM_WIN32(GetLastError()), kExitNoDevice, L"cannot create the window");
}

LRESULT CALLBACK WindowViewer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<WindowViewer*>(create->lpCreateParams)->window_ = window;  // before CreateWindowExW returns
  }
  auto* viewer = reinterpret_cast<WindowViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!viewer) return DefWindowProcW(window, message, wParam, lParam);
  if (viewer->failure_) {
    // The window is on its way out; only the quit message is still ours to send.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return viewer->HandleMessage(message, wParam, lParam);
  } catch (const Failure& failure) {
    viewer->failure_ = failure;
  } catch (...) {
    viewer->failure_ = Failure{kExitOutOfMemory, L"out of memory"};
  }
  DestroyWindow(window);
  return 0;
}

LRESULT WindowViewer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_GETMINMAXINFO: {
      // Windows keeps a window wide enough for its caption's buttons, and
      // Wine keeps that size even when the X window is made smaller: the
      // frame, drawn for the larger client area, would be cut off. The
      // smallest client area is 1 x 1.
      RECT frame = {0, 0, 1, 1};
      AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
      return 0;
    }
    case WM_SIZE:
      if (target_ && LOWORD(lParam) > 0 && HIWORD(lParam) > 0) {
        target_->Resize(LOWORD(lParam), HIWORD(lParam));
        InvalidateRect(window_, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      SetCapture(window_);
      dragging_ = false;  // the press itself only anchors the drag
      ReportCursor(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      dragging_ = true;
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();  // sends WM_CAPTURECHANGED
      return 0;
    case WM_CAPTURECHANGED:
      dragging_ = false;
      ReportCursor(cursorX_, cursorY_);
      return 0;
    case WM_MOUSEMOVE:
      ReportCursor(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      POINT cursor = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
      ScreenToClient(window_, &cursor);
      const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
      ZoomAboutCursor(zoom_ * std::pow(kZoomStep, notches), cursor.x, cursor.y);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(window_);
      if (wParam == VK_HOME) Zoom(1.0f, cursorX_, cursorY_);  // zoom 1 also centres the image
      if (wParam == 'P') {
        pixelView_ = !pixelView_;
        InvalidateRect(window_, nullptr, FALSE);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void WindowViewer::Paint() {
  PAINTSTRUCT paint;
  BeginPaint(window_, &paint);
  EndPaint(window_, &paint);
  if (!target_ || IsIconic(window_)) return;
  RenderFrame(plugin_, scene_, target_->backBuffer(), pixelView_);
  D3D10_TEXTURE2D_DESC desc = {};
  target_->backBuffer().texture->GetDesc(&desc);
  renderedWidth_ = desc.Width;
  renderedHeight_ = desc.Height;
  target_->Present();
}

PanGeometry WindowViewer::Geometry() const {
  D3D10_TEXTURE2D_DESC image = {};
  scene_.sourceTexture->GetDesc(&image);
  return {image.Width, image.Height, renderedWidth_, renderedHeight_};
}

// One SetViewParams call per cursor position; while dragging the plug-in pans
// the image by the step from the previous position.
void WindowViewer::ReportCursor(int x, int y) {
  if (dragging_) {
    pan_.Drag(Geometry(), zoom_, {x - cursorX_, y - cursorY_});
  } else {
    pan_.Limit(zoom_);
  }
  cursorX_ = x;
  cursorY_ = y;
  plugin_.SetViewParams(zoom_, 0, x, y, dragging_ ? 1 : 0, 0.0f);
  if (dragging_) InvalidateRect(window_, nullptr, FALSE);
}

void WindowViewer::Zoom(float newZoom, int x, int y) {
  zoom_ = std::clamp(newZoom, kMinZoom, kMaxZoom);
  const bool dragging = dragging_;
  dragging_ = false;  // a new zoom moves no pan
  ReportCursor(x, y);
  dragging_ = dragging;
  UpdateTitle();
  InvalidateRect(window_, nullptr, FALSE);
}

// The new zoom, then a drag of the host's own that brings the image point
// under the cursor back under it (PanMirror). It is pressed at (0, 0), which
// the next report of the cursor, with the button up, leaves behind.
void WindowViewer::ZoomAboutCursor(float newZoom, int x, int y) {
  const float oldZoom = zoom_;
  const float zoom = std::clamp(newZoom, kMinZoom, kMaxZoom);
  if (renderedWidth_ > 0 && renderedHeight_ > 0) {
    const CursorStep step = pan_.ZoomAbout(Geometry(), oldZoom, zoom, x, y);
    if (step.x != 0 || step.y != 0) {
      plugin_.SetViewParams(zoom, 0, 0, 0, 0, 0.0f);
      plugin_.SetViewParams(zoom, 0, step.x, step.y, 1, 0.0f);
    }
  }
  Zoom(zoom, x, y);
}

void WindowViewer::UpdateTitle() {
  const size_t slash = options_.imagePath.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? options_.imagePath : options_.imagePath.substr(slash + 1);
  wchar_t zoom[32];
  std::swprintf(zoom, 32, L" - zoom %.3g", static_cast<double>(zoom_));
  SetWindowTextW(window_, (L"vistrel-view - " + name + zoom).c_str());
}

}  // namespace

void RunWindow(IRenderingPipelinePlugin& plugin, const Scene& scene, const Options& options) {
  WindowViewer(plugin, scene, options).Run();
}

}  // namespace vistrel_view
