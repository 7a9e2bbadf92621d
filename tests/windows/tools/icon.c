// Prints the icon that Windows shows for an executable, through ExtractIconExW: the number of
// icons in the file, then the large and the small icon as "large WIDTHxHEIGHT" and one line per
// row, a pixel as RRGGBB or "-" where the mask leaves it transparent.
//
//     icon.exe FILE
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static int read_bits(HDC dc, HBITMAP bitmap, int width, int height, DWORD *pixels) {
    BITMAPINFO info = {.bmiHeader = {.biSize = sizeof info.bmiHeader,
                                     .biWidth = width,
                                     .biHeight = -height, // top-down
                                     .biPlanes = 1,
                                     .biBitCount = 32,
                                     .biCompression = BI_RGB}};
    return GetDIBits(dc, bitmap, 0, height, pixels, &info, DIB_RGB_COLORS) == height;
}

static int print_icon(const char *which, HICON icon) {
    ICONINFO info;
    BITMAP bitmap;
    if (!icon || !GetIconInfo(icon, &info) || !info.hbmColor ||
        !GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
        printf("%s none\n", which);
        return 1;
    }
    int width = bitmap.bmWidth, height = bitmap.bmHeight;
    DWORD *colours = calloc((size_t)width * height, sizeof *colours);
    DWORD *mask = calloc((size_t)width * height, sizeof *mask);
    HDC dc = CreateCompatibleDC(NULL);
    int read = colours && mask && read_bits(dc, info.hbmColor, width, height, colours) &&
               read_bits(dc, info.hbmMask, width, height, mask);
    if (read) {
        printf("%s %dx%d\n", which, width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                DWORD pixel = colours[y * width + x];
                if (mask[y * width + x] & 0xFFFFFF)
                    printf("%s-", x ? " " : "");
                else
                    printf("%s%06lx", x ? " " : "", pixel & 0xFFFFFF);
            }
            printf("\n");
        }
    }
    DeleteDC(dc);
    free(colours);
    free(mask);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return !read;
}

int wmain(int argc, wchar_t **argv) {
    if (argc != 2) {
        fwprintf(stderr, L"usage: icon.exe FILE\n");
        return 2;
    }
    printf("icons %u\n", ExtractIconExW(argv[1], -1, NULL, NULL, 0));
    HICON large = NULL, small = NULL;
    ExtractIconExW(argv[1], 0, &large, &small, 1);
    int failed = print_icon("large", large) | print_icon("small", small);
    if (large) DestroyIcon(large);
    if (small) DestroyIcon(small);
    return failed;
}
