#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>

namespace dvk {

// A password given to a command never on its command line, where any user
// of the machine reads it: the first line of standard input or of a file.
namespace commandSecret {

// The secret of the pair of options set (`fromStdin`, or `fromFile` with
// its file), `what` naming it in the messages ("clave"); nullopt and
// `error` when it cannot be read or is empty.
std::optional<QString> read(const QCommandLineParser &parser, const QCommandLineOption &fromStdin,
                            const QCommandLineOption &fromFile, const QString &what, QString &error);

} // namespace commandSecret
} // namespace dvk
