// Entry point of the GUI test programs: the tests run on the main thread with
// the window manager up, on Qt's offscreen platform unless told otherwise.
// They read the program's English texts, so they run in the C locale
// whatever the developer's is, unless the run asks for a language with the
// argument --quaverly-locale=LOCALE (e.g. de_DE.UTF-8).
#include "platform/pmwin.h"
#include "support/gui_helpers.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* locale = "C.UTF-8";
    constexpr const char* LOCALE_ARGUMENT = "--quaverly-locale=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], LOCALE_ARGUMENT, std::strlen(LOCALE_ARGUMENT)) == 0)
            locale = argv[i] + std::strlen(LOCALE_ARGUMENT);
    ::setenv("LC_ALL", locale, 1);
    ::unsetenv("LANGUAGE");
    // A wait that timed out fails the test where it waited.
    gui::timedOut = [](const std::source_location& where) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << "the awaited condition did not hold in time";
    };
    ::testing::InitGoogleTest(&argc, argv);
    pmInitPlatform(argc, argv);
    return RUN_ALL_TESTS();
}
