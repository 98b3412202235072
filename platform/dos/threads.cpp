// Threads, thread kills, sleeping and synchronous cross-thread calls.
#include "platform/doscalls.h"
#include "platform/dos/kernel.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>
#include <vector>

namespace dos {

namespace {
struct InboxCall {
    std::function<void()> fn;
    std::weak_ptr<ThreadState> caller;  // a call of a caller asked to end is never run
    bool started = false;
    bool done = false;
    bool dropped = false;
};
}  // namespace

class ThreadState {
public:
    TID tid = 0;                       // 0 for threads not made by DosCreateThread
    std::condition_variable wakeup;    // with kernelLock()
    bool endAsked = false;             // kernelLock(): DosKillThread asked it to end
    bool ended = false;                // kernelLock()
    std::deque<std::shared_ptr<InboxCall>> inbox;  // kernelLock()
    std::function<void()> waker;       // kernelLock()
};

namespace {
// The kernel's state is never destroyed: a thread still on its way out while
// the program's static objects are destroyed finds it intact. (Threads are
// ended and joined at exit, see endThreadsAtExit, but a static object built
// after that hook was registered is destroyed before it runs.)
std::mutex& g_kernel = *new std::mutex;
// kernelLock(): every thread made by DosCreateThread that has not ended.
std::map<TID, ThreadRef>& g_threads = *new std::map<TID, ThreadRef>;
// kernelLock(): every thread that ever blocked or was made.
std::vector<std::weak_ptr<ThreadState>>& g_all = *new std::vector<std::weak_ptr<ThreadState>>;
// kernelLock(): the handle of every thread made and not yet joined.
std::map<TID, std::thread>& g_handles = *new std::map<TID, std::thread>;
TID g_nextTid = 2;                         // kernelLock(); 1 is the main thread on OS/2
thread_local ThreadRef t_self;

ThreadRef selfLocked()
{
    if (!t_self) {
        t_self = std::make_shared<ThreadState>();
        g_all.push_back(t_self);
    }
    return t_self;
}
}  // namespace

std::mutex& kernelLock() { return g_kernel; }

ThreadRef currentThread()
{
    std::lock_guard lock(g_kernel);
    return selfLocked();
}

void wakeAll()
{
    std::erase_if(g_all, [](const std::weak_ptr<ThreadState>& weak) {
        auto t = weak.lock();
        if (t)
            t->wakeup.notify_all();
        return !t;
    });
}

bool endRequestedLocked() { return selfLocked()->endAsked; }

bool endRequested()
{
    std::lock_guard lock(g_kernel);
    return endRequestedLocked();
}

namespace {
// Runs the first waiting inbox call with the lock released; false if none.
// Calls from a caller asked to end since are dropped unrun. The call
// counts as done however fn leaves, so its caller never waits for ever.
bool serveOneLocked(std::unique_lock<std::mutex>& lock, ThreadState& self)
{
    while (!self.inbox.empty()) {
        auto call = self.inbox.front();
        self.inbox.pop_front();
        auto caller = call->caller.lock();
        if (call->dropped || (caller && caller->endAsked)) {
            call->dropped = true;
            continue;
        }
        call->started = true;
        lock.unlock();
        struct Finish {
            std::unique_lock<std::mutex>& lock;
            InboxCall& call;
            ~Finish()
            {
                lock.lock();
                call.done = true;
                wakeAll();
            }
        } finish{lock, *call};
        call->fn();
        return true;
    }
    return false;
}
}  // namespace

void serveInbox()
{
    std::unique_lock lock(g_kernel);
    ThreadRef self = selfLocked();
    while (serveOneLocked(lock, *self)) {
    }
}

bool waitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred,
               Deadline deadline, Serve serve)
{
    ThreadRef self = selfLocked();
    for (;;) {
        if (serve == Serve::Calls && serveOneLocked(lock, *self))
            continue;
        // A thread asked to end takes nothing a condition promised.
        if (self->endAsked)
            return false;
        if (pred())
            return true;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            return false;
        if (deadline)
            self->wakeup.wait_until(lock, *deadline);
        else
            self->wakeup.wait(lock);
    }
}

bool callOnThread(const ThreadRef& target, std::function<void()> fn)
{
    std::unique_lock lock(g_kernel);
    ThreadRef self = selfLocked();
    if (self->endAsked)
        return false;
    if (target == self) {
        lock.unlock();
        fn();
        return true;
    }
    if (target->ended)
        return false;  // nobody will serve it
    auto call = std::make_shared<InboxCall>();
    call->fn = std::move(fn);
    call->caller = self;
    target->inbox.push_back(call);
    target->wakeup.notify_all();
    if (target->waker)
        target->waker();
    // A target that ends before it serves the call drops it; so does a
    // caller asked to end before the call has started.
    if (!waitUntil(lock, [&] { return call->done || target->ended; }) && !call->started)
        call->dropped = true;
    return call->done;
}

