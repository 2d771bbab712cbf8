#pragma once
// Intel HEX reader: turns the records of a firmware file into a memory image
// made of caller-given address areas. The reader knows nothing of the device;
// areas, mask and fill byte come from its caller.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zaz {

// One address area of a memory image. While no record has written into it,
// lowWritten > highWritten (for an area of more than one byte).
struct HexArea {
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // inclusive
    std::uint32_t lowWritten = 0;
    std::uint32_t highWritten = 0;    // inclusive
    std::uint32_t mask = 0;           // ANDed onto every record address
    std::vector<std::uint8_t> bytes;  // byte k holds address start + k; owned

    bool hasBuffer() const { return !bytes.empty(); }
    bool written() const { return lowWritten <= highWritten && hasBuffer(); }
};

// Sets the fields, lowWritten = end, highWritten = start, and a buffer of
// end - start + 1 fill bytes. 0, or -1 when the buffer cannot be allocated
// (or end < start); the area then has no buffer.
int InitHexArea(std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint8_t fill,
                HexArea& area);

// Releases the buffer and zeroes every field. Returns 0.
int FreeHexArea(HexArea& area);

// Reads the records of `file` (from its current position) into the areas,
// searched in array order. 0 on success; -1 on the first bad record, after
// appending the reason (untranslated) to `messages` when given. The areas
// keep what the records before a bad one wrote. Line ends read as in a text
// file: CR LF is one line end, and Ctrl-Z ends the file. A data record outside
// every area, or running past its area's end, is skipped whole without a
// message; the data bytes of such records are added to `skippedBytes` when given.
int hex2bin(std::istream& file, int areaCount, HexArea* areas, std::vector<std::string>* messages,
            std::uint64_t* skippedBytes = nullptr);

namespace hex {
// Longest line the reader takes in one read; the rest is the next line.
inline constexpr std::size_t kMaxLineChars = 199;
// ":" + count + address + type + check = 11 characters, line end included.
inline constexpr std::size_t kMinRecordChars = 11;

enum RecordType : std::uint8_t {
    kData = 0,
    kEndOfFile = 1,
    kExtendedSegment = 2,
    kStartSegment = 3,
    kExtendedLinear = 4,
    kStartLinear = 5,
};
}  // namespace hex

}  // namespace zaz
