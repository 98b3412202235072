// Threads, kills and cross-thread calls of the control program.
#include "dos/dos_test_support.h"
#include "platform/dos/kernel.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace dostest;

namespace {

std::atomic<int> g_steps;
std::atomic<bool> g_reached;
std::atomic<bool> g_callRan;
HQUEUE g_queue;
dos::ThreadRef g_main;

class Threads : public testing::Test {
protected:
    void SetUp() override
    {
        g_steps = 0;
        g_reached = false;
        g_callRan = false;
        g_main = dos::currentThread();
        if (!g_queue) {
            ASSERT_EQ(DosCreateQueue(&g_queue, QUE_FIFO, "/test/threads"), NO_ERROR);
        }
    }
    void TearDown() override { g_main.reset(); }
};

void bumpAfterSleep(ULONG amount)
{
    DosSleep(20);
    g_steps += int(amount);
}

TEST_F(Threads, CreatedThreadRunsAndWaitReturnsWhenItHasEnded)
{
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, bumpAfterSleep, 5, CREATE_READY, 0x8000), NO_ERROR);
    EXPECT_NE(tid, 0u);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(g_steps, 5);

    // An ended or unknown thread: the wait returns at once.
    DosWaitThread(&tid, DCWW_WAIT);
    TID unknown = 999999;
    EXPECT_NE(DosWaitThread(&unknown, DCWW_WAIT), NO_ERROR);
}

enum Blocker : ULONG { READ_QUEUE, SLEEP, CALL_MAIN };

// Takes a step only when its blocking call was not cut short, as the
// program's own threads do.
void blockThenStep(ULONG blocker)
{
    g_reached = true;
    bool completed = false;
    switch (blocker) {
    case READ_QUEUE: {
        REQUESTDATA request;
        ULONG length;
        void* data;
        BYTE priority;
        completed = DosReadQueue(g_queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0) ==
                    NO_ERROR;
        break;
    }
    case SLEEP:
        completed = DosSleep(600000) == NO_ERROR;
        break;
    case CALL_MAIN:
        completed = dos::callOnThread(g_main, [] { g_callRan = true; });
        break;
    }
    if (completed)
        ++g_steps;
}

TEST_F(Threads, EndedThreadLeavesItsBlockingCallAtOnceAndHasEndedWhenTheEndReturns)
{
    for (Blocker blocker : {READ_QUEUE, SLEEP, CALL_MAIN}) {
        SCOPED_TRACE(blocker);
        g_reached = false;
        TID tid;
        ASSERT_EQ(DosCreateThread(&tid, blockThenStep, blocker, 0, 0x8000), NO_ERROR);
        ASSERT_TRUE(eventually([] { return g_reached.load(); }));
        std::this_thread::sleep_for(20ms);  // most likely blocked by now; either way must hold

        EXPECT_EQ(DosKillThread(tid), NO_ERROR);
        TID ended = tid;
        EXPECT_NE(DosWaitThread(&ended, DCWW_NOWAIT), ERROR_INTERRUPT) << "still running after the end";
        dos::serveInbox();  // a call of a thread asked to end is never run
        DosKillThread(tid);  // an ended thread: nothing happens

        if (blocker == READ_QUEUE) {
            // The notice goes to the next reader, not to the killed one.
            void* data;
            ASSERT_EQ(DosAllocMem(&data, 4), NO_ERROR);
            ASSERT_EQ(DosWriteQueue(g_queue, 42, 4, data, 0), NO_ERROR);
            REQUESTDATA request;
            ULONG length;
            void* got = nullptr;
            EXPECT_EQ(DosReadQueue(g_queue, &request, &length, &got, 0, DCWW_NOWAIT, nullptr, 0),
                      NO_ERROR);
            EXPECT_EQ(request.ulData, 42u);
            EXPECT_EQ(got, data);
            DosFreeMem(got);
        }
        dos::serveInbox();
        EXPECT_FALSE(g_callRan);
        EXPECT_EQ(g_steps, 0);
    }
}

void exitEarly(ULONG)
{
    DosExit(EXIT_THREAD, 0);
    ++g_steps;
}

TEST_F(Threads, DosExitEndsTheThread)
{
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, exitEarly, 0, 0, 0x8000), NO_ERROR);
    DosWaitThread(&tid, DCWW_WAIT);
    EXPECT_EQ(g_steps, 0);
}

void callMainThenStep(ULONG)
{
    dos::callOnThread(g_main, [] { g_callRan = true; });
    if (g_callRan)
        ++g_steps;
}

TEST_F(Threads, MainThreadServesCallsOfTheThreadItWaitsFor)
{
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, callMainThenStep, 0, 0, 0x8000), NO_ERROR);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(g_callRan);
    EXPECT_EQ(g_steps, 1);
}

// A call to a thread that ends without serving it must not hold the caller.
std::atomic<bool> g_release;
dos::ThreadRef g_target;
std::atomic<bool> g_targetKnown;

