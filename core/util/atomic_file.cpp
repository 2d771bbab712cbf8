#include "core/util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/text/translate.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkDepth = 40;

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

std::string FolderReason(const fs::path& folder, int error) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    if (error == EACCES || error == EPERM) {
        return Tr("keine Schreibrechte im Ordner %s", name);
    }
    return Tr("Ordner %s: %s", name, std::strerror(error));
}

// Creates a file that did not exist before, with a name nobody can predict.
int CreateUnique(const fs::path& folder, const std::string& base, std::string& created) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name =
            folder / ("." + base + "." + std::to_string(random() % 1000000000) + ".tmp");
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            created = name.string();
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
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
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& reason) {
    fs::path target(path);
    if (!ResolveLinks(target)) {
        reason = std::strerror(errno);
        return false;
    }
    const fs::path folder = target.parent_path();
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        reason = Tr("ist keine gewöhnliche Datei");
        return false;
    }

    std::string temporary;
    const int fd = CreateUnique(folder, target.filename().string(), temporary);
    if (fd < 0) {
        reason = FolderReason(folder, errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (ok && exists) {
        // Owner first: changing it may clear set-id bits that the mode restores.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give: keep ours */
        }
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
        if (error == EACCES || error == EPERM) {
            ::unlink(temporary.c_str());
            reason = FolderReason(folder, error);
            return false;
        }
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        reason = std::strerror(error);
        return false;
    }
    if (!SyncFolder(folder)) {
        reason = FolderReason(folder, errno);
        return false;
    }
    return true;
}

}  // namespace zaz
