#pragma once

#include "BackupRun.h"
#include "DataSet.h"
#include "OfficeFixture.h"
#include "Progress.h"
#include "StoreFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <map>
#include <sqlite3.h>

// Cancels once the work has gone past a share (in thousandths) of the whole.
class CancelAt : public dvk::Progress {
public:
    explicit CancelAt(std::int64_t at) : m_at(at) {}
    void setTotal(std::int64_t total) override { m_total = total; }
    bool advance(std::int64_t done) override { return m_total == 0 || done * 1000 / m_total < m_at; }

private:
    std::int64_t m_at;
    std::int64_t m_total = 0;
};

// A working folder with a few records in every table, and the means to
// compare what its tables hold.
class BackupFixture : public StoreFixture {
protected:
    static constexpr std::uint16_t registryCode = 7;

    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(outside.isValid());
        dvk::Session s(state);
        for (int i = 0; i < 30; ++i)
            addReceipt(s, dvk::TableId::Recibos, i);
        for (int i = 0; i < 12; ++i)
            addReceipt(s, dvk::TableId::RecibosM, i);
        dvk::Table &rubros = opened(s, dvk::TableId::Rubros);
        for (int id = 1; id <= 5; ++id) {
            rubros.clearBuffer();
            rubros.buffer().setInteger("ID", id);
            rubros.buffer().setText("TRAMITE", QStringLiteral("Trámite %1").arg(id));
            ASSERT_TRUE(rubros.add().isDone());
        }
        dvk::Table &cuits = opened(s, dvk::TableId::BaseCuit);
        cuits.clearBuffer();
        cuits.buffer().setText("CUIT", QStringLiteral("20123456786"));
        cuits.buffer().setText("NOMBRE", QStringLiteral("Muñoz"));
        ASSERT_TRUE(cuits.add().isDone());
        opened(s, dvk::TableId::Periodos);
        opened(s, dvk::TableId::Dorvika);
    }

    dvk::BackupSource source() const
    {
        return {dir.path(), QStringLiteral(" 2.021-test"), registryCode, QStringLiteral("Registro de prueba"), state.ownerKey()};
    }

    void addReceipt(dvk::Session &s, dvk::TableId id, int i)
    {
        dvk::Table &t = s.table(id).isOpen() ? s.table(id) : opened(s, id);
        t.clearBuffer();
        t.buffer().setText("DOMINIO", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
        t.buffer().setDecimal("TOTAL", dvk::Decimal::fromCents(150000 + i));
        ASSERT_TRUE(t.addAutoNumbered().isDone());
    }

    // Every row of every table file, in stored order, per file.
    std::map<QString, QStringList> contents() const { return dataSet::of(dir.path()); }

    // The bytes of every file of the working folder, -wal and -shm included.
    std::map<QString, QByteArray> digests() const
    {
        std::map<QString, QByteArray> all;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.endsWith(QLatin1String(".dorvika-en-uso")))
                continue;
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            all[QDir(dir.path()).relativeFilePath(file)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        }
        return all;
    }

    // The unshare flags under which this process may mount a file system only its child sees:
    // a user namespace where allowed; as root, a mount namespace alone does. Empty when none.
    static QString mountNamespace()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        for (const QString &flags : {QStringLiteral("-rm"), QStringLiteral("-m")})
            if (!unshare.isEmpty() && QProcess::execute(unshare, {flags, "sh", "-c", "mount -t tmpfs tmpfs /mnt"}) == 0)
                return flags;
        return {};
    }

    // Runs the backup child in a mount namespace with `mount` (tmpfs options) on `folder`; its output, then
    // the folder's listing.
    static QString childOnMount(const QString &namespaces, const QString &mount, const QString &folder,
                                const QStringList &args, int &exitCode)
    {
        const QString script = QStringLiteral("mount -t tmpfs -o %1 tmpfs \"%2\" && \"$0\" \"$@\"; rc=$?; ls -A \"%2\"; exit $rc")
                                   .arg(mount, folder);
        QProcess child;
        child.start(QStandardPaths::findExecutable(QStringLiteral("unshare")),
                    QStringList{namespaces, "sh", "-c", script, QStringLiteral(DVK_BACKUP_CHILD)} + args);
        child.waitForFinished(60000);
        exitCode = child.exitCode();
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

    dvk::BackupResult backupTo(const QString &folder)
    {
        return dvk::BackupRun::make(source(), folder, QStringLiteral("Respaldo.zip"), nullptr);
    }

    QTemporaryDir outside;   // the removable disk
};
