// The Windows form of the atomic replace: the new contents go into a
// write-through temporary file beside the target, which ReplaceFileW puts in
// the target's place (keeping its attributes and access rights) or
// MoveFileExW names as a new file.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "core/files/atomic_file.h"
#include "core/files/atomic_file_platform.h"
#include "core/platform/utf8_path.h"
#include "core/files/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

constexpr int kCreateAttempts = 100;

// Removes the file's name at once where the system can (Windows 10 and
// later); elsewhere the file goes when its last handle closes, at the latest
// when the process ends.
void MarkForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFO_EX now{};
    now.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    // FileDispositionInfoEx, which the headers name only for newer targets.
    constexpr auto kDispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    if (SetFileInformationByHandle(file, kDispositionEx, &now, sizeof now)) return;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// ---- Helpers ----

std::wstring Wide(const fs::path& path) { return path.wstring(); }

std::string FolderName(const fs::path& folder) {
    return folder.empty() ? std::string(".") : PathToUtf8(folder);
}

std::string FolderReason(const fs::path& folder, DWORD error) {
    if (error == ERROR_ACCESS_DENIED) {
        return Tr("keine Schreibrechte im Ordner %s", FolderName(folder));
    }
    return Tr("Ordner %s: %s", FolderName(folder), ErrorText(error));
}

