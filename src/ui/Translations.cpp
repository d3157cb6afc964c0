#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace dvk {

namespace {
const char kTranslatorName[] = "dvk_qtbase_translator";
}

bool installTranslations(QCoreApplication &app)
{
    // The interface is Spanish whatever the desktop's language: Qt's own buttons too.
    return installTranslations(app, QLocale(QLocale::Spanish, QLocale::Argentina));
}

bool installTranslations(QCoreApplication &app, const QLocale &locale)
{
    if (QTranslator *old = app.findChild<QTranslator *>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(kTranslatorName));
    // Tries es_AR, then es, as the locale's languages list them.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace dvk
