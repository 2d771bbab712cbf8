#include "core/files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/files/atomic_file_platform.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkDepth = 40;
constexpr int kCreateAttempts = 100;

// ---- Helpers ----

// Follows symbolic links to the file they name, as an editor saves through a
// link. Returns false (errno set) on a loop.
bool ResolveLinks(fs::path& path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        std::error_code failure;
        if (!fs::is_symlink(fs::symlink_status(path, failure))) return true;
        const fs::path target = fs::read_symlink(path, failure);
        if (failure) return true;  // vanished meanwhile: save to the name itself
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    errno = ELOOP;
    return false;
}

std::string FolderName(const fs::path& folder) {
    return folder.empty() ? std::string(".") : folder.string();
}

std::string FolderReason(const fs::path& folder, int error) {
    if (error == EACCES || error == EPERM) {
        return Tr("keine Schreibrechte im Ordner %s", FolderName(folder));
    }
    return Tr("Ordner %s: %s", FolderName(folder), std::strerror(error));
}

// Removes the temporary files of killed runs: ours by name, owned by this
// user, and held by no living writer (each writer locks its file).
void RemoveLeftovers(const fs::path& folder) {
    const std::string name = FolderName(folder);
    DIR* dir = ::opendir(name.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryFileName(entry->d_name)) continue;
        const std::string file = name + "/" + entry->d_name;
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(file.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlink(file.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates a file that did not exist before, never through a link planted at
// its name, and locks it. A file that a cleaner removed between our create
// and our lock is given up for the next name.
int CreateTemporary(const fs::path& folder, std::string& created) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const fs::path name = folder / NextTemporaryName();
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // Where the file system has no locks, the file goes unlocked (and a
        // cleaner, unable to lock it either, leaves it alone).
        ::flock(fd, LOCK_EX);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_nlink > 0) {
            created = name.string();
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Best effort: a folder that cannot be synced on this file system is fine.
bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(FolderName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

// Whether the user may write the existing file itself: the test is opening
// it for writing (without truncating), which also sees ACLs and read-only
// mounts.
bool WritableInPlace(const fs::path& target, std::string& reason) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

struct AtomicFileWriter::State {
    int fd = -1;
    std::string temporary;
    std::string target;
    bool targetExists = false;
    unsigned targetUid = 0;
    unsigned targetGid = 0;
    unsigned targetMode = 0;
};

AtomicFileWriter::AtomicFileWriter() : state_(std::make_unique<State>()) {}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

bool AtomicFileWriter::begin(const std::string& path, std::string& reason) {
    abandon();
    fs::path target(path);
    if (!ResolveLinks(target)) {
        reason = std::strerror(errno);
        return false;
    }
    const fs::path folder = target.parent_path();
    struct stat old {};
    state_->targetExists = ::stat(target.c_str(), &old) == 0;
    if (state_->targetExists) {
        if (!S_ISREG(old.st_mode)) {
            reason =
                S_ISDIR(old.st_mode) ? Tr("ist ein Ordner") : Tr("ist keine gewöhnliche Datei");
            return false;
        }
        if (!WritableInPlace(target, reason)) return false;
        if (old.st_nlink > 1) {
            reason =
                Tr("die Datei hat %d harte Links; eine neue Datei unter diesem Namen würde "
                   "sie von den anderen trennen",
                   static_cast<std::uint64_t>(old.st_nlink));
            return false;
        }
        state_->targetUid = old.st_uid;
        state_->targetGid = old.st_gid;
        state_->targetMode = old.st_mode & 07777;
    }
    RemoveLeftovers(folder);
    state_->fd = CreateTemporary(folder, state_->temporary);
    if (state_->fd < 0) {
        reason = FolderReason(folder, errno);
        return false;
    }
    state_->target = target.string();
    return true;
}

bool AtomicFileWriter::write(std::string_view bytes, std::string& reason) {
    if (state_->fd < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    if (WriteAll(state_->fd, bytes)) return true;
    reason = std::strerror(errno);
    abandon();
    return false;
}

bool AtomicFileWriter::commit(std::string& reason) {
    if (state_->fd < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    bool ok = true;
    int error = 0;
    if (state_->targetExists) {
        // Owner first: changing it may clear set-id bits that the mode
        // restores. A file whose owner cannot be kept is not replaced.
        if (::fchown(state_->fd, state_->targetUid, state_->targetGid) != 0) {
            reason = Tr("Eigentümer und Gruppe der Datei können nicht erhalten werden: %s",
                        std::strerror(errno));
            abandon();
            return false;
        }
        ok = ::fchmod(state_->fd, state_->targetMode) == 0;
    }
    ok = ok && ::fsync(state_->fd) == 0;
    error = errno;
    // The file stays open, and so locked, until it has its final name: a
    // save running meanwhile must not take it for a leftover.
    if (ok && ::rename(state_->temporary.c_str(), state_->target.c_str()) != 0) {
        error = errno;
        const fs::path folder = fs::path(state_->target).parent_path();
        abandon();
        reason = (error == EACCES || error == EPERM) ? FolderReason(folder, error)
                                                     : std::string(std::strerror(error));
        return false;
    }
    if (!ok) {
        abandon();
        reason = std::strerror(error);
        return false;
    }
    state_->temporary.clear();
    ::close(state_->fd);  // the data is on disk already (fsync)
    state_->fd = -1;
    const fs::path folder = fs::path(state_->target).parent_path();
    if (!SyncFolder(folder)) {
        reason = FolderReason(folder, errno);
        return false;
    }
    return true;
}

void AtomicFileWriter::abandon() {
    if (!state_->temporary.empty()) ::unlink(state_->temporary.c_str());
    state_->temporary.clear();
    if (state_->fd >= 0) ::close(state_->fd);
    state_->fd = -1;
}

}  // namespace zaz