void setInboxWaker(const ThreadRef& thread, std::function<void()> waker)
{
    std::lock_guard lock(g_kernel);
    thread->waker = std::move(waker);
}

}  // namespace dos

using namespace dos;

namespace {
void threadStart(ThreadRef self, PFNTHREAD fn, ULONG param)
{
    bool endAsked;
    {
        std::lock_guard lock(g_kernel);
        t_self = self;
        endAsked = self->endAsked;
    }
    try {
        if (!endAsked)
            fn(param);
    } catch (const ThreadEnd&) {
    }
    std::lock_guard lock(g_kernel);
    self->ended = true;
    self->inbox.clear();
    g_threads.erase(self->tid);
    wakeAll();
}
}  // namespace

namespace {
// Joins the threads that have ended (lock held on entry and on return; the
// joins themselves run unlocked, for an ending thread takes the lock last).
// With `all`, first asks every thread still running to end, as at exit.
void joinEnded(std::unique_lock<std::mutex>& lock, bool all = false)
{
    std::vector<std::thread> ended;
    const auto self = std::this_thread::get_id();
    for (auto it = g_handles.begin(); it != g_handles.end();) {
        auto running = g_threads.find(it->first);
        if (all && running != g_threads.end()) {
            running->second->endAsked = true;
            running = g_threads.end();
        }
        if (running == g_threads.end() && it->second.get_id() != self) {
            ended.push_back(std::move(it->second));
            it = g_handles.erase(it);
        } else {
            ++it;
        }
    }
    if (all)
        wakeAll();
    if (ended.empty())
        return;
    lock.unlock();
    for (std::thread& thread : ended)
        thread.join();
    lock.lock();
}

}  // namespace

// At exit no thread of ours runs on: each is asked to end, so every wait it
// is in returns at once, and is joined before the program's static objects
// go. A thread busy in code of its own is waited for until it ends.
void dos::endThreadsForExit()
{
    std::unique_lock lock(g_kernel);
    joinEnded(lock, true);
}

APIRET DosCreateThread(TID* tid, PFNTHREAD fn, ULONG param, ULONG, ULONG)
{
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(endThreadsForExit); });
    auto state = std::make_shared<ThreadState>();
    std::unique_lock lock(g_kernel);
    joinEnded(lock);  // the handles of threads nobody waited for
    state->tid = g_nextTid++;
    g_threads[state->tid] = state;
    g_all.push_back(state);
    try {
        g_handles[state->tid] = std::thread(threadStart, state, fn, param);
    } catch (const std::system_error&) {
        g_threads.erase(state->tid);
        return ERROR_INVALID_PARAMETER;  // no more threads
    }
    *tid = state->tid;
    return NO_ERROR;
}

APIRET DosKillThread(TID tid)
{
    std::unique_lock lock(g_kernel);
    auto it = g_threads.find(tid);
    if (it == g_threads.end())
        return ERROR_INVALID_THREADID;
    ThreadRef target = it->second;
    if (target == selfLocked())
        return ERROR_INVALID_THREADID;
    target->endAsked = true;
    wakeAll();
    // Every wait of the target returns now, so this lasts only as long as
    // the target's way out; calls it makes to us meanwhile are served or
    // dropped, never waited for.
    if (!waitUntil(lock, [&] { return target->ended; }))
        return ERROR_INTERRUPT;  // the caller itself is being ended
    joinEnded(lock);
    return NO_ERROR;
}

APIRET DosWaitThread(TID* tid, ULONG option)
{
    std::unique_lock lock(g_kernel);
    auto it = g_threads.find(*tid);
    if (it == g_threads.end())
        return ERROR_INVALID_THREADID;
    ThreadRef target = it->second;
    if (target == selfLocked())
        return ERROR_INVALID_THREADID;
    if (option == DCWW_NOWAIT)
        return target->ended ? NO_ERROR : ERROR_INTERRUPT;
    if (!waitUntil(lock, [&] { return target->ended; }))
        return ERROR_INTERRUPT;
    joinEnded(lock);
    return NO_ERROR;
}

void DosExit(ULONG, ULONG)
{
    throw ThreadEnd{};
}

APIRET DosSleep(ULONG milliseconds)
{
    std::unique_lock lock(g_kernel);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    waitUntil(lock, [] { return false; }, deadline);
    return selfLocked()->endAsked ? ERROR_INTERRUPT : NO_ERROR;
}
