#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace dvk {

namespace {
const char kTranslatorName[] = "dvk_qtbase_translator";
const char kGapsName[] = "dvk_qtbase_gaps";

// Texts of Qt's own that its Spanish translation leaves in English: the type
// column of the file dialog ("Folder") and of a drive.
class SpanishGaps : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            if (qstrcmp(source, "Folder") == 0)
                return QStringLiteral("Carpeta");
            if (qstrcmp(source, "Drive") == 0)
                return QStringLiteral("Unidad");
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

void remove(QCoreApplication &app, const char *name)
{
    if (QTranslator *old = app.findChild<QTranslator *>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
}

} // namespace

bool installTranslations(QCoreApplication &app)
{
    // The interface is Spanish whatever the desktop's language: Qt's own buttons too.
    return installTranslations(app, QLocale(QLocale::Spanish, QLocale::Argentina));
}

bool installTranslations(QCoreApplication &app, const QLocale &locale)
{
    remove(app, kTranslatorName);
    remove(app, kGapsName);
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(kTranslatorName));
    // Tries es_AR, then es, as the locale's languages list them.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    if (locale.language() == QLocale::Spanish) {
        // Installed last, so asked first.
        auto *gaps = new SpanishGaps(&app);
        gaps->setObjectName(QLatin1String(kGapsName));
        QCoreApplication::installTranslator(gaps);
    }
    return true;
}

} // namespace dvk
