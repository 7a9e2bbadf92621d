// Lists the processes that the prefix's wineserver knows, one executable name a line; or waits
// for a program to start and names the program that started it.
//
//     processes.exe                    one executable name a line
//     processes.exe parent NAME [S]    waits up to S seconds (60) for a process named NAME, then
//                                      prints the name of its parent: a short-lived parent, which
//                                      has ended by then, is known from the snapshots taken every
//                                      10 ms while it waited
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

#include <tlhelp32.h> // after windows.h, whose types it uses

enum { MAX_SEEN = 16384 };

static struct {
    DWORD pid;
    wchar_t name[MAX_PATH];
} seen[MAX_SEEN];
static int seen_count;

static void print_utf8(const wchar_t *text) {
    char utf8[3 * MAX_PATH];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    printf("%s\n", utf8);
}

// Takes a snapshot, remembers every process in it, and returns the parent PID of the process
// named wanted, or 0 when there is none.
static DWORD snapshot(const wchar_t *wanted, int print) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "processes.exe: no snapshot: error %lu\n", GetLastError());
        exit(1);
    }
    DWORD parent = 0;
    PROCESSENTRY32W entry = {.dwSize = sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (print) print_utf8(entry.szExeFile);
        int known = 0;
        for (int i = 0; i < seen_count && !known; i++)
            known = seen[i].pid == entry.th32ProcessID && !wcscmp(seen[i].name, entry.szExeFile);
        if (!known && seen_count < MAX_SEEN) {
            seen[seen_count].pid = entry.th32ProcessID;
            wcscpy(seen[seen_count++].name, entry.szExeFile);
        }
        if (wanted && !_wcsicmp(entry.szExeFile, wanted)) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

int wmain(int argc, wchar_t **argv) {
    if (argc == 1) {
        snapshot(NULL, 1);
        return 0;
    }
    if ((argc == 3 || argc == 4) && !wcscmp(argv[1], L"parent")) {
        DWORD limit = GetTickCount() + 1000 * (argc == 4 ? wcstoul(argv[3], NULL, 10) : 60);
        DWORD parent;
        while (!(parent = snapshot(argv[2], 0))) {
            if ((LONG)(GetTickCount() - limit) > 0) {
                fwprintf(stderr, L"processes.exe: no %ls started\n", argv[2]);
                return 1;
            }
            Sleep(10);
        }
        // The last process seen by that PID; Windows reuses PIDs only after a while.
        for (int i = seen_count - 1; i >= 0; i--)
            if (seen[i].pid == parent) {
                print_utf8(seen[i].name);
                return 0;
            }
        printf("\n");
        return 0;
    }
    fwprintf(stderr, L"usage: processes.exe | processes.exe parent NAME [SECONDS]\n");
    return 2;
}
