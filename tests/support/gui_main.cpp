// Entry point of the GUI test programs: the tests run on the main thread with
// the window manager up, on Qt's offscreen platform unless told otherwise.
#include "platform/pmwin.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    pmInitPlatform(argc, argv);
    return RUN_ALL_TESTS();
}
