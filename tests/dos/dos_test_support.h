// Bounded waiting for the control-program tests, and a watchdog that turns a
// hanging test into a failure.
#pragma once

#include "platform/doscalls.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace dostest {

using namespace std::chrono_literals;

// Polls pred (without serving any cross-thread call) until it holds or the
// bound passes.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds bound = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// True once the thread has ended (bounded).
inline bool threadEnds(TID tid)
{
    return eventually([&] {
        TID t = tid;
        return DosWaitThread(&t, DCWW_NOWAIT) != ERROR_INTERRUPT;
    });
}

// Aborts the test program when one test runs for more than a minute.
class Watchdog : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { alarm(60); }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};

inline const bool watchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace dostest
