#pragma once
// Steps every running routine once per frame in the routine phase.
//
// Waiting costs nothing per frame for timed waits (a heap ordered by wake time) and for next-frame waits
// (a list); only WaitUntil/WaitWhile conditions are checked every frame. Routines whose wait ends in the
// same frame resume in the order in which they were started. A parent awaiting a child goes on right after
// the child's last step, in the same routine phase.
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/SmallBlocks.h"
#include "engine/routine/Routine.h"

namespace engine {

class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the first step at once; returns an empty handle when the routine ended in that step.
    /// `owner` groups routines for StopAll (a component).
    RoutineHandle Start(const void* owner, Routine routine);
    /// Stops one routine; nothing happens for one that has ended. A routine may stop itself.
    void Stop(RoutineHandle handle);
    void StopAll(const void* owner);
    void StopEverything();
    bool IsRunning(RoutineHandle handle) const;
    std::size_t Count() const { return entries_.size(); }
    std::size_t CountOf(const void* owner) const;

    /// Game time used for timed waits and the frame number; the world sets both at the start of every
    /// frame. A wait filed in frame N ends in frame N + 1 at the earliest.
    void SetTime(double now, std::uint64_t frame) {
        now_ = now;
        frame_ = frame;
    }
    double time() const { return now_; }
    /// The routine phase: resumes every routine whose wait is over.
    void Step();

    /// The scheduler and owner of the routine step in progress (for nested co_await); null outside.
    static RoutineScheduler* Current();
    static const void* CurrentOwner();

  private:
    struct Entry {
        std::uint64_t id;
        const void* owner;
        Routine::Handle handle;
        bool running = false;
        bool stopRequested = false;
        std::uint64_t waitToken = 0;  // invalidates stale queue entries
        std::uint64_t awaitedBy = 0;  // the parent suspended on this routine, if any
    };
    struct Timer {
        double wake;
        std::uint64_t id;
        std::uint64_t token;
        std::uint64_t frame;
        bool operator>(const Timer& o) const { return wake != o.wake ? wake > o.wake : id > o.id; }
    };

    void Resume(Entry& e);
    void ResumeParent(std::uint64_t parent, std::uint64_t child);
    void File(Entry& e);
    void Erase(std::uint64_t id);

    // Nodes come and go with every routine: recycled, so that starting one allocates nothing.
    std::unordered_map<std::uint64_t, Entry, std::hash<std::uint64_t>, std::equal_to<>,
                       RecyclingAllocator<std::pair<const std::uint64_t, Entry>>>
        entries_;
    std::unordered_multimap<const void*, std::uint64_t, std::hash<const void*>, std::equal_to<>,
                            RecyclingAllocator<std::pair<const void* const, std::uint64_t>>>
        byOwner_;
    struct Queued {
        std::uint64_t id;
        std::uint64_t token;
        std::uint64_t frame;  // filed in
    };
    std::vector<Queued> nextFrame_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    std::vector<Queued> conditions_;
    // Step's working lists, kept between frames.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ready_;
    std::vector<Queued> scratch_;
    std::vector<Timer> early_;
    std::uint64_t nextId_ = 1;
    double now_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
