#include "engine/platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::Result FolderLock::Acquire(const std::string& folder, std::unique_ptr<FolderLock>& lock,
                                       std::string& error) {
    lock.reset();
    const std::string path = folder + "/" + kFileName;
    // Close-on-exec: a child the game starts must not keep the folder locked after the game is gone.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock on a read-only descriptor is just as exclusive (an existing file in a read-only folder).
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return Result::Unlocked;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            error = "the save folder " + folder + " is in use by another copy of the game";
            return Result::InUse;
        }
        error = path + ": cannot lock: " + std::strerror(e);
        return Result::Unlocked;
    }
    lock.reset(new FolderLock(fd));
    return Result::Locked;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
