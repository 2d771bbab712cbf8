// zazodur-hex2bin FILE OUT: the program's Intel HEX reader as a process of
// its own, for timing against other converters. Reads FILE into one area
// of 1 MiB (addresses 0 to 0xFFFFF, fill 0xFF) and writes the bytes from
// address 0 up to the highest address written to OUT.
#include <cstdio>
#include <fstream>

#include "core/update/hex_reader.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zazodur-hex2bin FILE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    zaz::HexArea area;
    if (zaz::InitHexArea(0, 0xFFFFF, 0xFFFFFFFF, 0xFF, area) != 0) return 1;
    std::vector<std::string> messages;
    if (zaz::hex2bin(in, 1, &area, &messages) != 0) {
        std::fprintf(stderr, "%s\n", messages.empty() ? "bad file" : messages.back().c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (area.written())
        out.write(reinterpret_cast<const char*>(area.bytes.data()),
                  static_cast<std::streamsize>(area.highWritten + 1));
    return out ? 0 : 1;
}
