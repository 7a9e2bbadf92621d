// Prints a file's version resource as Windows reads it, through GetFileVersionInfoW and
// VerQueryValueW, one "name=value" a line in UTF-8:
//
//     version.exe FILE
//
// The fixed part and the translations come from VerQueryValueW; the names of the string tables
// and of their strings are read from the block itself, their values again through VerQueryValueW.
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

// One entry of the block: a key, a value and child entries, each 32-bit aligned.
struct node {
    const wchar_t *key;
    const BYTE *children, *end;
};

static const BYTE *align(const BYTE *base, const BYTE *p) {
    return base + ((p - base + 3) & ~(ptrdiff_t)3);
}

static int read_node(const BYTE *base, const BYTE *p, const BYTE *limit, struct node *node) {
    WORD header[3]; // length, value length, type (1: text, counted in characters)
    if (limit - p < (ptrdiff_t)sizeof header) return 0;
    memcpy(header, p, sizeof header);
    if (header[0] < sizeof header || header[0] > limit - p) return 0;
    node->end = p + header[0];
    node->key = (const wchar_t *)(p + sizeof header);
    const BYTE *value = align(base, p + sizeof header + (wcslen(node->key) + 1) * sizeof(wchar_t));
    const BYTE *after = value + header[1] * (header[2] == 1 ? sizeof(wchar_t) : 1);
    if (after > node->end) return 0;
    // The length leaves out the padding after a last value.
    node->children = align(base, after) < node->end ? align(base, after) : node->end;
    return 1;
}

static void print_utf8(const char *name, const wchar_t *value) {
    char text[4096];
    WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text, NULL, NULL);
    printf("%s=%s\n", name, text);
}

static void print_strings(const BYTE *data, const struct node *table) {
    struct node string;
    for (const BYTE *p = table->children; read_node(data, p, table->end, &string);
         p = align(data, string.end)) {
        wchar_t query[256];
        swprintf(query, sizeof query / sizeof *query, L"\\StringFileInfo\\%ls\\%ls", table->key,
                 string.key);
        void *value = NULL;
        UINT length = 0;
        char name[512];
        WideCharToMultiByte(CP_UTF8, 0, string.key, -1, name, sizeof name, NULL, NULL);
        if (VerQueryValueW(data, query, &value, &length))
            print_utf8(name, length ? value : L"");
        else
            printf("%s: not found through VerQueryValueW\n", name);
    }
}

int wmain(int argc, wchar_t **argv) {
    if (argc != 2) {
        fwprintf(stderr, L"usage: version.exe FILE\n");
        return 2;
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(argv[1], &handle);
    static BYTE data[65536];
    if (!size || size > sizeof data || !GetFileVersionInfoW(argv[1], 0, size, data)) {
        fwprintf(stderr, L"version.exe: no version resource in %ls: error %lu\n", argv[1],
                 GetLastError());
        return 1;
    }

    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    if (VerQueryValueW(data, L"\\", (void **)&fixed, &length) && length >= sizeof *fixed) {
        printf("Signature=0x%08lx\n", fixed->dwSignature);
        printf("FileVersion (numeric)=%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
               fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
               fixed->dwFileVersionLS & 0xFFFF);
        printf("ProductVersion (numeric)=%lu.%lu.%lu.%lu\n", fixed->dwProductVersionMS >> 16,
               fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
               fixed->dwProductVersionLS & 0xFFFF);
        printf("FileFlagsMask=0x%lx\nFileFlags=0x%lx\nFileOS=0x%lx\n", fixed->dwFileFlagsMask,
               fixed->dwFileFlags, fixed->dwFileOS);
        printf("FileType=0x%lx\nFileSubtype=0x%lx\n", fixed->dwFileType, fixed->dwFileSubtype);
    }

    WORD *translations = NULL;
    if (VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void **)&translations, &length))
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
            printf("Translation=0x%04x,%u\n", translations[i], translations[i + 1]);

    struct node root, block, table;
    if (!read_node(data, data, data + size, &root)) return 1;
    for (const BYTE *p = root.children; read_node(data, p, root.end, &block);
         p = align(data, block.end)) {
        if (wcscmp(block.key, L"StringFileInfo")) continue;
        for (const BYTE *q = block.children; read_node(data, q, block.end, &table);
             q = align(data, table.end)) {
            print_utf8("StringTable", table.key);
            print_strings(data, &table);
        }
    }
    return 0;
}
