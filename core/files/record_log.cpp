/*
 * Checks and appends to a record log by turning the platform's locked append into a translated
 * sentence that names the file.
 */
#include "core/files/record_log.h"

#include <filesystem>

#include "core/files/record_log_platform.h"
#include "core/platform/utf8_path.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return Tr("Das Protokoll %s lässt sich nicht schreiben: %s", path, reason);
}

}  // namespace

bool CheckRecordLog(const std::string& path, std::string& error) {
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
    std::error_code failure;
    // A failure to create the folder is not reported here; it shows up when the open below fails.
    if (!folder.empty()) std::filesystem::create_directories(folder, failure);
    std::string reason;
    // An empty text only opens and locks the file, proving it can be appended to.
    if (record_log::AppendLocked(path, "", reason)) return true;
    error = CannotWrite(path, reason);
    return false;
}

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
    std::string reason;
    if (record_log::AppendLocked(path, line + '\n', reason)) return true;
    error = CannotWrite(path, reason);
    return false;
}

}  // namespace zaz
