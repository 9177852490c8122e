/*
 * Shows a list of lines in a modal-looking window and blocks until the user closes it. A window
 * class is registered, the window is sized from the metrics of the stock fixed-pitch font, and the
 * lines fill a read-only multiline edit control above a centred OK button. A private message loop
 * runs until the window procedure posts a quit message on WM_DESTROY; OK, Cancel and the close box
 * all destroy the window.
 */
#include "text_window.h"

#include <windows.h>

#include <algorithm>

namespace nexinst {

namespace {

constexpr char kClassName[] = "NexinstTextWindow";
constexpr int kMargin = 10;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

LRESULT CALLBACK TextWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // IDCANCEL arrives when Esc is pressed, through IsDialogMessageA in the loop below.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) DestroyWindow(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

bool ShowFixedPitchTextWindow(std::string_view caption, const std::vector<std::string>& lines) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = TextWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  // The result is not checked; on a later call the class already exists, so registering fails and
  // the earlier registration is used.
  RegisterClassA(&window_class);

  // Size the text area from the font: one row per line, the longest line wide.
  HFONT font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  HDC screen = GetDC(nullptr);
  HGDIOBJ former = SelectObject(screen, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, former);
  ReleaseDC(nullptr, screen);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // Two characters and one row of slack keep the text from wrapping or scrolling, and max(…, 1)
  // guards against zero metrics. For a longest line of 40 characters at 8 px each, the width is 42
  // × 8 = 336 px.
  int text_width = static_cast<int>(longest + 2) * std::max<int>(metrics.tmAveCharWidth, 1);
  int text_height = static_cast<int>(lines.size() + 1) * std::max<int>(metrics.tmHeight, 1);

  // Vertically the client area holds a margin, the text, a margin, the button and a margin;
  // AdjustWindowRect then adds the caption and borders.
  RECT frame{0, 0, text_width + 2 * kMargin, text_height + 3 * kMargin + kButtonHeight};
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRect(&frame, style, FALSE);
  std::string title(caption);
  HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME, kClassName, title.c_str(), style,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!window) return false;

  std::string text;
  // The edit control breaks lines only at CR LF.
  for (const std::string& line : lines) text += line + "\r\n";
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text.c_str(),
                              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, kMargin, kMargin,
                              text_width, text_height, window, nullptr, instance, nullptr);
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND ok =
      CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      kMargin + (text_width - kButtonWidth) / 2, 2 * kMargin + text_height,
                      kButtonWidth, kButtonHeight, window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  SetFocus(ok);

  MSG message;
  // GetMessageA returns 0 for WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessageA handles Tab, Enter and Esc for the window's controls.
    if (IsDialogMessageA(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

}  // namespace nexinst
