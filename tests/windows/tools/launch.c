// Starts a program the way a Windows shortcut does, with a show command in its start-up
// information, waits for it and returns its exit code.
//
//     launch.exe SHOW-COMMAND PROGRAM [ARGUMENT...]
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

// Appends arg to line, quoted by the rules that CommandLineToArgvW reads back.
static void append_argument(wchar_t *line, size_t size, const wchar_t *arg) {
    size_t n = wcslen(line);
    if (n && n < size - 1) line[n++] = L' ';
    if (n < size - 1) line[n++] = L'"';
    for (const wchar_t *p = arg; *p && n < size - 3; ++p) {
        size_t backslashes = 0;
        while (p[backslashes] == L'\\')
            ++backslashes;
        // Backslashes count only before a quote, or before the closing quote.
        int quote_follows = p[backslashes] == L'"' || p[backslashes] == 0;
        size_t copies = quote_follows ? 2 * backslashes : backslashes;
        for (size_t i = 0; i < copies && n < size - 3; ++i)
            line[n++] = L'\\';
        p += backslashes;
        if (!*p) break;
        if (*p == L'"') line[n++] = L'\\';
        line[n++] = *p;
    }
    line[n++] = L'"';
    line[n] = 0;
}

int wmain(int argc, wchar_t **argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: launch.exe SHOW-COMMAND PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    static wchar_t line[32768];
    for (int i = 2; i < argc; ++i)
        append_argument(line, sizeof line / sizeof *line, argv[i]);

    STARTUPINFOW startup = {.cb = sizeof startup};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = (WORD)wcstoul(argv[1], NULL, 10);
    PROCESS_INFORMATION process;
    if (!CreateProcessW(argv[2], line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fwprintf(stderr, L"launch.exe: cannot start %ls: error %lu\n", argv[2], GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return (int)code;
}
