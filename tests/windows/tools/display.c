// Changes the displays as Windows' display settings do, or tells the windows that they changed,
// and shows the primary monitor as Windows sees it.
//
//     display.exe                  the primary monitor and its work area: left,top,width,height
//                                  each, on one line
//     display.exe mode W H         the primary display at W x H (ChangeDisplaySettingsExW); the
//                                  system tells the windows (WM_DISPLAYCHANGE)
//     display.exe announce         WM_DISPLAYCHANGE to every top-level window, as Windows sends it
//                                  when a monitor comes back, with the display as it is
//     display.exe workarea L T W H the work area at L,T W x H (SPI_SETWORKAREA), then told to every
//                                  top-level window (WM_SETTINGCHANGE), as the shell tells them
//                                  when its taskbar moves
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static MONITORINFO primary(void) {
    const POINT origin = {0, 0};
    MONITORINFO info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info);
    return info;
}

static void print_rect(const RECT *r) {
    printf("%ld,%ld,%ld,%ld", r->left, r->top, r->right - r->left, r->bottom - r->top);
}

static long number(const wchar_t *text) {
    return wcstol(text, NULL, 10);
}

static int broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR unused;
    return SendMessageTimeoutW(HWND_BROADCAST, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000,
                               &unused) != 0;
}

int wmain(int argc, wchar_t **argv) {
    if (argc == 1) {
        const MONITORINFO info = primary();
        print_rect(&info.rcMonitor);
        printf(" ");
        print_rect(&info.rcWork);
        printf("\n");
        return 0;
    }
    if (argc == 4 && !wcscmp(argv[1], L"mode")) {
        DEVMODEW mode;
        ZeroMemory(&mode, sizeof mode);
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = (DWORD)number(argv[2]);
        mode.dmPelsHeight = (DWORD)number(argv[3]);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        const LONG result = ChangeDisplaySettingsExW(NULL, &mode, NULL, CDS_FULLSCREEN, NULL);
        if (result != DISP_CHANGE_SUCCESSFUL) fwprintf(stderr, L"display.exe: %ld\n", result);
        return result != DISP_CHANGE_SUCCESSFUL;
    }
    if (argc == 2 && !wcscmp(argv[1], L"announce")) {
        const MONITORINFO info = primary();
        return !broadcast(WM_DISPLAYCHANGE, 32,
                          MAKELPARAM(info.rcMonitor.right - info.rcMonitor.left,
                                     info.rcMonitor.bottom - info.rcMonitor.top));
    }
    if (argc == 6 && !wcscmp(argv[1], L"workarea")) {
        RECT area = {number(argv[2]), number(argv[3]), 0, 0};
        area.right = area.left + number(argv[4]);
        area.bottom = area.top + number(argv[5]);
        // Wine 8.0 keeps a work area of its own and tells nobody: the message goes out anyway.
        if (!SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0)) return 1;
        return !broadcast(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    }
    fwprintf(stderr, L"usage: display.exe [mode W H | announce | workarea L T W H]\n");
    return 2;
}
