/*
 * Checks that a game folder has one lock holder at a time, across processes as well as within one.
 * The tests follow the three results of Acquire: Locked, InUse while another holder lives, and
 * Unlocked when no lock file can be made. The lock ends when its FolderLock is destroyed or its
 * process dies.
 */
#include "engine/platform/FolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/platform/TestSupport.h"

namespace engine {
namespace {

using test::ScratchDir;

// flock locks belong to an open file, so a second Acquire in this process stands for a second game.
TEST(FolderLock, OneHolderAtATimeAndFreeOnceReleased) {
    ScratchDir dir;
    std::unique_ptr<FolderLock> first, second;
    std::string error;
    ASSERT_EQ(FolderLock::Acquire(dir.path().string(), first, error), FolderLock::Result::Locked) << error;
    EXPECT_EQ(FolderLock::Acquire(dir.path().string(), second, error), FolderLock::Result::InUse);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find("in use by another copy of the game"), std::string::npos) << error;
    first.reset();
    EXPECT_EQ(FolderLock::Acquire(dir.path().string(), second, error), FolderLock::Result::Locked) << error;
}

TEST(FolderLock, AKilledHolderLeavesNoLockBehind) {
    ScratchDir dir;
    // The child writes one byte once Acquire has returned, so the parent's read waits for the lock
    // without sleeping.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The parent holds no lock yet; a descriptor inherited through fork would share its flock lock
    // with the child.
    const pid_t child = fork();
    if (child == 0) {
        std::unique_ptr<FolderLock> held;
        std::string error;
        const bool locked =
            FolderLock::Acquire(dir.path().string(), held, error) == FolderLock::Result::Locked;
        const char c = locked ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // Keeps held alive until SIGKILL, which runs no destructors, so the kernel alone frees the
        // lock.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    std::unique_ptr<FolderLock> lock;
    std::string error;
    EXPECT_EQ(FolderLock::Acquire(dir.path().string(), lock, error), FolderLock::Result::InUse);
    kill(child, SIGKILL);
    // kill only sends the signal; waiting makes sure the child is gone before the next Acquire.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(FolderLock::Acquire(dir.path().string(), lock, error), FolderLock::Result::Locked) << error;
}

TEST(FolderLock, AFolderWhereNoLockFileCanBeMadeIsPlayedUnlocked) {
    std::unique_ptr<FolderLock> lock;
    std::string error;
    EXPECT_EQ(FolderLock::Acquire("/nonexistent-skycrowd-folder", lock, error), FolderLock::Result::Unlocked);
    EXPECT_NE(error.find("/nonexistent-skycrowd-folder/skycrowd.lock"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
