#include "engine/routine/RoutineScheduler.h"

#include <algorithm>
#include <cassert>
#include <exception>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct Context {
    RoutineScheduler* scheduler = nullptr;
    const void* owner = nullptr;
};
thread_local Context g_context;

// Timed waits end within this margin so that 0.1 s at 1/60 s frames is 6 frames, not 7.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed with an unknown exception");
    }
}

bool Routine::await_ready() {
    RoutineScheduler* s = RoutineScheduler::Current();
    assert(s && "co_await on a Routine is only possible inside a running routine");
    const RoutineHandle h = s->Start(RoutineScheduler::CurrentOwner(), std::move(*this));
    childId_ = h.id;
    return !h;  // ended in its first step: no wait
}

void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    parent.promise().wait = RoutineWait{RoutineWait::Kind::Child, 0, {}, childId_};
}

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    StopEverything();
}

RoutineScheduler* RoutineScheduler::Current() {
    return g_context.scheduler;
}
const void* RoutineScheduler::CurrentOwner() {
    return g_context.owner;
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    const std::uint64_t id = nextId_++;
    Entry& e = entries_.emplace(id, Entry{id, owner, h}).first->second;
    byOwner_.emplace(owner, id);
    Resume(e);
    return entries_.count(id) ? RoutineHandle{id} : RoutineHandle{};
}

void RoutineScheduler::Resume(Entry& e) {
    const std::uint64_t id = e.id;
    Context saved = g_context;
    g_context = {this, e.owner};
    e.running = true;
    e.handle.resume();
    g_context = saved;
    // Still there: a running routine is only marked when stopped, and map nodes stay put on rehash.
    assert(entries_.count(id));
    e.running = false;
    if (e.stopRequested || e.handle.done()) {
        const std::uint64_t parent = e.awaitedBy;
        Erase(id);
        // Hand back at once: waiting for the parent's condition check would cost a frame per level.
        if (parent) ResumeParent(parent, id);
        return;
    }
    File(e);
}

void RoutineScheduler::ResumeParent(std::uint64_t parent, std::uint64_t child) {
    auto it = entries_.find(parent);
    if (it == entries_.end()) return;
    Entry& p = it->second;
    if (p.running || p.stopRequested) return;
    const RoutineWait& w = p.handle.promise().wait;
    if (w.kind != RoutineWait::Kind::Until || w.child != child) return;
    Resume(p);
}

void RoutineScheduler::File(Entry& e) {
    const std::uint64_t token = ++e.waitToken;
    RoutineWait& w = e.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::NextFrame:
            nextFrame_.push_back({e.id, token, frame_});
            break;
        case RoutineWait::Kind::Seconds:
            timers_.push({now_ + w.seconds, e.id, token, frame_});
            break;
        case RoutineWait::Kind::Until:
            conditions_.push_back({e.id, token, frame_});
            break;
        case RoutineWait::Kind::Child: {
            const std::uint64_t child = w.child;
            if (auto c = entries_.find(child); c != entries_.end()) c->second.awaitedBy = e.id;
            // The condition covers a child stopped from outside a routine step.
            w.kind = RoutineWait::Kind::Until;
            w.condition = [this, child] { return entries_.count(child) == 0; };
            conditions_.push_back({e.id, token, frame_});
            break;
        }
    }
}

void RoutineScheduler::Erase(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    const void* owner = it->second.owner;
    Routine::Handle h = it->second.handle;
    entries_.erase(it);
    auto range = byOwner_.equal_range(owner);
    for (auto o = range.first; o != range.second; ++o) {
        if (o->second == id) {
            byOwner_.erase(o);
            break;
        }
    }
    h.destroy();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    auto it = entries_.find(handle.id);
    if (it == entries_.end()) return;
    if (it->second.running) {
        // Destroying a frame from inside itself is undefined; end it when it next suspends.
        it->second.stopRequested = true;
        return;
    }
    Erase(handle.id);
}

void RoutineScheduler::StopAll(const void* owner) {
    std::vector<std::uint64_t> ids;
    auto range = byOwner_.equal_range(owner);
    for (auto o = range.first; o != range.second; ++o) ids.push_back(o->second);
    for (std::uint64_t id : ids) Stop(RoutineHandle{id});
}

void RoutineScheduler::StopEverything() {
    std::vector<std::uint64_t> ids;
    for (auto& [id, e] : entries_) ids.push_back(id);
    for (std::uint64_t id : ids) Stop(RoutineHandle{id});
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    auto it = entries_.find(handle.id);
    return it != entries_.end() && !it->second.stopRequested;
}

std::size_t RoutineScheduler::CountOf(const void* owner) const {
    return byOwner_.count(owner);
}

void RoutineScheduler::Step() {
    // 1. Gather every routine whose wait is over. Stale queue entries are skipped by their token; waits
    //    filed in this very frame wait for the next one. The working lists borrow the room kept in members
    //    and give it back at the end, so that a frame allocates nothing for its bookkeeping (and a Step
    //    called from inside a routine still works on lists of its own).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ready;
    ready.swap(ready_);
    if (!nextFrame_.empty()) {
        std::vector<Queued> queued;
        queued.swap(scratch_);
        queued.swap(nextFrame_);
        for (const Queued& q : queued) {
            if (q.frame < frame_)
                ready.emplace_back(q.id, q.token);
            else
                nextFrame_.push_back(q);
        }
        queued.clear();
        scratch_.swap(queued);
    }
    std::vector<Timer> early;
    early.swap(early_);
    while (!timers_.empty() && timers_.top().wake <= now_ + kTimeEpsilon) {
        const Timer t = timers_.top();
        timers_.pop();
        if (t.frame < frame_)
            ready.emplace_back(t.id, t.token);
        else
            early.push_back(t);
    }
    for (const Timer& t : early) timers_.push(t);
    early.clear();
    early_.swap(early);
    if (!conditions_.empty()) {
        std::vector<Queued> waiting;
        waiting.swap(scratch_);
        waiting.swap(conditions_);
        for (const Queued& q : waiting) {
            auto it = entries_.find(q.id);
            if (it == entries_.end() || it->second.waitToken != q.token) continue;
            if (q.frame < frame_ && it->second.handle.promise().wait.condition())
                ready.emplace_back(q.id, q.token);
            else
                conditions_.push_back(q);
        }
        waiting.clear();
        scratch_.swap(waiting);
    }
    // 2. Resume them in start order.
    std::sort(ready.begin(), ready.end());
    for (auto& [id, token] : ready) {
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.waitToken != token || it->second.stopRequested) continue;
        Resume(it->second);
    }
    ready.clear();
    ready_.swap(ready);
}

}  // namespace engine
