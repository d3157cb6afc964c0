/*
 * Reads a password from the first line of standard input or of a named file, and turns a missing
 * file name, a failed read or an empty line into a Spanish message for the caller.
 */
#include "CommandSecret.h"

#include <QFile>
#include <cstdio>

namespace dvk::commandSecret {
namespace {

// The first line of standard input or of the file, without its end;
// nothing when it cannot be read.
std::optional<QString> passwordLine(bool fromStdin, const QString &file)
{
    QFile in(file);
    if (!(fromStdin ? in.open(stdin, QIODevice::ReadOnly) : in.open(QIODevice::ReadOnly)))
        return std::nullopt;
    const QByteArray line = in.readLine();
    // An empty file gives an empty line without an error: it passes here, and read() reports it as
    // an empty secret instead of a failed read.
    if (line.isEmpty() && in.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text = QString::fromUtf8(line);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

std::optional<QString> read(const QCommandLineParser &parser, const QCommandLineOption &fromStdin,
                            const QCommandLineOption &fromFile, const QString &what, QString &error)
{
    const QString file = parser.value(fromFile);
    if (!parser.isSet(fromStdin) && file.isEmpty()) {
        error = QStringLiteral("Indique el archivo de la %1 después de --%2.").arg(what, fromFile.names().front());
        return std::nullopt;
    }
    const QString from = parser.isSet(fromStdin) ? QStringLiteral("la entrada estándar") : file;
    const std::optional<QString> line = passwordLine(parser.isSet(fromStdin), file);
    if (!line)
        error = QStringLiteral("No se pudo leer la %1 de %2.").arg(what, from);
    else if (line->isEmpty())
        error = QStringLiteral("La %1 leída de %2 está vacía.").arg(what, from);
    // The result hangs on `error`, so the caller passes it in empty: text left in it would turn a
    // secret that was read into nullopt.
    return error.isEmpty() ? line : std::nullopt;
}

} // namespace dvk::commandSecret
