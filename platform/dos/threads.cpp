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
    std::weak_ptr<ThreadState> caller;  // a killed caller's call is never run
    bool started = false;
    bool done = false;
    bool dropped = false;
};
}  // namespace

class ThreadState {
public:
    TID tid = 0;                       // 0 for threads not made by DosCreateThread
    std::condition_variable wakeup;    // with kernelLock()
    bool killed = false;               // kernelLock()
    bool ended = false;                // kernelLock()
    std::mutex stepLock;               // held while the thread runs program code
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

void checkpoint()
{
    std::lock_guard lock(g_kernel);
    if (selfLocked()->killed)
        throw ThreadEnd{};
}

namespace {
// Runs the first waiting inbox call with the lock released; false if none.
// Calls from a caller that has been killed since are dropped unrun. The call
// counts as done however fn leaves, so its caller never waits for ever.
bool serveOneLocked(std::unique_lock<std::mutex>& lock, ThreadState& self)
{
    while (!self.inbox.empty()) {
        auto call = self.inbox.front();
        self.inbox.pop_front();
        auto caller = call->caller.lock();
        if (call->dropped || (caller && caller->killed)) {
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
    const bool stepped = self->tid != 0;
    // A thread made by DosCreateThread holds its step lock everywhere here
    // except inside the condition wait itself: inbox calls it serves are
    // program code, and the condition is tested and acted on by the caller
    // under both locks, so a killed thread can neither serve a call nor take
    // what the condition promised.
    for (;;) {
        if (self->killed)
            throw ThreadEnd{};
        if (serveOneLocked(lock, *self))
            continue;
        if (pred())
            return true;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            return false;
        if (stepped)
            self->stepLock.unlock();
        if (deadline)
            self->wakeup.wait_until(lock, *deadline);
        else
            self->wakeup.wait(lock);
        if (stepped) {
            // Take the step lock back without holding the kernel lock, so a
            // killer holding the step lock can finish.
            lock.unlock();
            self->stepLock.lock();
            lock.lock();
        }
    }
}

void callOnThread(const ThreadRef& target, std::function<void()> fn)
{
    std::unique_lock lock(g_kernel);
    ThreadRef self = selfLocked();
    if (self->killed)
        throw ThreadEnd{};
    if (target == self) {
        lock.unlock();
        fn();
        return;
    }
    if (target->ended)
        return;  // nobody will serve it
    auto call = std::make_shared<InboxCall>();
    call->fn = std::move(fn);
    call->caller = self;
    target->inbox.push_back(call);
    target->wakeup.notify_all();
    if (target->waker)
        target->waker();
    try {
        // A target that ends before it serves the call drops it.
        waitUntil(lock, [&] { return call->done || target->ended; });
    } catch (const ThreadEnd&) {
        if (!call->started)
            call->dropped = true;
        throw;
    }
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
    {
        std::lock_guard lock(g_kernel);
        t_self = self;
    }
    self->stepLock.lock();
    try {
        bool killed;
        {
            std::lock_guard lock(g_kernel);
            killed = self->killed;
        }
        if (!killed)
            fn(param);
    } catch (const ThreadEnd&) {
    }
    std::lock_guard lock(g_kernel);
    self->ended = true;
    self->inbox.clear();
    g_threads.erase(self->tid);
    wakeAll();
    self->stepLock.unlock();
}
}  // namespace

APIRET DosCreateThread(TID* tid, PFNTHREAD fn, ULONG param, ULONG, ULONG)
{
    checkpoint();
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
    checkpoint();
    ThreadRef target;
    {
        std::lock_guard lock(g_kernel);
        auto it = g_threads.find(tid);
        if (it == g_threads.end())
            return ERROR_INVALID_THREADID;
        target = it->second;
        if (target == t_self)
            return ERROR_INVALID_THREADID;
        target->killed = true;
        wakeAll();
    }
    // Once we hold its step lock the thread is blocked or gone, and it can
    // only leave a platform call by unwinding.
    std::lock_guard step(target->stepLock);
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
    waitUntil(lock, [&] { return target->ended; });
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
    return NO_ERROR;
}