void busyThenEnd(ULONG)
{
    g_target = dos::currentThread();
    g_targetKnown = true;
    while (!g_release)
        std::this_thread::yield();  // program code: serves no call
}

void callTarget(ULONG)
{
    g_reached = true;
    dos::callOnThread(g_target, [] { g_callRan = true; });
    ++g_steps;
}

TEST_F(Threads, CallToThreadThatEndsUnservedReturns)
{
    g_release = false;
    g_targetKnown = false;
    TID target, caller;
    ASSERT_EQ(DosCreateThread(&target, busyThenEnd, 0, 0, 0x8000), NO_ERROR);
    ASSERT_TRUE(eventually([] { return g_targetKnown.load(); }));
    ASSERT_EQ(DosCreateThread(&caller, callTarget, 0, 0, 0x8000), NO_ERROR);
    ASSERT_TRUE(eventually([] { return g_reached.load(); }));
    std::this_thread::sleep_for(20ms);
    g_release = true;
    EXPECT_TRUE(threadEnds(target));
    EXPECT_TRUE(threadEnds(caller));
    EXPECT_FALSE(g_callRan);
    EXPECT_EQ(g_steps, 1);
    g_target.reset();
}

// Readers blocked on one queue: each notice wakes exactly one of them; the
// others keep waiting instead of coming back empty-handed.
constexpr int READERS = 6;
struct ReadResult {
    std::atomic<bool> done = false;
    APIRET rc = 0;
    void* data = nullptr;
};
ReadResult g_reads[READERS];

void readInto(ULONG slot)
{
    REQUESTDATA request;
    ULONG length;
    BYTE priority;
    g_reads[slot].rc =
        DosReadQueue(g_queue, &request, &length, &g_reads[slot].data, 0, DCWW_WAIT, &priority, 0);
    g_reads[slot].done = true;
}

int readersDone()
{
    int done = 0;
    for (auto& read : g_reads)
        done += read.done;
    return done;
}

TEST_F(Threads, EachNoticeWakesOneOfSeveralBlockedReaders)
{
    for (auto& read : g_reads)
        read.done = false;
    TID readers[READERS];
    for (ULONG slot = 0; slot < READERS; ++slot)
        ASSERT_EQ(DosCreateThread(&readers[slot], readInto, slot, 0, 0x8000), NO_ERROR);
    std::this_thread::sleep_for(20ms);

    std::vector<void*> notices;
    for (int n = 1; n <= READERS; ++n) {
        void* data;
        DosAllocMem(&data, 4);
        notices.push_back(data);
        DosWriteQueue(g_queue, ULONG(n), 4, data, 0);
        ASSERT_TRUE(eventually([&] { return readersDone() >= n; }));
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(readersDone(), n);
    }
    std::vector<void*> taken;
    for (ULONG slot = 0; slot < READERS; ++slot) {
        EXPECT_TRUE(threadEnds(readers[slot]));
        EXPECT_EQ(g_reads[slot].rc, NO_ERROR);
        taken.push_back(g_reads[slot].data);
    }
    std::sort(notices.begin(), notices.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, notices);
    for (void* data : notices)
        DosFreeMem(data);
}

// A thread ended while it serves a call another thread made to it: the
// served code runs on to its next blocking call, which returns at once, and
// the end returns once the thread has ended; the caller is let go.
dos::ThreadRef g_server;
std::atomic<bool> g_serverKnown;
std::atomic<bool> g_go;
std::atomic<bool> g_serving;

void serveWhileSleeping(ULONG)
{
    g_server = dos::currentThread();
    g_serverKnown = true;
    DosSleep(600000);
}

void callServer(ULONG)
{
    dos::callOnThread(g_server, [] {
        g_serving = true;
        while (!g_go)
            std::this_thread::yield();
        ++g_steps;
        if (DosSleep(600000) == NO_ERROR)
            g_steps += 100;
    });
}

TEST_F(Threads, EndWaitsForAServedCallAndTheThreadToFinish)
{
    g_serverKnown = false;
    g_go = false;
    g_serving = false;
    TID server, caller;
    ASSERT_EQ(DosCreateThread(&server, serveWhileSleeping, 0, 0, 0x8000), NO_ERROR);
    ASSERT_TRUE(eventually([] { return g_serverKnown.load(); }));
    ASSERT_EQ(DosCreateThread(&caller, callServer, 0, 0, 0x8000), NO_ERROR);
    ASSERT_TRUE(eventually([] { return g_serving.load(); }));

    std::atomic<int> stepsWhenKillReturned = -1;
    std::thread killer([&] {
        DosKillThread(server);
        stepsWhenKillReturned = g_steps.load();
    });
    std::this_thread::sleep_for(30ms);
    g_go = true;
    killer.join();

    EXPECT_TRUE(threadEnds(server));
    EXPECT_TRUE(threadEnds(caller));
    EXPECT_EQ(stepsWhenKillReturned, 1);
    EXPECT_EQ(g_steps, 1);
    g_server.reset();
}

}  // namespace
