/*
 * Stages a file's bytes through a memory block, a descriptor, fsync and a rename, in that order.
 * create() serves both open() and reserve(); write() gathers bytes in m_pending and flushPending()
 * hands them to the Device. device() and commit() flush first, so gathered bytes land ahead of
 * what a caller then sends through the device. The Device remembers its first error, and commit()
 * checks it before the rename. write() and commit() need an open() or reserve() before them, and
 * revert() acts only after a commit.
 */
#include "OutputFile.h"

#include "FileModes.h"
#include "ProcessOwner.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvk {

// Writes straight to the descriptor so that the operating system's error
// number of a failed write is kept for the clerk's message.
class OutputFile::Device : public QIODevice {
public:
    // Takes over the descriptor: the destructor closes it if nothing did before.
    explicit Device(int fd) : m_fd(fd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~Device() override { closeDescriptor(); }

    int descriptor() const { return m_fd; }
    int failedWith() const { return m_errorNumber; }
    void failWith(int errorNumber)
    {
        // The first error wins, since later ones are often only its consequences.
        if (m_errorNumber == 0)
            m_errorNumber = errorNumber;
    }

    int closeDescriptor()
    {
        // An already closed descriptor counts as success, so the destructor can follow reserve()
        // or commit().
        if (m_fd < 0)
            return 0;
        const int r = ::close(m_fd);
        // Cleared whatever close() answered: the system may already have given the number to
        // another file, which a second close would hit.
        m_fd = -1;
        QIODevice::close();
        return r == 0 ? 0 : errno;
    }

    // Random access lets a writer go back and patch bytes it wrote earlier.
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat st;
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
    }
    bool seek(qint64 pos) override
    {
        // Two positions have to move together: the descriptor's, where the next write lands, and
        // the one QIODevice keeps for pos().
        if (m_fd < 0 || ::lseek(m_fd, off_t(pos), SEEK_SET) < 0)
            return false;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        // After one failure nothing more is written, so no later bytes land behind a gap.
        if (m_fd < 0 || m_errorNumber != 0)
            return -1;
        qint64 written = 0;
        // The system may take fewer bytes than offered: if 40960 of 65536 go out, the next turn
        // offers the remaining 24576. A call interrupted by a signal is simply repeated.
        while (written < length) {
            const ssize_t n = ::write(m_fd, data + written, size_t(length - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failWith(errno);
                return -1;
            }
            written += n;
        }
        return written;
    }

private:
    int m_fd;
    int m_errorNumber = 0;
};

OutputFile::OutputFile(const QString &fileName) : m_fileName(fileName) {}

OutputFile::~OutputFile()
{
    discard();
}

QString OutputFile::reason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC: return QStringLiteral("No hay espacio suficiente en el disco");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("Se agotó la cuota de disco del usuario");
#endif
    case EFBIG: return QStringLiteral("El archivo supera el tamaño permitido");
    case EACCES:
    case EPERM: return QStringLiteral("No tiene permiso para escribir en la carpeta");
    case EROFS: return QStringLiteral("El disco es de sólo lectura");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("La carpeta no existe");
    // A rename onto an existing folder ends in this group.
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST: return QStringLiteral("Ya existe una carpeta con el nombre del archivo");
    case ENAMETOOLONG: return QStringLiteral("El nombre del archivo es demasiado largo");
    case EIO: return QStringLiteral("Error de lectura o escritura en el disco");
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
    case ESTALE: return QStringLiteral("El disco fue retirado o no responde");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("El archivo está en uso");
    case EMFILE:
    case ENFILE: return QStringLiteral("Hay demasiados archivos abiertos");
    case EXDEV: return QStringLiteral("El archivo temporal quedó en otro disco");
    // Numbers without a phrase of their own show the system's text. EBADF, used here for a write()
    // or commit() without an open file, comes out this way.
    default: return QStringLiteral("Error del sistema %1 (%2)").arg(errorNumber).arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

Result OutputFile::failure(StdMsg id, int errorNumber) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_fileName;
    m.errorText = reason(errorNumber);
    return Result::failed(m);
}

Result OutputFile::open()
{
    return create(true);
}

Result OutputFile::reserve()
{
    return create(false);
}

Result OutputFile::create(bool keepOpen)
{
    // Drops what an earlier open() or reserve() left, so one object can be used again.
    discard();
    m_committed = false;
    m_replacedEarlier = false;
    const QFileInfo target(m_fileName);
    // Exclusive creation under a fresh name: two stations exporting at once
    // never write into each other's temporary file. The name says which
    // process owns it, so a killed run's file can be told from a running one's;
    // the mode is the installation's from the first byte.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 16);
        const QString name = QStringLiteral("%1.%2-%3.tmp").arg(target.absoluteFilePath(), processOwner::mark(), suffix);
        const int fd = fileModes::createFile(QFile::encodeName(name), O_WRONLY, fileModes::installation().file);
        if (fd < 0) {
            // Only a name already taken is worth another try with a new suffix; any other error
            // would repeat itself.
            if (errno == EEXIST)
                continue;
            return failure(StdMsg::OpenError, errno);
        }
        // Stored as soon as the file exists, so discard() removes it even if the close below
        // fails.
        m_temporaryName = name;
        m_device = std::make_unique<Device>(fd);
        if (!keepOpen) {
            // The Device stays with descriptor -1. By that write() refuses a reserved file and
            // commit() knows it must open it by name.
            if (const int e = m_device->closeDescriptor(); e != 0)
                return failure(StdMsg::OpenError, e);
        }
        return Result::done();
    }
    return failure(StdMsg::OpenError, EEXIST);
}

