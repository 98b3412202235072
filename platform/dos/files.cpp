// Deleting a file.
#include "platform/doscalls.h"

#include <cerrno>
#include <unistd.h>

namespace {

// The control program's code for why unlink(2) refused.
APIRET deleteError(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EISDIR and the rest
    }
}

}  // namespace

APIRET DosDelete(const char* fileName)
{
    return ::unlink(fileName) == 0 ? NO_ERROR : deleteError(errno);
}
