#include "ProcessOwner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <optional>
#include <unistd.h>

namespace dvk::processOwner {

namespace {

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// since boot. A pid used again by a later process has another one.
std::optional<qint64> startOf(qint64 pid, bool &exists)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    exists = stat.exists();
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks: count after its end.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    bool ok = false;
    const qint64 start = fields.size() > 19 ? fields[19].toLongLong(&ok) : 0;   // field 22, counted from field 3
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

QString machine()
{
    static const QString id = [] {
        QByteArray unique = QSysInfo::machineUniqueId();
        if (unique.isEmpty())
            unique = QSysInfo::machineHostName().toUtf8();
        return QString::fromLatin1(QCryptographicHash::hash(unique, QCryptographicHash::Sha256).toHex().left(8));
    }();
    return id;
}

} // namespace

QString markOf(qint64 pid)
{
    bool exists = false;
    const std::optional<qint64> start = startOf(pid, exists);
    if (!exists)
        return {};
    return QStringLiteral("%1-%2-%3").arg(pid).arg(start.value_or(0)).arg(machine());
}

QString mark()
{
    static const QString own = markOf(::getpid());
    return own;
}

State of(qint64 pid, qint64 start, const QString &machineMark)
{
    if (machineMark != machine() || pid <= 0)
        return State::Unknown;
    bool exists = false;
    const std::optional<qint64> running = startOf(pid, exists);
    if (!exists)
        return State::Gone;
    if (!running)
        return State::Unknown;   // there, but not for this user to read
    return *running == start ? State::Running : State::Gone;
}

State ofMark(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^%1$").arg(QLatin1String(pattern)));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return State::Unknown;
    return of(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3));
}

} // namespace dvk::processOwner
