/*
 * Puts a restore's list of renames on the disk as JSON, reads it back with the paths of its steps
 * checked, and runs the renames forwards or backwards. No step is ever marked as done in the file:
 * both directions look at which paths exist, so either can be called again after stopping at any
 * step. The journal has to be written before the first rename and discarded only after the last,
 * because it says which file belongs where. A failing system call hands its errno back through
 * `error`, so the code is copied before any cleanup.
 */
#include "RestoreJournal.h"

#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvk {

namespace {

// Written in each journal and compared on reading: with another text here, fromJson refuses the
// journals already on a disk.
const QString program = QStringLiteral("Dorvika Sellado");

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// The entry itself, a link not followed: only what a step made or left counts.
bool present(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

qint64 sizeOf(const QString &path)
{
    struct stat st;
    // A missing path, a link or a folder gives -1, which no regular file's size can equal.
    return ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

// A path the journal may name: inside the working folder, never above it.
bool isInside(const QString &relative)
{
    // `General/../a` is refused because cleanPath turns it into `a`. `../a` comes out of the
    // cleaning unchanged, so leading dots need their own test.
    return !relative.isEmpty() && !QDir::isAbsolutePath(relative) && QDir::cleanPath(relative) == relative
           && !relative.startsWith(QLatin1String("..")) && !relative.contains(QLatin1String("/../"));
}

// One rename made durable: both folders synced, so the next start sees the steps in their order.
bool moveDurably(const QString &from, const QString &to, const RestoreJournal::Rename &rename, int &error)
{
    if (!QDir().mkpath(QFileInfo(to).path())) {
        error = errno ? errno : EIO;
        return false;
    }
    // A `rename` passed in may return false without setting errno; clearing it first keeps an old
    // code from being reported, and EIO stands in.
    errno = 0;
    if (!(rename ? rename(from, to) : std::rename(native(from).constData(), native(to).constData()) == 0)) {
        error = errno ? errno : EIO;
        return false;
    }
    // The folder that gained the entry is synced before the one that lost it. A failure here
    // returns false with the file already moved.
    if (!syncPath(QFileInfo(to).path()) || !syncPath(QFileInfo(from).path())) {
        error = errno ? errno : EIO;
        return false;
    }
    return true;
}

const char *kindName(RestoreJournal::Step::Kind kind)
{
    return kind == RestoreJournal::Step::Kind::PutIn ? "putIn" : "setAside";
}

} // namespace

bool syncPath(const QString &path)
{
    // Read-only, because a folder cannot be opened for writing and fsync accepts such a
    // descriptor.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    // close may change errno, and callers read it after a false return, so the code left by fsync
    // is put back.
    errno = error;
    return ok;
}

bool RestoreJournal::pending(const QString &workingFolder)
{
    return present(QDir(workingFolder).filePath(fileName()));
}

QByteArray RestoreJournal::toJson() const
{
    // The array keeps the order of the renames, which forward and backward depend on. Sizes travel
    // as doubles, exact up to 2^53 bytes.
    QJsonArray list;
    for (const Step &s : steps)
        list.append(QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(kindName(s.kind))},
                                {QStringLiteral("from"), s.from},
                                {QStringLiteral("to"), s.to},
                                {QStringLiteral("size"), double(s.size)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("program"), program},
                                     {QStringLiteral("startedAt"), startedAt.toString(Qt::ISODate)},
                                     {QStringLiteral("archiveCreatedAt"), archiveCreatedAt.toString(Qt::ISODate)},
                                     {QStringLiteral("staging"), staging},
                                     {QStringLiteral("safetyArchive"), safetyArchive},
                                     {QStringLiteral("steps"), list},
                                     {QStringLiteral("notInArchive"), QJsonArray::fromStringList(notInArchive)}})
        .toJson(QJsonDocument::Indented);
}

std::optional<RestoreJournal> RestoreJournal::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("program")).toString() != program)
        return std::nullopt;
    RestoreJournal j;
    j.startedAt = QDateTime::fromString(root.value(QStringLiteral("startedAt")).toString(), Qt::ISODate);
    j.archiveCreatedAt = QDateTime::fromString(root.value(QStringLiteral("archiveCreatedAt")).toString(), Qt::ISODate);
    j.staging = root.value(QStringLiteral("staging")).toString();
    j.safetyArchive = root.value(QStringLiteral("safetyArchive")).toString();
    // A plan is taken whole or not at all: one path outside the folder, here or in a step, or one
    // unknown kind refuses the journal, since skipping a step would leave the tables half moved.
    if (!isInside(j.staging))
        return std::nullopt;
    for (const QJsonValue &v : root.value(QStringLiteral("steps")).toArray()) {
        const QJsonObject o = v.toObject();
        Step s;
        const QString kind = o.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String(kindName(Step::Kind::PutIn)))
            s.kind = Step::Kind::PutIn;
        else if (kind != QLatin1String(kindName(Step::Kind::SetAside)))
            return std::nullopt;
        s.from = o.value(QStringLiteral("from")).toString();
        s.to = o.value(QStringLiteral("to")).toString();
        s.size = qint64(o.value(QStringLiteral("size")).toDouble(-1));
        if (!isInside(s.from) || !isInside(s.to))
            return std::nullopt;
        j.steps.push_back(std::move(s));
    }
    for (const QJsonValue &v : root.value(QStringLiteral("notInArchive")).toArray())
        j.notInArchive.append(v.toString());
    return j;
}

