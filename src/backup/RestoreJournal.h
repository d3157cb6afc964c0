#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace dvk {

// A restore's plan, on the disk before its first rename: every rename in
// order, the current files set aside and the archive's put in. Whatever
// moment the process dies at, the next start reads it and finishes the
// restore or undoes it; every step can be run again after a crash midway.
class RestoreJournal {
public:
    struct Step {
        enum class Kind { SetAside, PutIn };
        Kind kind = Kind::SetAside;
        QString from;         // relative to the working folder
        QString to;
        qint64 size = -1;     // of a file put in, as the archive holds it
    };

    // How a file is moved; a test puts a failing one in.
    using Rename = std::function<bool(const QString &from, const QString &to)>;
    // Called before every step that changes the disk; a test ends the process there.
    using BeforeStep = std::function<void()>;

    QDateTime startedAt;
    QDateTime archiveCreatedAt;
    QString staging;          // the unpacked archive's folder, relative
    QString safetyArchive;    // where the data as it was is kept
    std::vector<Step> steps;
    QStringList notInArchive; // table files of today the archive has no copy of

    static QString fileName() { return QStringLiteral(".dorvika-recuperacion"); }
    static bool pending(const QString &workingFolder);

    // Written under a temporary name, synced, renamed in place and the folder synced;
    // false with errno in `error`.
    bool write(const QString &workingFolder, int &error) const;
    // nullopt with `error` empty when there is none.
    static std::optional<RestoreJournal> read(const QString &workingFolder, QString &error);
    static bool discard(const QString &workingFolder, int &error);

    // Whether every archive file is in its place, whole: the restore can only go forward.
    bool allPutIn(const QString &workingFolder) const;
    // Runs the steps not yet done, in order; false at the first that fails, with errno in `error` and the
    // table file it moves in `failedAt`.
    bool forward(const QString &workingFolder, const Rename &rename, const BeforeStep &beforeStep, int &error,
                 QString *failedAt = nullptr) const;
    // Undoes the steps done, last first.
    bool backward(const QString &workingFolder, const BeforeStep &beforeStep, int &error) const;

    QByteArray toJson() const;
    static std::optional<RestoreJournal> fromJson(const QByteArray &json);
};

// Down to the medium: a file's data, or a folder's entries.
bool syncPath(const QString &path);

} // namespace dvk
