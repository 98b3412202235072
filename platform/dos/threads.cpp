// Threads, thread kills, sleeping and synchronous cross-thread calls.
#include "platform/doscalls.h"
#include "platform/dos/kernel.h"

#include <condition_variable>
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
std::mutex g_kernel;
std::map<TID, ThreadRef> g_threads;       // every thread made by DosCreateThread
std::vector<std::weak_ptr<ThreadState>> g_all;  // every thread that ever blocked or was made
TID g_nextTid = 2;                         // 1 is the main thread on OS/2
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

bool endRequested()
{
    std::lock_guard lock(g_kernel);
    return selfLocked()->endAsked;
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
               Deadline deadline)
{
    ThreadRef self = selfLocked();
    for (;;) {
        if (serveOneLocked(lock, *self))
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

APIRET DosCreateThread(TID* tid, PFNTHREAD fn, ULONG param, ULONG, ULONG)
{
    auto state = std::make_shared<ThreadState>();
    {
        std::lock_guard lock(g_kernel);
        state->tid = g_nextTid++;
        g_threads[state->tid] = state;
        g_all.push_back(state);
        *tid = state->tid;
    }
    try {
        std::thread(threadStart, state, fn, param).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(g_kernel);
        g_threads.erase(state->tid);
        return ERROR_INVALID_PARAMETER;  // no more threads
    }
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
    waitUntil(lock, [&] { return target->ended; });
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
    return waitUntil(lock, [&] { return target->ended; }) ? NO_ERROR : ERROR_INTERRUPT;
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
