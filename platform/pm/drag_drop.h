// Drag and drop from other programs: Qt's drag data becomes PM drag
// information with one drag item per dragged URL, handed to a window as
// DM_DRAGOVER or DM_DROP.
#pragma once

#include "platform/pm/uri_list.h"
#include "platform/pmwin.h"

#include <QPoint>

#include <string>
#include <vector>

class QMimeData;

namespace pm {

struct DragData {
    std::vector<DraggedObject> objects;
    POINTL at{0, 0};  // desktop point, PM coordinates
};

// Local files (file: URLs) carry "<DRM_OS2FILE,DRF_UNKNOWN>" and their path
// bytes exactly as percent-decoded from the URL; any other URL carries
// "<DRM_UNKNOWN,DRF_UNKNOWN>". Data without URLs gives no objects.
DragData dragDataFrom(const QMimeData* data, QPoint globalPos);

// Sends msg with the drag information of data to the window and returns its
// answer. The drag information and its strings live until the send returns.
MRESULT sendDragMessage(HWND hwnd, ULONG msg, const DragData& data);

}  // namespace pm
