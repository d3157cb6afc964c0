#pragma once

#include <QString>
#include <QStringList>

namespace dvk {

// The table files a backup holds: every database of General, AUTOS/SELLADOS
// and MOTOS/SELLADOS under the working folder, all years, as paths relative
// to it with "/" between folders. Their -wal and -shm files are not listed.
QStringList tableFiles(const QString &workingFolder);

// Whether the file can hold a table: an empty or cut file cannot.
bool looksLikeDatabase(const QString &file);

} // namespace dvk
