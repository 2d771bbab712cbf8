#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/record_log_platform.h"
#include "core/platform/regular_file.h"
#include "core/files/system_error_text.h"
#include "core/text/translate.h"

namespace zaz::record_log {

namespace {

// A line cut short by a killed writer does not end in a line end.
bool EndsInsideLine(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = '\n';
    return pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool AppendLocked(const std::string& path, const std::string& text, std::string& reason) {
    // Read access too, for the last byte. Non-blocking until it is known to
    // be a regular file: a device need not wait for its line.
    FileDescriptor fd(
        open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    if (!fd) {
        reason = LastErrorText();
        return false;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        reason = LastErrorText();
        return false;
    }
    // Only a regular file keeps records: a FIFO or a device would swallow them.
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? Tr("ist ein Ordner") : Tr("ist keine gewöhnliche Datei");
        return false;
    }
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    int locked = -1;
    while ((locked = flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        reason = LastErrorText();
        return false;
    }
    if (text.empty()) return true;
    // The whole line in one write: a reader never sees two records mixed.
    const std::string whole = EndsInsideLine(fd.get()) ? '\n' + text : text;
    if (!WriteAll(fd.get(), whole) || fsync(fd.get()) != 0) {
        reason = LastErrorText();
        return false;
    }
    return true;  // closing the descriptor releases the lock
}

}  // namespace zaz::record_log
