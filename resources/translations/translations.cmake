# Quaverly's translations: the .ts files here are kept with Qt Linguist;
# CMake builds the .qm files and embeds them under :/i18n, where the window
# layer looks for quaverly_<language>.qm. `cmake --build build --target
# update_translations` brings the .ts files up to date with the sources.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

# Every source of the program, so lupdate meets each marked text: the
# libraries, the program's main file, and the header of the shared texts,
# which lupdate reads for its macros.
get_target_property(translated_logic quaverly_logic SOURCES)
get_target_property(translated_app quaverly_app SOURCES)
set(QUAVERLY_TS_FILES
    ${CMAKE_SOURCE_DIR}/resources/translations/quaverly_de.ts
    ${CMAKE_SOURCE_DIR}/resources/translations/quaverly_fr.ts)
set(QUAVERLY_TRANSLATED_SOURCES ${translated_logic} ${translated_app}
    ${CMAKE_SOURCE_DIR}/shell/main.cpp ${CMAKE_SOURCE_DIR}/resources/texts.h)
list(FILTER QUAVERLY_TRANSLATED_SOURCES INCLUDE REGEX "\\.(cpp|h)$")
qt_add_translations(quaverly_app
    TS_FILES ${QUAVERLY_TS_FILES}
    SOURCES ${QUAVERLY_TRANSLATED_SOURCES}
    RESOURCE_PREFIX /i18n
    LUPDATE_OPTIONS -no-obsolete -locations none)
