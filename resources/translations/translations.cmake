# Quaverly's translations: the .ts files here are kept with Qt Linguist;
# CMake builds the .qm files and embeds them under :/i18n, where the window
# layer looks for quaverly_<language>.qm. `cmake --build build --target
# update_translations` brings the .ts files up to date with the sources.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# Every source of the program, so lupdate meets each marked text: the
# libraries, the program's main file, and the header of the shared texts,
# which lupdate reads for its macros.
set(QUAVERLY_TRANSLATED_SOURCES)
foreach(layer quaverly_platform quaverly_resources quaverly_pm quaverly_core quaverly_player quaverly_parts
        quaverly_shell)
    get_target_property(layer_sources ${layer} SOURCES)
    list(APPEND QUAVERLY_TRANSLATED_SOURCES ${layer_sources})
endforeach()
set(QUAVERLY_TS_FILES
    ${CMAKE_SOURCE_DIR}/resources/translations/quaverly_de.ts
    ${CMAKE_SOURCE_DIR}/resources/translations/quaverly_fr.ts)
list(APPEND QUAVERLY_TRANSLATED_SOURCES
    ${CMAKE_SOURCE_DIR}/shell/main.cpp ${CMAKE_SOURCE_DIR}/resources/texts.h)
list(FILTER QUAVERLY_TRANSLATED_SOURCES INCLUDE REGEX "\\.(cpp|h)$")
# Embedded in the window manager, whose translation loader reads them.
qt_add_translations(quaverly_pm
    TS_FILES ${QUAVERLY_TS_FILES}
    SOURCES ${QUAVERLY_TRANSLATED_SOURCES}
    RESOURCE_PREFIX /i18n
    LUPDATE_OPTIONS -no-obsolete -locations none)
