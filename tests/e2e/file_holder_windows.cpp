// Holds a file open as another program would (Excel, say): for reading, letting others read
// it but neither write, delete nor replace it, for the Windows end-to-end tests:
//
//     file_holder <file> <marker>
//
// Once the file is held the marker file exists; deleting the marker lets the file go.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_holder <file> <marker>\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "file_holder: cannot open %s (%lu)\n", argv[1], GetLastError());
        return 1;
    }
    FILE* marker = std::fopen(argv[2], "wb");
    if (marker) std::fclose(marker);
    while (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    CloseHandle(file);
    return 0;
}
