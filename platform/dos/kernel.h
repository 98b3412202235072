// The inner workings of the control program shared by its parts and by the
// window manager: one lock for all blocking state, per-thread wake-ups,
// thread kills, and synchronous calls from one thread to another.
//
// Every thread made by DosCreateThread runs the program's code only while it
// holds its own step lock; it lets go of it while it blocks in a platform
// call. DosKillThread marks the thread, wakes it, and takes the step lock
// once: after that the thread can take no further step, because every
// platform call it makes or returns from throws ThreadEnd, which unwinds it
// to its start routine.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace dos {

struct ThreadEnd {};  // unwinds a killed or exiting thread; never catch it elsewhere

class ThreadState;
using ThreadRef = std::shared_ptr<ThreadState>;

ThreadRef currentThread();

// Guards all blocking state of the control program: queues, thread states,
// inboxes and session records.
std::mutex& kernelLock();

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Blocks the calling thread until pred() holds (tested with the lock held) or
// the deadline passes; returns false on the deadline. While waiting the
// thread serves calls other threads hand it. A kill ends the wait by throwing
// ThreadEnd.
bool waitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& pred,
               Deadline deadline = std::nullopt);

// Rouses every blocked thread so it tests its condition again (lock held).
void wakeAll();

// Throws ThreadEnd when the calling thread has been killed. Platform calls
// with an effect the program can see call it first.
void checkpoint();

// Runs fn on the target thread and returns when it has run there. Runs it
// directly when the target is the calling thread. A kill of the caller ends
// the wait (ThreadEnd); a call not yet started is then dropped.
void callOnThread(const ThreadRef& target, std::function<void()> fn);

// Runs the calls waiting for the calling thread.
void serveInbox();

// The window manager rouses a thread's event loop through this when a call
// arrives for it (the waker may be called from any thread).
void setInboxWaker(const ThreadRef& thread, std::function<void()> waker);

}  // namespace dos
