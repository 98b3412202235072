// Stand-in until the logo is generated at build time.
#include "platform/resource_table.h"
std::span<const unsigned char> findBitmapResource(ULONG) { return {}; }
