#pragma once

#include <QLocale>

class QCoreApplication;

namespace dvk {

// Loads Qt's own translations (the standard buttons OK, Yes, No, Cancel and
// the texts of Qt's dialogs) in Spanish, or for another language, replacing
// any loaded before. Returns whether a translation was found for that language.
bool installTranslations(QCoreApplication &app);
bool installTranslations(QCoreApplication &app, const QLocale &locale);

} // namespace dvk
