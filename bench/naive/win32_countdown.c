/* The countdown with nothing but the Windows API, to tell Wine's own idle cost from Qt's: a
   full-screen window, a one-second timer, the time left in the title and in the window. With
   --track-leave it asks to hear when the mouse leaves the window, as Qt does for every window
   the mouse moves in. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static BOOL track_leave = FALSE, tracking = FALSE;

static void remaining(char *text, size_t size, const char *format) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int seconds = now.wSecond == 0 ? 0 : 60 - now.wSecond;
    snprintf(text, size, format, 31 - now.wDay, 23 - now.wHour, 59 - now.wMinute, seconds);
}

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_TIMER: {
        char title[64];
        remaining(title, sizeof title, "%dd:%02dh:%02dm:%02ds");
        SetWindowTextA(window, title);
        InvalidateRect(window, NULL, TRUE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        char text[64];
        remaining(text, sizeof text, "%d:%02d:%02d:%02d");
        SetTextColor(dc, RGB(0, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 100, 100, text, (int)strlen(text));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (track_leave && !tracking) {
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, HOVER_DEFAULT};
            tracking = TrackMouseEvent(&track);
        }
        return 0;
    case WM_MOUSELEAVE:
        tracking = FALSE;
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)previous;
    track_leave = strstr(command, "--track-leave") != NULL;
    WNDCLASSA class = {0};
    class.lpfnWndProc = window_proc;
    class.hInstance = instance;
    class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    class.hCursor = LoadCursor(NULL, IDC_ARROW);
    class.lpszClassName = "win32_countdown";
    RegisterClassA(&class);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, class.lpszClassName, "win32_countdown", WS_POPUP,
                                  0, 0, GetSystemMetrics(SM_CXSCREEN),
                                  GetSystemMetrics(SM_CYSCREEN), NULL, NULL, instance, NULL);
    ShowWindow(window, show);
    SetTimer(window, 1, 1000, NULL);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
