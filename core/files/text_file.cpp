/*
 * Turns a file fault into a translated reason, and reports a failed text-file read with the file's
 * name.
 */
#include "core/files/text_file.h"

#include <cstdint>

#include "core/files/system_error_text.h"
#include "core/text/translate.h"

namespace zaz {

std::string FileFaultText(const FileFault& fault) {
    switch (fault.kind) {
        case FileFault::Kind::kNone:
            // No fault gives an empty text.
            break;
        case FileFault::Kind::kSystem:
            // The code is a system error code, rendered as ErrorText does on this platform.
            return ErrorText(static_cast<unsigned long>(fault.code));
        case FileFault::Kind::kFolder:
            return Tr("ist ein Ordner");
        case FileFault::Kind::kNotRegular:
            return Tr("ist keine gewöhnliche Datei");
        case FileFault::Kind::kTooManyOpen:
            return Tr("zu viele offene Dateien");
        case FileFault::Kind::kTooBig:
            // Here the code holds the byte limit that was exceeded.
            return Tr("größer als %d Bytes", fault.code);
    }
    return {};
}

bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                  std::string& error) {
    FileFault fault;
    if (ReadRegularFile(path, maxBytes, out, fault)) return true;
    error = Tr("%s kann nicht gelesen werden: %s", path, FileFaultText(fault));
    return false;
}

}  // namespace zaz
