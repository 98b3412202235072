// Entry point of the GUI test programs: the tests run on the main thread with
// the window manager up, on Qt's offscreen platform unless told otherwise.
// They read the program's English texts, so they run in the C locale
// whatever the developer's is, unless a run asks for a language through
// QUAVERLY_TEST_LOCALE (e.g. de_DE.UTF-8).
#include "platform/pmwin.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* locale = std::getenv("QUAVERLY_TEST_LOCALE");
    ::setenv("LC_ALL", locale && *locale ? locale : "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::testing::InitGoogleTest(&argc, argv);
    pmInitPlatform(argc, argv);
    return RUN_ALL_TESTS();
}
