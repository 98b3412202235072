// The user's language: Qt's own translations (the file dialog, the standard
// buttons and the context menus of fields) and Quaverly's, chosen by the
// system locale. The program's texts are English source texts; each one is
// looked up where it reaches the screen (templates, window texts, message
// boxes, menus, file dialogs), in the one context Quaverly's texts are kept in.
#include "platform/pm/pm_internal.h"
#include "resources/texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pm {

namespace {
std::string translateForProgram(const char* text)
{
    return programText(text).toStdString();
}
}  // namespace

void loadTranslations()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    // The C locale (LANG=C, or nothing set) shows the source texts; Qt
    // would otherwise follow LANGUAGE, which the C locale ignores.
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return;
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    auto* own = new QTranslator(QCoreApplication::instance());
    if (own->load(locale, QStringLiteral("quaverly"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(own);
    // Messages the program puts together before showing them look up
    // their pattern through the same translations.
    setTextTranslator(translateForProgram);
}

QString programText(const char* text)
{
    if (!text || !*text)
        return {};
    return QCoreApplication::translate(TEXT_CONTEXT, text);
}

QString programText(const std::string& text)
{
    return programText(text.c_str());
}

}  // namespace pm
