// Named queues of the control program.
#include "dos/dos_test_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

using namespace dostest;

namespace {

// A queue name not used before in this run (tests may be repeated).
std::string freshName(const std::string& base)
{
    // The counter lives for the whole process, so each call gives a new suffix, for example
    // "/test/fifo.1" and then "/test/fifo.2", and a repeated test does not get
    // ERROR_QUE_NAME_EXISTS for a name created earlier.
    static int runs = 0;
    return base + "." + std::to_string(++runs);
}

// The ULONG is stored in a block from DosAllocMem, which serves as a queue element's data; whoever
// reads the element frees it with DosFreeMem.
void* noticeWith(ULONG value)
{
    void* data = nullptr;
    EXPECT_EQ(DosAllocMem(&data, sizeof value), NO_ERROR);
    *static_cast<ULONG*>(data) = value;
    return data;
}

// The value of the next notice, or nothing when the queue is empty.
std::optional<ULONG> takeNotice(HQUEUE queue, ULONG* request = nullptr)
{
    REQUESTDATA rd;
    ULONG length;
    void* data;
    BYTE priority;
    // Reads without waiting, so an empty queue or any other error gives nullopt.
    if (DosReadQueue(queue, &rd, &length, &data, 0, DCWW_NOWAIT, &priority, 0) != NO_ERROR)
        return std::nullopt;
    EXPECT_EQ(length, sizeof(ULONG));
    // Every element here was written by this process, so the pid recorded with it must be ours.
    EXPECT_EQ(rd.pid, PID(getpid()));
    if (request)
        *request = rd.ulData;
    ULONG value = *static_cast<ULONG*>(data);
    DosFreeMem(data);
    return value;
}

TEST(Queues, NoticesComeOutInTheOrderTheyWentIn)
{
    HQUEUE queue;
    const std::string name = freshName("/test/fifo");
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, name.c_str()), NO_ERROR);
    // The request code 10 + v lets each element's request field be checked against its value.
    for (ULONG v : {3u, 1u, 2u})
        ASSERT_EQ(DosWriteQueue(queue, 10 + v, sizeof v, noticeWith(v), 0), NO_ERROR);
    // The order 3, 1, 2 is unsorted, so getting it back shows write order and not value order.
    for (ULONG v : {3u, 1u, 2u}) {
        ULONG request = 0;
        EXPECT_EQ(takeNotice(queue, &request), v);
        EXPECT_EQ(request, 10 + v);
    }
    EXPECT_EQ(takeNotice(queue), std::nullopt);
}

TEST(Queues, SecondCreationOfANameFailsAndLeavesTheHandle)
{
    HQUEUE first;
    const std::string name = freshName("/test/twice");
    ASSERT_EQ(DosCreateQueue(&first, QUE_FIFO, name.c_str()), NO_ERROR);
    // The sentinel 777 shows that a failed creation leaves the handle untouched.
    HQUEUE second = 777;
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, name.c_str()), ERROR_QUE_NAME_EXISTS);
    EXPECT_EQ(second, 777u);
    EXPECT_EQ(queueByName(name.c_str()), first);
    // A name with no queue gives the handle 0.
    EXPECT_EQ(queueByName("/test/none"), 0u);

    // The name still designates the first queue.
    DosWriteQueue(queueByName(name.c_str()), 0, sizeof(ULONG), noticeWith(5), 0);
    EXPECT_EQ(takeNotice(first), 5u);
}

// These are globals because the thread function receives only a ULONG.
HQUEUE g_blockingQueue;
std::atomic<ULONG> g_readValue;

void readBlocking(ULONG)
{
    REQUESTDATA rd;
    ULONG length;
    void* data;
    BYTE priority;
    // DCWW_WAIT blocks the reader until an element arrives.
    if (DosReadQueue(g_blockingQueue, &rd, &length, &data, 0, DCWW_WAIT, &priority, 0) == NO_ERROR) {
        g_readValue = *static_cast<ULONG*>(data);
        DosFreeMem(data);
    }
}

TEST(Queues, BlockingReadWakesOnWrite)
{
    g_readValue = 0;
    ASSERT_EQ(DosCreateQueue(&g_blockingQueue, QUE_FIFO, freshName("/test/blocking").c_str()),
              NO_ERROR);
    TID reader;
    ASSERT_EQ(DosCreateThread(&reader, readBlocking, 0, 0, 0x8000), NO_ERROR);
    // Gives the reader time to block; from DCWW_NOWAIT, ERROR_INTERRUPT means the thread has not
    // ended yet.
    std::this_thread::sleep_for(20ms);
    TID check = reader;
    EXPECT_EQ(DosWaitThread(&check, DCWW_NOWAIT), ERROR_INTERRUPT);  // still waiting

    DosWriteQueue(g_blockingQueue, 0, sizeof(ULONG), noticeWith(99), 0);
    EXPECT_TRUE(threadEnds(reader));
    EXPECT_EQ(g_readValue, 99u);
}

TEST(Queues, UnknownHandleIsRefused)
{
    REQUESTDATA rd;
    ULONG length;
    void* data;
    EXPECT_EQ(DosReadQueue(987654, &rd, &length, &data, 0, DCWW_NOWAIT, nullptr, 0),
              ERROR_QUE_INVALID_HANDLE);
    // The write is refused, so the block is still ours to free.
    void* notice = noticeWith(1);
    EXPECT_EQ(DosWriteQueue(987654, 0, 4, notice, 0), ERROR_QUE_INVALID_HANDLE);
    DosFreeMem(notice);
}

}  // namespace
