/*
 * Temporary names come from a mutex-guarded source that tests may replace, falling back to random
 * names. The pattern check lets the platform writer recognize leftovers. ReplaceFileContents
 * chains the writer's three steps.
 */
#include "core/files/atomic_file.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "core/files/atomic_file_platform.h"

namespace zaz {
namespace {

constexpr std::string_view kTempPrefix = ".zaz";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomChars = 8;

std::mutex nameMutex;
TemporaryNameSource nameSource;

std::string RandomTemporaryName() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread from random_device, so threads do not share generator state.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name(kTempPrefix);
    // 36 is the length of kChars without its terminating zero.
    for (std::size_t i = 0; i < kTempRandomChars; ++i) name += kChars[random() % 36];
    return name + std::string(kTempSuffix);
}

}  // namespace

std::string NextTemporaryName() {
    std::lock_guard lock(nameMutex);
    return nameSource ? nameSource() : RandomTemporaryName();
}

void SetTemporaryNameSource(TemporaryNameSource source) {
    std::lock_guard lock(nameMutex);
    nameSource = std::move(source);
}

bool IsTemporaryFileName(std::string_view name) {
    // ".zaz" plus 8 characters plus ".tmp" makes exactly 16 characters.
    if (name.size() != kTempPrefix.size() + kTempRandomChars + kTempSuffix.size()) return false;
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
    const std::string_view middle = name.substr(kTempPrefix.size(), kTempRandomChars);
    return std::ranges::all_of(
        middle, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& reason) {
    AtomicFileWriter writer;
    // Short-circuit stops at the first failed step, and the writer's destructor removes any
    // temporary file left behind.
    return writer.begin(path, reason) && writer.write(bytes, reason) && writer.commit(reason);
}

}  // namespace zaz
