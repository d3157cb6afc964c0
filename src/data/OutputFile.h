#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;

namespace dvk {

// A file written for someone else (the agency file, a PDF, a workbook, an
// archive). It is written under a temporary name beside the final one and
// takes the final name only on commit(), replacing an earlier file of that
// name in one step; destroyed or discarded before, it leaves nothing. The
// temporary name carries its owner, so what a killed run left can be
// removed (Leftovers); the file has the installation's modes from the
// start (FileModes). A failure carries the reason in Spanish in the
// message's error text.
class OutputFile {
public:
    explicit OutputFile(const QString &fileName);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Creates the temporary file and keeps it open for write() and device().
    Result open();
    // Creates the temporary file and closes it at once, for a library that
    // writes a file by name: it writes to temporaryName().
    Result reserve();

    Result write(const QByteArray &bytes);
    // For a writer that takes a device; its failures are reported by commit().
    QIODevice *device();

    // Flushes to the disk and renames over the final name. Revertible keeps
    // a second name of the replaced file until the OutputFile ends, for revert().
    enum class Commit { Final, Revertible };
    Result commit(Commit kind = Commit::Final);
    // After a revertible commit, when what the file stands for could not be
    // stored: puts the earlier file of the final name back, or removes the new one.
    Result revert();
    void discard();

    const QString &fileName() const { return m_fileName; }
    const QString &temporaryName() const { return m_temporaryName; }
    // After a commit: whether an earlier file of the final name was replaced.
    bool replacedEarlier() const { return m_replacedEarlier; }

    // The Spanish reason for an operating-system error number.
    static QString reason(int errorNumber);

private:
    class Device;
    Result create(bool keepOpen);
    Result failure(StdMsg id, int errorNumber) const;
    Result flushPending();
    static constexpr qsizetype pendingLimit = 64 * 1024;

    QString m_fileName;
    QString m_temporaryName;
    std::unique_ptr<Device> m_device;
    QByteArray m_pending;
    QString m_earlierKept;   // a second name of the replaced file, until revert() or the end
    bool m_committed = false;
    bool m_replacedEarlier = false;
};

} // namespace dvk
