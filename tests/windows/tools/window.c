// Shows the program's top-level windows as Windows sees them, restores one as the taskbar does
// (with the system command SC_RESTORE), moves one as Windows itself may, and presses a dialog's
// button as a click does.
//
//     window.exe list [EXECUTABLE]   one line a visible window of EXECUTABLE (Tikarol.exe):
//                                    hwnd, iconic, zoomed, topmost, foreground, rect and title
//     window.exe restore HWND
//     window.exe move HWND X Y W H   the window to X,Y, W x H, neither activated nor raised
//     window.exe press HWND ID       the button ID of the dialog HWND (1: OK, Next; 2: Cancel)
//     window.exe text HWND ID        the text of the dialog HWND's control ID, and 0 or 1 for
//                                    whether it is enabled, after a tab
//
// The control is found among all the windows inside the dialog, so also on a page that an
// installer shows inside its window, a dialog of its own.
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static const wchar_t *wanted = L"Tikarol.exe";

static int runs_wanted(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return 0;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    int found = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
    CloseHandle(process);
    const wchar_t *name = wcsrchr(path, L'\\');
    return found && !_wcsicmp(name ? name + 1 : path, wanted);
}

struct search {
    int id;
    HWND found;
};

static BOOL CALLBACK match_control(HWND window, LPARAM search) {
    struct search *s = (struct search *)search;
    if (GetDlgCtrlID(window) != s->id) return TRUE;
    s->found = window;
    return FALSE;
}

static HWND find_control(const wchar_t *dialog, const wchar_t *id) {
    struct search search = {(int)wcstol(id, NULL, 0), NULL};
    EnumChildWindows((HWND)(UINT_PTR)wcstoull(dialog, NULL, 0), match_control, (LPARAM)&search);
    return search.found;
}

static BOOL CALLBACK print_window(HWND window, LPARAM unused) {
    (void)unused;
    if (!IsWindowVisible(window) || !runs_wanted(window)) return TRUE;
    RECT rect;
    GetWindowRect(window, &rect);
    wchar_t title[512];
    GetWindowTextW(window, title, sizeof title / sizeof *title);
    char text[3 * sizeof title / sizeof *title];
    WideCharToMultiByte(CP_UTF8, 0, title, -1, text, sizeof text, NULL, NULL);
    LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    printf("hwnd=0x%llx iconic=%d zoomed=%d topmost=%d foreground=%d rect=%ld,%ld,%ld,%ld "
           "title=%s\n",
           (unsigned long long)(UINT_PTR)window, IsIconic(window) != 0, IsZoomed(window) != 0,
           (ex_style & WS_EX_TOPMOST) != 0, GetForegroundWindow() == window, rect.left, rect.top,
           rect.right - rect.left, rect.bottom - rect.top, text);
    return TRUE;
}

int wmain(int argc, wchar_t **argv) {
    if (argc >= 2 && !wcscmp(argv[1], L"list")) {
        if (argc >= 3) wanted = argv[2];
        return !EnumWindows(print_window, 0);
    }
    if (argc == 3 && !wcscmp(argv[1], L"restore")) {
        HWND window = (HWND)(UINT_PTR)wcstoull(argv[2], NULL, 0);
        return !PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    if (argc == 7 && !wcscmp(argv[1], L"move")) {
        HWND window = (HWND)(UINT_PTR)wcstoull(argv[2], NULL, 0);
        int at[4];
        for (int i = 0; i < 4; ++i)
            at[i] = (int)wcstol(argv[3 + i], NULL, 10);
        return !SetWindowPos(window, NULL, at[0], at[1], at[2], at[3],
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    if (argc == 4 && !wcscmp(argv[1], L"press")) {
        HWND button = find_control(argv[2], argv[3]);
        return !button || !PostMessageW(button, BM_CLICK, 0, 0);
    }
    if (argc == 4 && !wcscmp(argv[1], L"text")) {
        HWND control = find_control(argv[2], argv[3]);
        if (!control) return 1;
        // WM_GETTEXT: GetWindowTextW reads another program's edit box as empty.
        wchar_t text[512] = L"";
        DWORD_PTR length;
        SendMessageTimeoutW(control, WM_GETTEXT, sizeof text / sizeof *text, (LPARAM)text,
                            SMTO_ABORTIFHUNG, 5000, &length);
        char utf8[3 * sizeof text / sizeof *text];
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
        printf("%s\t%d\n", utf8, IsWindowEnabled(control) != 0);
        return 0;
    }
    fwprintf(stderr, L"usage: window.exe list [EXECUTABLE] | window.exe restore HWND | "
                     L"window.exe move HWND X Y W H | window.exe press HWND ID | "
                     L"window.exe text HWND ID\n");
    return 2;
}
