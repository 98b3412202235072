// M3U and M3U8 lists: any bytes read into entries a playlist can take or refuse
// cleanly; the entries it can keep come back from a write and a read
// exactly. The first byte chooses whether every path exists as written
// (so a backslash is kept) and, for M3U, the Latin-1 fallback of an .m3u.
#include "list_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.byte();
    fuzz::checkList(ListFormat::M3u, input.rest(), flags & 1, flags & 2);
    return 0;
}
