// The mouse as input keeps it: shared by event dispatch, mouse messages and
// the moving and sizing of top-level windows.
#pragma once
#include "platform/backend/backend.h"
#include "platform/user/window_tree.h"

namespace user {

constexpr DWORD kDefaultHoverTime = 400;

struct Click {
  HWND hwnd = nullptr;
  int button = 0;
  DWORD time = 0;
  POINT at{};
  bool wasDouble = false;
};

struct Tracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;
  DWORD hoverTime = kDefaultHoverTime;
  DWORD hoverStart = 0;
  POINT hoverPoint{};
};

struct MoveSize {
  HWND hwnd = nullptr;
  LRESULT hit = 0;
  POINT start{};
  RECT startRect{};
  MINMAXINFO limits{};
};

struct MouseState {
  POINT cursor{};
  HWND capture = nullptr;
  HWND under = nullptr;  // the window whose client area holds the cursor
  Click lastClick;
  Tracking tracking;
  MoveSize moveSize;
};

MouseState& Mouse();

// The program's top-level window shown in a native window, if any.
Window* TopLevelOfNative(backend::NativeWindow native);

void OnMouseMove(const backend::Event& e);
void OnMouseButton(const backend::Event& e);
void OnMouseLeave();
// After a window changed place or visibility: WM_MOUSELEAVE to a tracked window no longer under the pointer.
void RecheckPointer();
// To the window under the pointer (or the capture); DefWindowProcA hands it to the parent.
void OnMouseWheel(const backend::Event& e);

// A window being moved or sized follows the mouse until the left button is up;
// Escape puts it back where it was.
bool MovingOrSizing();
void ContinueMoveSize(POINT at);
void EndMoveSize();
void CancelMoveSize();

}  // namespace user
