#pragma once
// FolderLock: one game per save folder. An exclusive lock on the file "skycrowd.lock" in the folder, held
// as long as the object lives. The operating system drops it when the process ends in any way (a kill
// included), so a lock left by a dead game never blocks the next start.
#include <memory>
#include <string>

namespace engine {

class FolderLock {
  public:
    enum class Result {
        Locked,    // this process holds the folder
        InUse,     // another process holds it; nothing in the folder was touched
        Unlocked,  // the lock file cannot be made (a read-only or full folder): nobody else can hold it
                   // either, so playing on without it risks nothing; `error` says why
    };
    static constexpr const char* kFileName = "skycrowd.lock";

    /// Tries once, without waiting. `error` says why on InUse and Unlocked.
    static Result Acquire(const std::string& folder, std::unique_ptr<FolderLock>& lock, std::string& error);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace engine
