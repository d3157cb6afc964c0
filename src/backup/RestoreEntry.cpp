/*
 * Adds one entry to the settings journal of a folder just restored and returns an empty text, or
 * the reason in words when the table cannot be opened or written. It has to run after the
 * archive's tables are in their place, since it opens the restored settings table itself.
 */
#include "RestoreEntry.h"

#include "JournalText.h"
#include "Table.h"
#include "Tables.h"

#include <QDir>
#include <QFileInfo>

namespace dvk {

QString journalRestore(const QString &workingFolder, const QString &ownerKey, const QString &archive,
                       const BackupManifest &manifest, bool adopted, const QString &server)
{
    const QString settingsTable = QStringLiteral("General/DORVIKA.TPS");
    // With a server the table's name is the server, `#` and the relative path; without one it is a
    // file under the working folder.
    const QString file = server.isEmpty() ? QDir(workingFolder).filePath(settingsTable) : server + QLatin1Char('#') + settingsTable;
    Table settings(tableDef(TableId::Dorvika));
    const OpenOutcome opened = settings.open(file, ownerKey);
    if (!opened.opened())
        return opened.fatal->errorText.isEmpty() ? QStringLiteral("no se pudo abrir %1").arg(file) : opened.fatal->errorText;
    // The name and the version go in through one two-argument call, so a `%3` inside a registry's
    // name is not taken for the version's place.
    QString installation = QString::fromUtf8("Registro %1 %2, versión %3")
                               .arg(manifest.registryCode)
                               .arg(manifest.registryName.trimmed(), manifest.version);
    if (adopted)
        installation += QString::fromUtf8(", de otra instalación");
    // Opened only when the current scope is the general one; otherwise the optional stays empty
    // and the caller's scope stands. It lives until the function returns, past the journal entry.
    const std::optional<JournalScope> named =
        JournalScope::current() == QStringLiteral("Programa")
            ? std::optional<JournalScope>(std::in_place, QStringLiteral("Recuperar Backup"))
            : std::nullopt;
    const Result written = settings.journalEvent(
        journal::restored, journal::detail::ARCHIVE + QLatin1Char('=') + QFileInfo(archive).fileName(),
        {{journal::detail::ARCHIVE, std::nullopt, QDir::toNativeSeparators(QFileInfo(archive).absoluteFilePath())},
         {journal::detail::ARCHIVE_MADE, std::nullopt,
          manifest.createdAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
         {journal::detail::INSTALLATION, std::nullopt, installation}});
    if (written.isFailed())
        return written.error().errorText.isEmpty() ? QStringLiteral("no se pudo escribir en %1").arg(file)
                                                   : written.error().errorText;
    return {};
}

} // namespace dvk
