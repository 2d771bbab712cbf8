#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/files/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

// The system's own text of `code` (in the system's language), without the
// line end that it carries.
std::string SystemText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer ? Utf8FromWide(std::wstring_view(buffer, length)) : "";
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string LastErrorText() { return ErrorText(GetLastError()); }

// The common file errors in the words that the POSIX build shows for the
// same fault, so that a message reads the same on both systems.
std::string ErrorText(unsigned long code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
            return Tr("Keine Berechtigung");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return Tr("Die Datei wird von einem anderen Programm benutzt");
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return Tr("Datei oder Verzeichnis nicht gefunden");
        case ERROR_WRITE_PROTECT:
            return Tr("Das Dateisystem ist nur lesbar");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Tr("Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return Tr("Die Datei existiert bereits");
        case ERROR_FILENAME_EXCED_RANGE:
            return Tr("Der Dateiname ist zu lang");
        case ERROR_DIRECTORY:
            return Tr("Ist kein Verzeichnis");
        case ERROR_INVALID_NAME:
            return Tr("Ungültiger Dateiname");
        default:
            break;
    }
    const std::string system = SystemText(code);
    return system.empty() ? Tr("Windows-Fehler %d", code)
                          : Tr("Windows-Fehler %d: %s", code, system);
}

}  // namespace zaz