bool RestoreJournal::write(const QString &workingFolder, int &error) const
{
    // The final name appears only by the rename, after the data is synced, so a crash during the
    // write leaves the previous state or the whole new journal, not a piece of one.
    const QString final = QDir(workingFolder).filePath(fileName());
    const QString temporary = final + QStringLiteral(".nuevo");
    // Read by whoever starts the program next: the group's too where the folder is given to it.
    const mode_t mode = fileModes::of(workingFolder).file;
    const QByteArray json = toJson();
    // The umask cuts the mode given to open, and a file already there keeps its own, so fchmod
    // sets it again below.
    const int fd = ::open(native(temporary).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, mode);
    auto failed = [&](int code) {
        // The code comes in by value, so close and unlink cannot overwrite it. Also reached when
        // open failed, hence the test of `fd`.
        error = code;
        if (fd >= 0)
            ::close(fd);
        ::unlink(native(temporary).constData());
        return false;
    };
    if (fd < 0)
        return failed(errno);
    ::fchmod(fd, mode);
    qsizetype written = 0;
    // One write may take fewer bytes than asked or be interrupted by a signal; the loop goes on
    // from the bytes already taken.
    while (written < json.size()) {
        const ssize_t n = ::write(fd, json.constData() + written, size_t(json.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        written += n;
    }
    if (::fsync(fd) != 0)
        return failed(errno);
    ::close(fd);
    if (std::rename(native(temporary).constData(), native(final).constData()) != 0) {
        const int code = errno;
        ::unlink(native(temporary).constData());
        error = code;
        return false;
    }
    // Until the folder is synced a power cut could undo the rename, and tables would then be moved
    // with no plan on the disk.
    if (!syncPath(workingFolder)) {
        error = errno;
        return false;
    }
    return true;
}

// An empty `error` with nullopt means no restore is pending; a text means a journal is there but
// cannot be read or followed, which the caller must not take for none.
std::optional<RestoreJournal> RestoreJournal::read(const QString &workingFolder, QString &error)
{
    error.clear();
    // A journal never renamed in place: the restore died before its first rename.
    QFile::remove(QDir(workingFolder).filePath(fileName() + QStringLiteral(".nuevo")));
    QFile file(QDir(workingFolder).filePath(fileName()));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("no se puede leer %1").arg(QDir::toNativeSeparators(file.fileName()));
        return std::nullopt;
    }
    std::optional<RestoreJournal> j = fromJson(file.readAll());
    if (!j)
        error = QStringLiteral("%1 no es un diario de recuperación de este programa")
                    .arg(QDir::toNativeSeparators(file.fileName()));
    return j;
}

bool RestoreJournal::discard(const QString &workingFolder, int &error)
{
    const QString file = QDir(workingFolder).filePath(fileName());
    // A journal already gone counts as discarded, so a call repeated after a failed sync gets
    // through to the sync again.
    if (::unlink(native(file).constData()) != 0 && errno != ENOENT) {
        error = errno;
        return false;
    }
    if (!syncPath(workingFolder)) {
        error = errno;
        return false;
    }
    return true;
}

bool RestoreJournal::allPutIn(const QString &workingFolder) const
{
    const QDir working(workingFolder);
    // Only files put in are asked about: one planned at 4096 bytes with 1024 on the disk answers
    // false. A plan without such steps answers true.
    for (const Step &s : steps)
        if (s.kind == Step::Kind::PutIn
            && (present(working.filePath(s.from)) || sizeOf(working.filePath(s.to)) != s.size))
            return false;
    return true;
}

// Each step tells by itself whether it was done: a file set aside is in the
// staging folder, where nothing else puts it; a file put in is no longer there.
bool RestoreJournal::forward(const QString &workingFolder, const Rename &rename, const BeforeStep &beforeStep,
                             int &error, QString *failedAt) const
{
    const QDir working(workingFolder);
    for (const Step &s : steps) {
        const QString from = working.filePath(s.from);
        const QString to = working.filePath(s.to);
        // For a file set aside `to` is asked first: once the archive's file has been put in,
        // `from` can exist again, and going by it alone would move the restored file over the one
        // kept. With neither present there was nothing to set aside.
        const bool done = s.kind == Step::Kind::SetAside ? present(to) || !present(from) : !present(from);
        if (done)
            continue;
        if (beforeStep)
            beforeStep();
        if (!moveDurably(from, to, rename, error)) {
            if (failedAt)
                *failedAt = s.kind == Step::Kind::PutIn ? s.to : s.from;
            return false;
        }
    }
    return true;
}

bool RestoreJournal::backward(const QString &workingFolder, const BeforeStep &beforeStep, int &error) const
{
    const QDir working(workingFolder);
    // Last first, so an archive file leaves a table's place before the file set aside returns to
    // it.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const QString from = working.filePath(it->from);
        const QString to = working.filePath(it->to);
        // A file put in needs both tests: when it is at neither end there is nothing to move back,
        // and the rename would fail.
        const bool done = it->kind == Step::Kind::SetAside ? present(to) : !present(from) && present(to);
        if (!done)
            continue;
        if (beforeStep)
            beforeStep();
        // The empty Rename makes moveDurably use std::rename, so undoing never goes through a
        // caller's own mover.
        if (!moveDurably(to, from, {}, error))
            return false;
    }
    return true;
}

} // namespace dvk
