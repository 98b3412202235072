// Deleting a file.
#include "platform/doscalls.h"

#include <unistd.h>

APIRET DosDelete(const char* fileName)
{
    return ::unlink(fileName) == 0 ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}
