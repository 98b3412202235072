// The bitmaps linked into the executable.
#include "platform/resource_table.h"
#include "resources/logo_bitmap.h"
#include "resources/resource_ids.h"

std::span<const unsigned char> findBitmapResource(ULONG id)
{
    if (id == BMP_LOGO)
        return logoBitmapResource();
    return {};
}
