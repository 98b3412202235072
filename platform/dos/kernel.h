// The inner workings of the control program shared by its parts and by the
// window manager: one lock for all blocking state, per-thread wake-ups,
// cooperative thread ends, and synchronous calls from one thread to another.
//
// A thread is ended cooperatively: DosKillThread asks it to end, and every
// wait it is in or enters returns at once; the blocking calls then report
// ERROR_INTERRUPT (or drop what they would have done), and the thread's own
// code, which checks every result, returns. DosKillThread returns once the
// thread has ended.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace dos {

struct ThreadEnd {};  // unwinds a thread that called DosExit; never catch it elsewhere

class ThreadState;
using ThreadRef = std::shared_ptr<ThreadState>;

ThreadRef currentThread();

// Guards all blocking state of the control program: queues, thread states,
// inboxes and session records.
std::mutex& kernelLock();

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Whether a wait serves the calls other threads hand the waiting thread.
// Waits that other threads may make it wait for (a queue read, a sleep, a
// thread's end) serve them, so no two threads can wait for each other; the
// session calls, which only wait for a process's report, do not, so no
// window procedure runs inside them.
enum class Serve { Calls, Nothing };

// The one wait of the control program: blocks the calling thread until
// pred() holds (tested with the lock held), the deadline passes, or the
// thread is asked to end; returns whether pred() holds. Every blocking call
// waits here, so DosKillThread ends each of them at once.
bool waitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred,
               Deadline deadline = std::nullopt, Serve serve = Serve::Calls);

// Rouses every blocked thread so it tests its condition again (lock held).
void wakeAll();

// True when the calling thread has been asked to end. Platform calls with an
// effect the program can see refuse to act then.
bool endRequested();
bool endRequestedLocked();  // the same, with kernelLock() held

// As the program ends: asks every thread made by DosCreateThread to end
// and joins them all (the calling one excepted). Registered with atexit at
// the first DosCreateThread; parts with exit work of their own that must
// find no thread of the program running call it first. Idempotent.
void endThreadsForExit();

// Runs fn on the target thread and returns when it has run there; true when
// it ran. Runs it directly when the target is the calling thread. A caller
// asked to end stops waiting at once; a call not yet started is then
// dropped, never run.
bool callOnThread(const ThreadRef& target, std::function<void()> fn);

// Runs the calls waiting for the calling thread.
void serveInbox();

// The window manager rouses a thread's event loop through this when a call
// arrives for it (the waker may be called from any thread).
void setInboxWaker(const ThreadRef& thread, std::function<void()> waker);

}  // namespace dos
