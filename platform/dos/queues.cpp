// Named FIFO queues, local to the process, and the memory their notices use.
#include "platform/doscalls.h"
#include "platform/dos/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

using namespace dos;

namespace {
// A notice as written: the writer's pid and request code, with the data pointer kept as given, so
// the reader gets that same pointer back.
struct Notice {
    REQUESTDATA request;
    ULONG length;
    void* data;
};

struct Queue {
    std::string name;
    std::deque<Notice> notices;
};

// kernelLock()
std::map<HQUEUE, Queue> g_queues;
// Handles start at 1 and only count up, so queueByName can return 0 for a name no queue has.
HQUEUE g_nextQueue = 1;
}  // namespace

APIRET DosCreateQueue(HQUEUE* queue, ULONG, const char* name)
{
    std::lock_guard lock(kernelLock());
    // A duplicate name is refused before a handle is taken, so each name leads to one queue.
    for (auto& [handle, q] : g_queues)
        if (q.name == name)
            return ERROR_QUE_NAME_EXISTS;
    HQUEUE handle = g_nextQueue++;
    g_queues[handle].name = name;
    *queue = handle;
    return NO_ERROR;
}

HQUEUE queueByName(const char* name)
{
    std::lock_guard lock(kernelLock());
    for (auto& [handle, q] : g_queues)
        if (q.name == name)
            return handle;
    return 0;
}

APIRET DosWriteQueue(HQUEUE queue, ULONG request, ULONG dataLength, void* data, ULONG)
{
    std::lock_guard lock(kernelLock());
    auto it = g_queues.find(queue);
    if (it == g_queues.end())
        return ERROR_QUE_INVALID_HANDLE;
    it->second.notices.push_back({{PID(::getpid()), request}, dataLength, data});
    // Rouses every blocked thread, so a reader waiting in DosReadQueue tests its queue again.
    wakeAll();
    return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE queue, REQUESTDATA* request, ULONG* dataLength, void** data,
                    ULONG, ULONG wait, BYTE* priority, ULONG)
{
    std::unique_lock lock(kernelLock());
    auto it = g_queues.find(queue);
    if (it == g_queues.end())
        return ERROR_QUE_INVALID_HANDLE;
    auto& notices = it->second.notices;
    // Nothing there and told not to wait, or the reader is being ended.
    if (wait == DCWW_WAIT ? !waitUntil(lock, [&] { return !notices.empty(); }) : notices.empty())
        return ERROR_INTERRUPT;
    Notice n = notices.front();
    notices.pop_front();
    *request = n.request;
    *dataLength = n.length;
    *data = n.data;
    if (priority)
        *priority = 0;
    return NO_ERROR;
}

APIRET DosAllocMem(void** data, ULONG size)
{
    *data = std::calloc(1, size ? size : 1);
    return *data ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

APIRET DosFreeMem(void* data)
{
    std::free(data);
    return NO_ERROR;
}
