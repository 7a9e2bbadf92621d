// Runs a program with the limited token that is linked to this one, as Explorer starts programs
// for an administrator under UAC, and returns its exit code. Wine gives every process an
// administrator's elevated token; the linked one is how a test sees a program without those
// rights.
//
//     limited.exe PROGRAM [ARGUMENTS...]
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

int wmain(void) {
    // The command line after this program's own name, as it was given.
    const wchar_t *rest = GetCommandLineW();
    int quoted = 0;
    while (*rest && (quoted || (*rest != L' ' && *rest != L'\t'))) {
        if (*rest == L'"') quoted = !quoted;
        rest++;
    }
    while (*rest == L' ' || *rest == L'\t') rest++;
    if (!*rest) {
        fwprintf(stderr, L"usage: limited.exe PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    HANDLE token;
    TOKEN_LINKED_TOKEN linked;
    DWORD size;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
        !GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
        fprintf(stderr, "limited.exe: no linked token: error %lu\n", GetLastError());
        return 1;
    }
    static wchar_t command[32768];
    wcsncpy(command, rest, sizeof command / sizeof *command - 1);
    STARTUPINFOW startup = {.cb = sizeof startup};
    PROCESS_INFORMATION process;
    if (!CreateProcessAsUserW(linked.LinkedToken, NULL, command, NULL, NULL, FALSE, 0, NULL, NULL,
                              &startup, &process)) {
        fprintf(stderr, "limited.exe: cannot start it: error %lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return (int)code;
}
