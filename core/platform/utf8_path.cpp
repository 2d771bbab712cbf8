/*
 * Converts between the program's UTF-8 names and std::filesystem paths, and falls back to narrow
 * text when a conversion throws.
 */
#include "core/platform/utf8_path.h"

#include <exception>

namespace zaz {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    // A path made from char8_t text is UTF-8 on every platform.
    try {
        // Going through u8string makes the library read the bytes as UTF-8 rather than in the
        // narrow code page.
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::exception&) {
        // If the UTF-8 conversion throws, the same bytes are retried as narrow text.
        return std::filesystem::path(utf8);
    }
}

std::string PathToUtf8(const std::filesystem::path& path) {
    try {
        // u8string can throw when the path has characters that cannot be converted.
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        try {
            // The narrow form is tried next, and an empty string is returned only when both throw.
            return path.string();
        } catch (const std::exception&) {
            return {};
        }
    }
}

}  // namespace zaz
