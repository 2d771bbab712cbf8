// The Intel HEX reader with any text, into the two areas of the update
// image; every image it accepts is cut into block frames. Built twice: as is,
// and with ZAZODUR_FIX_RECORDS, where each record's count and check byte are
// made right first, so that mutated records get past those checks and reach
// the record types, addresses and areas.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/block_transfer.h"
#include "core/update/hex_reader.h"
#include "core/update/update_image.h"

#ifdef ZAZODUR_FIX_RECORDS
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A line ":" + hex pairs gets the count of its data pairs and the check byte
// that makes the sum of all its bytes zero. Other lines stay as they are.
std::string FixRecord(std::string_view line) {
    const bool cr = !line.empty() && line.back() == '\r';
    if (line.size() < 11 + (cr ? 1 : 0) || line[0] != ':') return std::string(line);
    const std::string_view body = line.substr(1, line.size() - 1 - (cr ? 1 : 0));
    if (body.size() % 2 != 0) return std::string(line);
    std::vector<int> bytes;
    for (std::size_t i = 0; i < body.size(); i += 2) {
        const int high = HexValue(body[i]), low = HexValue(body[i + 1]);
        if (high < 0 || low < 0) return std::string(line);
        bytes.push_back(high * 16 + low);
    }
    bytes[0] = static_cast<int>(bytes.size() - 5) & 0xFF;
    int sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    bytes.back() = (0x100 - (sum & 0xFF)) & 0xFF;
    std::string out = ":";
    char pair[3];
    for (int byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        out += pair;
    }
    return cr ? out + '\r' : out;
}

std::string FixRecords(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out += FixRecord(text.substr(start, end - start));
        if (end < text.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
#ifdef ZAZODUR_FIX_RECORDS
    text = FixRecords(text);
#endif
    zaz::UpdateImage image;
    if (!image.init()) return 0;
    std::istringstream file(text);
    std::vector<std::string> messages;
    const int result = zaz::hex2bin(file, 2, image.areas.data(), &messages);
    if (result != 0 && messages.empty()) __builtin_trap();  // a failure always says why
    if (result == 0) {
        for (const zaz::HexArea& area : image.areas) {
            // What was written lies inside the area.
            if (area.written() && (area.lowWritten < area.start || area.highWritten > area.end)) {
                __builtin_trap();
            }
        }
        const int blocks = zaz::BlockCount(image.application());
        for (int index = 0; index < blocks; ++index)
            zaz::MakeBlockFrame(image.application(), index);
    }
    image.release();
    return 0;
}
