// The accelerator table of the main dialog: the keys that seek and set the
// volume wherever the focus is in the dialog, outside a text field, and
// Load list and Save list, which the list's menu also offers.
#include "platform/pmwin.h"
#include "platform/resource_table.h"
#include "resources/resource_ids.h"

namespace {
const AccelTableTemplate kMainKeys{
    ACCEL_MAIN,
    {
        {AF_VIRTUALKEY, VK_LEFT, CMD_SEEKBACK},
        {AF_VIRTUALKEY, VK_RIGHT, CMD_SEEKFORWARD},
        {AF_VIRTUALKEY | AF_CONTROL, VK_UP, CMD_VOLUMEUP},
        {AF_VIRTUALKEY | AF_CONTROL, VK_DOWN, CMD_VOLUMEDOWN},
        {AF_CHAR | AF_CONTROL, 'o', MI_LOADLIST},
        {AF_CHAR | AF_CONTROL, 's', MI_SAVELIST},
    }};
}  // namespace

const AccelTableTemplate* findAccelTableTemplate(ULONG id)
{
    return id == ACCEL_MAIN ? &kMainKeys : nullptr;
}
