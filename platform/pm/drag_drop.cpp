// Drag information and its strings. Drags arrive on the UI thread and are
// handled there, so the tables below are touched by that thread only.
#include "platform/pm/drag_drop.h"

#include "platform/pm/pm_internal.h"

#include <QMimeData>
#include <QUrl>

#include <cstring>

namespace pm {

namespace {

// One drag's information, its items and the handles of the strings it added. It lives on
// sendDragMessage's stack, so it exists only while the message is being sent.
struct DragSession {
    DRAGINFO info{};
    std::vector<DRAGITEM> items;
    std::vector<HSTR> strings;
};

// Maps the address handed to the window back to its session, so the Drg calls can find its items.
// An address that is not in the map is not a live drag.
std::map<const DRAGINFO*, DragSession*> g_sessions;
std::map<HSTR, std::string> g_strings;
// Handles start at 1 and only grow, so a handle freed with its session is not handed out again
// unless the counter wraps.
HSTR g_nextString = 1;

HSTR addString(DragSession& session, const std::string& text)
{
    const HSTR h = g_nextString++;
    g_strings[h] = text;
    session.strings.push_back(h);
    return h;
}

DragSession* sessionOf(const DRAGINFO* info)
{
    auto it = g_sessions.find(info);
    return it == g_sessions.end() ? nullptr : it->second;
}

}  // namespace

DragData dragDataFrom(const QMimeData* data, QPoint globalPos)
{
    DragData drag;
    const int screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // PM's y runs up from the bottom. On a 768-pixel screen, Qt's y 0 becomes 767 and y 767
    // becomes 0.
    drag.at = POINTL{globalPos.x(), screenHeight - 1 - globalPos.y()};
    if (!data)
        return drag;
    if (data->hasFormat(QStringLiteral("text/uri-list"))) {
        const QByteArray list = data->data(QStringLiteral("text/uri-list"));
        drag.objects = objectsFromUriList(std::string_view(list.constData(), std::size_t(list.size())));
    } else if (data->hasUrls()) {
        // Each URL read by the same rules as a dropped URI list's lines.
        for (const QUrl& url : data->urls()) {
            const QByteArray encoded = url.toEncoded();
            drag.objects.push_back(objectFromUri(std::string_view(encoded.constData(), std::size_t(encoded.size()))));
        }
    }
    return drag;
}

MRESULT sendDragMessage(HWND hwnd, ULONG msg, const DragData& data)
{
    DragSession session;
    // The size counts the items as if they followed the header in memory, though they are kept in
    // a separate vector.
    session.info.cbDraginfo = ULONG(sizeof(DRAGINFO) + data.objects.size() * sizeof(DRAGITEM));
    session.info.cbDragitem = USHORT(sizeof(DRAGITEM));
    session.info.usOperation = DO_UNKNOWN;
    session.info.xDrop = SHORT(data.at.x);
    session.info.yDrop = SHORT(data.at.y);
    // At most 65535 objects become items; any further objects get no item.
    session.info.cditem = USHORT(std::min<size_t>(data.objects.size(), 0xFFFF));
    for (size_t i = 0; i < session.info.cditem; ++i) {
        const DraggedObject& object = data.objects[i];
        DRAGITEM item{};
        item.ulItemID = ULONG(i);
        item.hstrType = addString(session, "DRT_UNKNOWN");
        item.hstrRMF = addString(session, object.mechanism);
        item.hstrContainerName = addString(session, object.containerName);
        item.hstrSourceName = addString(session, object.sourceName);
        // The target name is the source name too.
        item.hstrTargetName = addString(session, object.sourceName);
        session.items.push_back(item);
    }
    // The session is registered only while the send runs. Afterwards the address is erased and its
    // strings freed, so the window must not keep item pointers or string handles past the message.
    g_sessions[&session.info] = &session;
    const MRESULT result = WinSendMsg(hwnd, msg, MPFROMP(&session.info), 0);
    g_sessions.erase(&session.info);
    for (HSTR h : session.strings)
        g_strings.erase(h);
    return result;
}

}  // namespace pm

using namespace pm;

BOOL DrgAccessDraginfo(DRAGINFO* info)
{
    // Succeeds only for information whose message is still being sent.
    return sessionOf(info) ? TRUE : FALSE;
}

DRAGITEM* DrgQueryDragitemPtr(DRAGINFO* info, ULONG index)
{
    DragSession* session = sessionOf(info);
    if (!session || index >= session->items.size())
        return nullptr;
    return &session->items[index];
}

// Copies at most bufferSize - 1 bytes and always ends with a null. With bufferSize 4 and
// "DRT_UNKNOWN" it writes "DRT" and returns 3. An unknown handle gives an empty string and 0.
ULONG DrgQueryStrName(HSTR str, ULONG bufferSize, char* buffer)
{
    if (bufferSize == 0 || !buffer)
        return 0;
    auto it = g_strings.find(str);
    const std::string empty;
    const std::string& text = it == g_strings.end() ? empty : it->second;
    const size_t n = std::min<size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return ULONG(n);
}

BOOL DrgFreeDraginfo(DRAGINFO* info)
{
    // The information stays until the message that carries it returns.
    return sessionOf(info) ? TRUE : FALSE;
}

BOOL pmSendFileDrop(HWND hwnd, const std::vector<std::string>& paths)
{
    // A window not in the table gets nothing and gives FALSE. Otherwise the result is TRUE
    // whatever the window answers to DM_DROP.
    if (!pm::findWindow(hwnd))
        return FALSE;
    pm::DragData data;
    for (const std::string& path : paths)
        data.objects.push_back(pm::localFileObject(path));
    pm::sendDragMessage(hwnd, DM_DROP, data);
    return TRUE;
}
