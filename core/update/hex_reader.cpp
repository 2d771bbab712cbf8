#include "core/update/hex_reader.h"

#include <algorithm>
#include <array>
#include <new>

namespace zaz {
namespace {

constexpr int kCtrlZ = 0x1A;

// Lines of a file read as a text-mode stream does it: CR LF becomes one line
// feed, Ctrl-Z ends the file, at most kMaxLineChars characters per read with
// the line feed kept in the line.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    bool atEnd() const { return atEnd_; }

    // An empty line means the read found nothing.
    void read(std::string& line) {
        line.clear();
        while (line.size() < hex::kMaxLineChars) {
            const int c = next();
            if (c == std::char_traits<char>::eof()) return;
            line.push_back(static_cast<char>(c));
            if (c == '\n') return;
        }
        // A full line whose file ends right here has reached the end, as a
        // shorter last line without a line end does.
        const int following = in_.peek();
        if (following == std::char_traits<char>::eof() || following == kCtrlZ) atEnd_ = true;
    }

private:
    int next() {
        if (atEnd_) return std::char_traits<char>::eof();
        const int c = in_.get();
        if (c == std::char_traits<char>::eof() || c == kCtrlZ) {
            atEnd_ = true;
            return std::char_traits<char>::eof();
        }
        if (c == '\r' && in_.peek() == '\n') return in_.get();
        return c;
    }

    std::istream& in_;
    bool atEnd_ = false;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One character pair as an unsigned base-16 number: leading white space is
// skipped, the number ends at the first non-digit, no digit at all gives 0.
std::uint8_t PairValue(const std::string& line, std::size_t at) {
    const char pair[2] = {line[at], line[at + 1]};
    std::size_t k = 0;
    while (k < 2 && IsBlank(pair[k])) ++k;
    unsigned value = 0;
    for (; k < 2; ++k) {
        const int digit = HexDigit(pair[k]);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint8_t>(value);
}

int Fail(std::vector<std::string>* messages, std::string message) {
    if (messages) messages->push_back(std::move(message));
    return -1;
}

// Copies a data record into the first area that holds its address; a record
// outside every area or running past its area's end is skipped whole: false.
bool StoreData(std::uint32_t address, const std::uint8_t* data, std::uint32_t count, int areaCount,
               HexArea* areas) {
    for (int k = 0; k < areaCount; ++k) {
        HexArea& area = areas[k];
        const std::uint32_t m = address & area.mask;
        if (m < area.start || m > area.end) continue;
        const std::uint32_t last = m + count - 1;  // wraps for an empty record at 0
        if (last > area.end || !area.hasBuffer()) return false;
        std::copy_n(data, count, area.bytes.begin() + (m - area.start));
        area.lowWritten = std::min(area.lowWritten, m);
        area.highWritten = std::max(area.highWritten, last);
        return true;
    }
    return false;
}

}  // namespace

int InitHexArea(std::uint32_t start, std::uint32_t end, std::uint32_t mask, std::uint8_t fill,
                HexArea& area) {
    FreeHexArea(area);
    area.start = start;
    area.end = end;
    area.mask = mask;
    area.lowWritten = end;
    area.highWritten = start;
    if (end < start) return -1;
    try {
        area.bytes.assign(static_cast<std::size_t>(end - start) + 1, fill);
    } catch (const std::bad_alloc&) {
        area.bytes = {};
        return -1;
    } catch (const std::length_error&) {
        area.bytes = {};
        return -1;
    }
    return 0;
}

int FreeHexArea(HexArea& area) {
    std::vector<std::uint8_t>().swap(area.bytes);
    area.start = area.end = area.lowWritten = area.highWritten = area.mask = 0;
    return 0;
}

int hex2bin(std::istream& file, int areaCount, HexArea* areas, std::vector<std::string>* messages,
            std::uint64_t* skippedBytes) {
    LineReader reader(file);
    std::string line;
    std::uint32_t upper = 0;
    bool endSeen = false;
    std::array<std::uint8_t, 255 + 5> record{};
    for (;;) {
        if (reader.atEnd() || endSeen) return 0;
        reader.read(line);
        if (line.empty() || line[0] != ':') {
            return Fail(messages, "hex2bin error: bad record format");
        }
        if (line.size() < hex::kMinRecordChars) {
            return Fail(messages, "hex2bin error: record length too short");
        }
        const std::uint32_t count = PairValue(line, 1);
        if (line.size() < 2 * count + hex::kMinRecordChars) {
            return Fail(messages, "hex2bin error: record length too short");
        }
        std::uint8_t sum = 0;
        for (std::uint32_t k = 0; k < count + 5; ++k) {
            record[k] = PairValue(line, 1 + 2 * k);
            if (k < count + 4) sum = static_cast<std::uint8_t>(sum + record[k]);
        }
        if (static_cast<std::uint8_t>(0x100 - sum) != record[count + 4]) {
            return Fail(messages, "hex2bin error: crc checksum error");
        }
        const std::uint8_t type = record[3];
        switch (type) {
            case hex::kData:
                if (!StoreData((upper << 16) | (record[1] << 8) | record[2], &record[4], count,
                               areaCount, areas) &&
                    skippedBytes) {
                    *skippedBytes += count;
                }
                break;
            case hex::kEndOfFile:
                endSeen = true;
                break;
            case hex::kExtendedSegment:
                return Fail(messages,
                            "hex2bin error: extended segment address record not supported");
            case hex::kStartSegment:
            case hex::kStartLinear:
                break;
            case hex::kExtendedLinear:
                // The upper address needs its two data bytes; a shorter
                // record would take the check byte and beyond for them.
                if (count < 2) return Fail(messages, "hex2bin error: bad record format");
                upper = (static_cast<std::uint32_t>(record[4]) << 8) | record[5];
                break;
            default:
                return Fail(messages, "hex2bin error: unknown record type " + std::to_string(type));
        }
    }
}

}  // namespace zaz
