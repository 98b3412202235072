// A text/uri-list as files dragged from a file manager carry it, read from
// its bytes into the objects a drag describes. No window system here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm {

// One dragged object as a drag item describes it.
struct DraggedObject {
    std::string containerName;  // the directory, ending with "/"
    std::string sourceName;     // the file name
    std::string mechanism;      // rendering mechanism and format, "<DRM_...,DRF_...>"
};

// One object per URI line, in order; blank lines and comment lines ("#"
// first) are skipped, and white space around a line is not part of it.
std::vector<DraggedObject> objectsFromUriList(std::string_view list);

// A URI that names a local file (fileurl::decode, leniently: its path is
// what stands before the query or the fragment, percent-decoded byte for
// byte) carries "<DRM_OS2FILE,DRF_UNKNOWN>"; any other URI carries
// "<DRM_UNKNOWN,DRF_UNKNOWN>".
DraggedObject objectFromUri(std::string_view uri);

// A local file: its path split at the last "/" into the directory with its
// "/" and the file name.
DraggedObject localFileObject(const std::string& path);

// Anything else that was dragged, split the same way.
DraggedObject otherUriObject(std::string_view uri);

}  // namespace pm