// Removes the temporary files of killed runs. A living writer holds its file
// open without sharing the right to delete it, so deleting that one fails
// and it stays. Between closing its file and putting it in place (which
// needs it closed) a writer holds it no longer, so a file written in the last
// minute stays too: another program saving in the same folder at that moment
// would otherwise take the new contents away, and the target with them.
void RemoveLeftovers(const fs::path& folder) {
    constexpr ULONGLONG kYoungTicks = 60ULL * 10'000'000ULL;  // 100 ns ticks
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const fs::path base = folder.empty() ? fs::path(L".") : folder;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Wide(base / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (!IsTemporaryFileName(Utf8FromWide(found.cFileName))) continue;
        if (ticks(nowTime) - ticks(found.ftLastWriteTime) < kYoungTicks) continue;
        DeleteFileW(Wide(base / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Creates a file that did not exist before (CREATE_NEW also refuses a link
// planted at its name) that no other program may delete or write while this
// writer holds it.
HANDLE CreateTemporary(const fs::path& folder, fs::path& created, DWORD& error) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const fs::path name = folder / PathFromUtf8(NextTemporaryName());
        const HANDLE file =
            CreateFileW(Wide(name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            created = name;
            return file;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
    }
    error = ERROR_FILE_EXISTS;
    return nullptr;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// What begin() needs to know of an existing target; false (with `reason`)
// when it may not be replaced.
enum class Target { Missing, Replaceable, Refused };

Target CheckTarget(const fs::path& target, DWORD& attributes, std::string& reason) {
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, to say what it is.
    const HANDLE file = CreateFileW(Wide(target).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing folder is reported when the temporary file cannot be made.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Target::Missing;
        reason = ErrorText(error);
        return Target::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    const bool known = disk && GetFileInformationByHandle(file, &info);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!disk) {
        reason = Tr("ist keine gewöhnliche Datei");
        return Target::Refused;
    }
    if (!known) {
        reason = ErrorText(error);
        return Target::Refused;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = Tr("ist ein Ordner");
        return Target::Refused;
    }
    // A read-only file is one the user has said not to write.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        reason = ErrorText(ERROR_ACCESS_DENIED);
        return Target::Refused;
    }
    attributes = info.dwFileAttributes;
    if (info.nNumberOfLinks > 1) {
        reason =
            Tr("die Datei hat %d harte Links; eine neue Datei unter diesem Namen würde "
               "sie von den anderen trennen",
               static_cast<std::uint64_t>(info.nNumberOfLinks));
        return Target::Refused;
    }
    // Whether the user may write the file itself (its access rights, or
    // another program holding it without sharing).
    const HANDLE writable = CreateFileW(Wide(target).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writable == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return Target::Refused;
    }
    CloseHandle(writable);
    return Target::Replaceable;
}

// Gives the new file the old one's attributes (hidden, system, archive, not
// indexed). ReplaceFileW does so too, but not every implementation of it.
bool KeepAttributes(HANDLE file, DWORD attributes) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// Puts the closed temporary file in the target's place.
bool PutInPlace(const fs::path& givenTemporary, const fs::path& givenTarget, bool replace,
                DWORD& error) {
    // ReplaceFileW fails on names without their folder (Wine: "not a
    // directory"); full names work everywhere.
    const auto full = [](const fs::path& name) {
        std::error_code failed;
        fs::path path = fs::absolute(name, failed);
        return failed ? name : path;
    };
    const fs::path temporary = full(givenTemporary);
    const fs::path target = full(givenTarget);
    if (replace) {
        if (ReplaceFileW(Wide(target).c_str(), Wide(temporary).c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            return true;
        }
        error = GetLastError();
        // The new file kept its name while the old one was removed (1176, no
        // backup asked for) or moved aside (1177): name the new one now, or
        // the target would be left missing.
        if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            return false;
        }
    }
    if (MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    error = GetLastError();
    return false;
}

}  // namespace

struct AtomicFileWriter::State {
    HANDLE file = nullptr;
    fs::path temporary;
    fs::path target;
    bool targetExists = false;
    DWORD targetAttributes = 0;
};

AtomicFileWriter::AtomicFileWriter() : state_(std::make_unique<State>()) {}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

// Symbolic links are rare on Windows and need rights to make; the target is
// taken by its name.
bool AtomicFileWriter::begin(const std::string& path, std::string& reason) {
    abandon();
    const fs::path target = PathFromUtf8(path);
    const fs::path folder = target.parent_path();
    DWORD attributes = 0;
    const Target check = CheckTarget(target, attributes, reason);
    if (check == Target::Refused) return false;
    RemoveLeftovers(folder);
    DWORD error = 0;
    state_->file = CreateTemporary(folder, state_->temporary, error);
    if (!state_->file) {
        reason = FolderReason(folder, error);
        return false;
    }
    state_->target = target;
    state_->targetExists = check == Target::Replaceable;
    state_->targetAttributes = attributes;
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes, std::string& reason) {
    if (!state_->file) {
        reason = ErrorText(ERROR_INVALID_HANDLE);
        return false;
    }
    if (WriteAll(state_->file, bytes)) return true;
    reason = LastErrorText();
    abandon();
    return false;
}

bool AtomicFileWriter::commit(std::string& reason) {
    if (!state_->file) {
        reason = ErrorText(ERROR_INVALID_HANDLE);
        return false;
    }
    if ((state_->targetExists && !KeepAttributes(state_->file, state_->targetAttributes)) ||
        !FlushFileBuffers(state_->file)) {
        reason = LastErrorText();
        abandon();
        return false;
    }
    // The replace needs the file closed. Until it has its final name a save
    // running meanwhile may take it for a leftover; the replace then fails
    // and the target stays as it was.
    CloseHandle(state_->file);
    state_->file = nullptr;
    DWORD error = 0;
    if (!PutInPlace(state_->temporary, state_->target, state_->targetExists, error)) {
        const fs::path folder = state_->target.parent_path();
        abandon();
        reason = error == ERROR_ACCESS_DENIED ? FolderReason(folder, error) : ErrorText(error);
        return false;
    }
    state_->temporary.clear();
    return true;
}

void AtomicFileWriter::abandon() {
    if (state_->file) {
        MarkForDeletion(state_->file);
        CloseHandle(state_->file);
    } else if (!state_->temporary.empty()) {
        DeleteFileW(Wide(state_->temporary).c_str());
    }
    state_->file = nullptr;
    state_->temporary.clear();
}

}  // namespace zaz
