/*
 * Implements each hand-over operation as one short critical section on lock_ that reads or writes
 * one or two fields. Because every call takes the same lock, the main thread's requests and the
 * worker's reads fall into one order. prepareWorker clears both requests before a worker exists.
 * After that, the worker clears only the skip request, through startingTrack.
 */
#include "player/worker_hand_over.h"

void WorkerHandOver::prepareWorker(std::int32_t position)
{
    std::lock_guard guard(lock_);
    stopAsked_ = false;
    skipAsked_ = false;
    position_ = position;
}

void WorkerHandOver::askToStop()
{
    std::lock_guard guard(lock_);
    stopAsked_ = true;
}

void WorkerHandOver::askToSkip()
{
    std::lock_guard guard(lock_);
    skipAsked_ = true;
}

void WorkerHandOver::stepBack()
{
    std::lock_guard guard(lock_);
    // Example: the worker starts entry 3 and Prev makes it 1, so the worker's advance after the
    // track gives 2. From 1, Prev gives -1 and the advance gives 0.
    if (position_ > 0)
        position_ -= 2;
}

void WorkerHandOver::setLoopMode(LoopMode mode)
{
    std::lock_guard guard(lock_);
    loopMode_ = mode;
}

void WorkerHandOver::setShuffle(bool on)
{
    std::lock_guard guard(lock_);
    shuffle_ = on;
}

bool WorkerHandOver::stopAsked() const
{
    std::lock_guard guard(lock_);
    return stopAsked_;
}

void WorkerHandOver::startingTrack()
{
    std::lock_guard guard(lock_);
    skipAsked_ = false;
}

bool WorkerHandOver::skipAsked() const
{
    std::lock_guard guard(lock_);
    return skipAsked_;
}

std::int32_t WorkerHandOver::position() const
{
    std::lock_guard guard(lock_);
    return position_;
}

bool WorkerHandOver::movePosition(std::int32_t from, std::int32_t to)
{
    std::lock_guard guard(lock_);
    // The compare and the store sit under one lock, so a stepBack made after the worker read
    // `from` keeps its change instead of being overwritten.
    if (position_ != from)
        return false;
    position_ = to;
    return true;
}

void WorkerHandOver::advance()
{
    std::lock_guard guard(lock_);
    ++position_;
}

LoopMode WorkerHandOver::loopMode() const
{
    std::lock_guard guard(lock_);
    return loopMode_;
}

bool WorkerHandOver::shuffle() const
{
    std::lock_guard guard(lock_);
    return shuffle_;
}

void WorkerHandOver::recordSession(CurrentSession session)
{
    std::lock_guard guard(lock_);
    session_ = session;
}

CurrentSession WorkerHandOver::currentSession() const
{
    std::lock_guard guard(lock_);
    return session_;
}

WorkerHandOver& workerHandOver()
{
    // Never destroyed: a thread still on its way out at exit finds it whole.
    static WorkerHandOver& handOver = *new WorkerHandOver;
    return handOver;
}
