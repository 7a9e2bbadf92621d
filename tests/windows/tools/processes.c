// Lists the processes that the prefix's wineserver knows, one executable name a line.
#include <stdio.h>
#include <windows.h>

#include <tlhelp32.h> // after windows.h, whose types it uses

int wmain(void) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "processes.exe: no snapshot: error %lu\n", GetLastError());
        return 1;
    }
    PROCESSENTRY32W entry = {.dwSize = sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        char name[3 * MAX_PATH];
        WideCharToMultiByte(CP_UTF8, 0, entry.szExeFile, -1, name, sizeof name, NULL, NULL);
        printf("%s\n", name);
    }
    CloseHandle(snapshot);
    return 0;
}