Result OutputFile::write(const QByteArray &bytes)
{
    if (!m_device || m_device->descriptor() < 0)
        return failure(StdMsg::AddError, EBADF);
    // Lines come one by one: gathered, they cost one system call per block.
    m_pending += bytes;
    // With 65500 bytes held, a line of 100 makes 65600, past the limit of 65536, and all of it
    // goes out in one call. Until then a full disk goes unnoticed, so a later write() or commit()
    // may report it.
    if (m_pending.size() >= pendingLimit)
        return flushPending();
    return Result::done();
}

Result OutputFile::flushPending()
{
    if (m_pending.isEmpty())
        return Result::done();
    const bool written = m_device->write(m_pending) == m_pending.size();
    // Emptied after a failure too: part of the block may be in the file already, and a second
    // flush would repeat it.
    m_pending.clear();
    // EIO stands in when the write fell short without leaving a system error number.
    if (!written)
        return failure(StdMsg::AddError, m_device->failedWith() ? m_device->failedWith() : EIO);
    return Result::done();
}

QIODevice *OutputFile::device()
{
    // The result can be dropped because the Device keeps the error and commit() finds it. Without
    // an open() or reserve() the caller gets null.
    if (m_device)
        flushPending();
    return m_device.get();
}

Result OutputFile::commit(Commit kind)
{
    if (!m_device)
        return failure(StdMsg::AddError, EBADF);
    if (m_device->descriptor() >= 0)
        if (const Result flushed = flushPending(); flushed.isFailed())
            return flushed;
    // Catches errors met by a writer using device(), which write() never saw.
    if (m_device->failedWith() != 0)
        return failure(StdMsg::AddError, m_device->failedWith());
    if (m_device->descriptor() < 0) {
        // Written by name: open it again to bring it to the disk.
        const int fd = ::open(QFile::encodeName(m_temporaryName).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure(StdMsg::AddError, errno);
        // The error number is taken before close(), which may overwrite it.
        const int synced = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        if (synced != 0)
            return failure(StdMsg::AddError, synced);
    } else {
        if (::fsync(m_device->descriptor()) != 0) {
            m_device->failWith(errno);
            return failure(StdMsg::AddError, errno);
        }
        // A full disk may show only when the last blocks are written out.
        if (const int e = m_device->closeDescriptor(); e != 0)
            return failure(StdMsg::AddError, e);
    }
    const QByteArray from = QFile::encodeName(m_temporaryName);
    const QByteArray to = QFile::encodeName(QFileInfo(m_fileName).absoluteFilePath());
    struct stat earlier;
    // lstat() looks at the name itself, not at what a symbolic link points to, because rename()
    // replaces the link too.
    const bool existed = ::lstat(to.constData(), &earlier) == 0;
    // The replaced file keeps a second name, so revert() can put it back.
    if (existed && kind == Commit::Revertible) {
        const QString kept = m_temporaryName + QStringLiteral(".anterior");
        if (::link(to.constData(), QFile::encodeName(kept).constData()) == 0)
            m_earlierKept = kept;
    }
    // On failure m_temporaryName stays set, so discard() still removes the temporary file.
    if (::rename(from.constData(), to.constData()) != 0) {
        // Saved before QFile::remove() can change errno.
        const int e = errno;
        if (!m_earlierKept.isEmpty())
            QFile::remove(m_earlierKept);
        m_earlierKept.clear();
        return failure(StdMsg::AddError, e);
    }
    m_committed = true;
    m_replacedEarlier = existed;
    m_device.reset();
    // The temporary name no longer exists after the rename; emptied, it leaves discard() nothing
    // to remove.
    m_temporaryName.clear();
    // The new name is durable only once its folder is written out.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Result::done();
}

Result OutputFile::revert()
{
    if (!m_committed)
        return Result::done();
    // Cleared first, so a second revert() does nothing, even when this one fails.
    m_committed = false;
    const QByteArray to = QFile::encodeName(QFileInfo(m_fileName).absoluteFilePath());
    if (!m_earlierKept.isEmpty()) {
        // One rename both removes the new file and restores the earlier one, so the final name is
        // never vacant between.
        const int moved = ::rename(QFile::encodeName(m_earlierKept).constData(), to.constData()) == 0 ? 0 : errno;
        m_earlierKept.clear();
        if (moved != 0)
            return failure(StdMsg::AddError, moved);
        return Result::done();
    }
    // A file that is already gone counts as reverted.
    if (::unlink(to.constData()) != 0 && errno != ENOENT)
        return failure(StdMsg::AddError, errno);
    return Result::done();
}

void OutputFile::discard()
{
    // After a revertible commit this gives up the earlier file for good.
    if (!m_earlierKept.isEmpty())
        QFile::remove(m_earlierKept);
    m_earlierKept.clear();
    m_pending.clear();
    // Closes the descriptor before the name is removed; gathered bytes were dropped above without
    // being written.
    m_device.reset();
    if (!m_temporaryName.isEmpty() && !m_committed)
        QFile::remove(m_temporaryName);
    m_temporaryName.clear();
}

} // namespace dvk
