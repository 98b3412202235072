// Anchor blocks, message queues and the message loop. Qt's events reach the
// window procedures directly, as sent messages do on PM; the queue holds what
// the program posts, and WinGetMsg hands those out one by one.
#include "platform/pm/pm_internal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <mutex>

namespace pm {

namespace {
std::mutex g_queueLock;  // guards g_queues and every queue's posted messages
std::map<HMQ, std::shared_ptr<MessageQueue>> g_queues;
HMQ g_nextQueue = 1;
HAB g_nextHab = 1;
thread_local std::shared_ptr<MessageQueue> t_queue;
dos::ThreadRef g_uiThread;  // set by the first WinCreateMsgQueue
thread_local int t_getMsgDepth = 0;

void wakeThreadLoop()
{
    // An empty queued call makes processEvents(WaitForMoreEvents) return.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { dispatchPostedMessages(); }, Qt::QueuedConnection);
}

bool popPosted(MessageQueue& q, QMSG& msg)
{
    std::lock_guard lock(g_queueLock);
    if (q.posted.empty())
        return false;
    msg = q.posted.front();
    q.posted.pop_front();
    return true;
}
}  // namespace

dos::ThreadRef uiThread()
{
    std::lock_guard lock(g_queueLock);
    return g_uiThread;
}

std::shared_ptr<MessageQueue> currentQueue()
{
    if (t_queue && t_queue->destroyed)
        return nullptr;
    return t_queue;
}

void dispatchPostedMessages()
{
    // Inside WinGetMsg the loop itself hands posted messages out.
    if (t_getMsgDepth > 0 || !t_queue)
        return;
    QMSG msg;
    while (!t_queue->destroyed && popPosted(*t_queue, msg)) {
        if (msg.msg == WM_QUIT) {
            std::lock_guard lock(g_queueLock);
            t_queue->posted.push_front(msg);  // for the next WinGetMsg
            return;
        }
        WinDispatchMsg(0, &msg);
    }
}

bool quitPending()
{
    std::lock_guard lock(g_queueLock);
    return t_queue && !t_queue->posted.empty() && t_queue->posted.front().msg == WM_QUIT;
}

bool takeQuitMessage()
{
    std::lock_guard lock(g_queueLock);
    if (!t_queue || t_queue->posted.empty() || t_queue->posted.front().msg != WM_QUIT)
        return false;
    t_queue->posted.pop_front();
    return true;
}

void repostQuitMessage()
{
    {
        std::lock_guard lock(g_queueLock);
        if (!t_queue || t_queue->destroyed)
            return;
        t_queue->posted.push_front(QMSG{0, WM_QUIT, 0, 0, 0, {0, 0}});
    }
    wakeThreadLoop();
}

void runModalLoop(const std::function<bool()>& done)
{
    const int savedDepth = t_getMsgDepth;
    t_getMsgDepth = 0;  // posted messages are ours to dispatch here
    // A WM_QUIT ends every nested loop and is left for the loop that owns
    // it (a dialog's, or the program's), so a termination signal ends the
    // program also while a message box, a file dialog or a menu is open.
    while (!done() && !quitPending()) {
        dispatchPostedMessages();
        dos::serveInbox();
        if (done() || quitPending())
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    t_getMsgDepth = savedDepth;
}

}  // namespace pm

using namespace pm;

HAB WinInitialize(ULONG)
{
    // Every call gives a valid anchor block, also a second one on a thread.
    std::lock_guard lock(g_queueLock);
    return g_nextHab++;
}

BOOL WinTerminate(HAB hab)
{
    return hab != 0 ? TRUE : FALSE;
}

HMQ WinCreateMsgQueue(HAB, LONG)
{
    auto q = std::make_shared<MessageQueue>();
    q->thread = dos::currentThread();
    {
        std::lock_guard lock(g_queueLock);
        q->hmq = g_nextQueue++;
        g_queues[q->hmq] = q;
        if (!g_uiThread)
            g_uiThread = q->thread;
    }
    t_queue = q;
    // Sends from other threads rouse this thread's Qt loop.
    dos::setInboxWaker(q->thread, [] {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { dos::serveInbox(); }, Qt::QueuedConnection);
    });
    return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    std::shared_ptr<MessageQueue> q;
    {
        std::lock_guard lock(g_queueLock);
        auto it = g_queues.find(hmq);
        if (it == g_queues.end())
            return FALSE;
        q = it->second;
        g_queues.erase(it);
        q->destroyed = true;
        q->posted.clear();
    }
    wakeThreadLoop();
    return TRUE;
}

BOOL WinGetMsg(HAB, QMSG* msg, HWND, ULONG, ULONG)
{
    std::shared_ptr<MessageQueue> q = t_queue;
    if (!q || q->destroyed)
        return FALSE;
    ++t_getMsgDepth;
    BOOL result = FALSE;
    for (;;) {
        if (q->destroyed)
            break;
        if (popPosted(*q, *msg)) {
            result = msg->msg == WM_QUIT ? FALSE : TRUE;
            break;
        }
        dos::serveInbox();
        if (q->destroyed)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    --t_getMsgDepth;
    return result;
}

MRESULT WinDispatchMsg(HAB, const QMSG* msg)
{
    if (!msg->hwnd)
        return 0;
    return deliver(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    std::shared_ptr<MessageQueue> target;
    if (auto w = findWindow(hwnd)) {
        std::lock_guard lock(g_queueLock);
        for (auto& [h, q] : g_queues)
            if (q->thread == w->thread)
                target = q;
    } else if (hwnd == NULLHANDLE) {
        target = t_queue;
    }
    if (!target || target->destroyed)
        return FALSE;
    {
        std::lock_guard lock(g_queueLock);
        target->posted.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}});
    }
    wakeThreadLoop();
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto w = findWindow(hwnd);
    if (!w)
        return 0;
    // The result outlives a sender that was ended while it waited.
    auto result = std::make_shared<MRESULT>(0);
    dos::callOnThread(w->thread, [result, hwnd, msg, mp1, mp2] {
        *result = deliver(hwnd, msg, mp1, mp2);
    });
    return *result;
}
