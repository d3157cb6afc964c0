#include "RawFile.h"
#include "StoreFixture.h"

#include <QFile>
#include <QProcess>
#include <memory>
#include <unistd.h>

using namespace dvk;

namespace {

// Runs the fault child as an ordinary user when the tests run as root, who
// may write anything.
int runChild(const QString &workFolder, QStringList args, QString *errors)
{
    QString program = QStringLiteral(DVK_FAULT_CHILD);
    if (::geteuid() == 0) {
        const QString copy = QDir(workFolder).filePath("fault_child");
        QFile::remove(copy);
        if (!QFile::copy(program, copy))
            return -1;
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther);
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", copy} + args;
        program = "setpriv";
    }
    QProcess child;
    child.start(program, args);
    if (!child.waitForFinished(60000))
        return -2;
    *errors = QString::fromLocal8Bit(child.readAllStandardError());
    return child.exitCode();
}

} // namespace

class Opening : public StoreFixture {
protected:
    void TearDown() override { Table::setLockWait(10000); }
    // The receipt file, made and closed, then held by another connection
    // that has run `sql`; lock waits cut short.
    std::unique_ptr<RawFile> heldBy(std::initializer_list<const char *> sql)
    {
        {
            Session s(state);
            opened(s, TableId::Recibos);
        }
        auto other = std::make_unique<RawFile>(state.fileName(TableId::Recibos));
        for (const char *statement : sql)
            EXPECT_EQ(other->exec(statement), SQLITE_OK) << statement;
        Table::setLockWait(200);
        return other;
    }
};

// Opening reads the layout without the write lock: a station saving (or
// holding its lock for long) does not hold up, nor turn read-only, another's open.
TEST_F(Opening, AWriteLockHeldElsewhereDoesNotHoldUpAnOpen)
{
    const auto other = heldBy({"BEGIN IMMEDIATE", "INSERT INTO records (NRORECIBO) VALUES (7)"});
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Recibos);
    ASSERT_TRUE(outcome.opened()) << outcome.fatal->errorText.toStdString();
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_FALSE(outcome.readOnly);
    EXPECT_EQ(s.table(TableId::Recibos).count(), 0);
    // The number cannot be reserved while the lock is held, and says why.
    const Result reserved = s.table(TableId::Recibos).addAutoNumbered();
    ASSERT_TRUE(reserved.isFailed());
    EXPECT_EQ(reserved.error().id, StdMsg::AutoNumberFailed);
    EXPECT_TRUE(reserved.error().errorText.contains(QStringLiteral("en uso")));
    ASSERT_EQ(other->exec("COMMIT"), SQLITE_OK);
    EXPECT_TRUE(s.table(TableId::Recibos).addAutoNumbered().isDone());
    EXPECT_EQ(s.table(TableId::Recibos).buffer().integer("NRORECIBO"), 8);
}

// A lock that even reading must wait for, held past the recovery time:
// "Acceso Denegado", and the table opens for reading only.
TEST_F(Opening, ALockHeldPastTheRecoveryTimeOpensReadOnly)
{
    const auto other = heldBy({"PRAGMA locking_mode = EXCLUSIVE", "BEGIN EXCLUSIVE"});
    Session s(state);
    const OpenOutcome outcome = s.open(TableId::Recibos);
    ASSERT_TRUE(outcome.opened()) << outcome.fatal->errorText.toStdString();
    EXPECT_TRUE(outcome.readOnly);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].id, StdMsg::AccessDenied);
    EXPECT_TRUE(s.table(TableId::Recibos).add().isFailed());
    // The insert form's reservation says why, never "Error: ."
    const Result reserved = s.table(TableId::Recibos).addAutoNumbered();
    ASSERT_TRUE(reserved.isFailed());
    EXPECT_EQ(reserved.error().errorText, QStringLiteral("la tabla está abierta sólo para lectura"));
}

// A folder that cannot be written, though the file itself could be: told
// once, read, never written.
TEST_F(Opening, AFolderThatCannotBeWrittenOpensReadOnlyAndSaysSoOnce)
{
    {
        Session s(state);
        Table &t = opened(s, TableId::Recibos);
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", 1);
        ASSERT_TRUE(t.add().isDone());
    }
    const QString file = state.fileName(TableId::Recibos);
    const QString folder = path("AUTOS/SELLADOS");
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOther | QFile::ReadOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::ExeOther);
    for (const QString &d : {dir.path(), path("AUTOS")})
        QFile::setPermissions(d, QFile::permissions(d) | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther);
    QString errors;
    const int code = runChild(dir.path(), {"readonly", file, state.ownerKey()}, &errors);
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
    EXPECT_EQ(code, 0) << errors.toStdString();
}

// A table file is never made under an empty owner key, and a new one is
// the owner's only.
TEST_F(Opening, NewFilesArePrivateAndNeverMadeWithoutAKey)
{
    Table t(tableDef(TableId::BaseCuit));
    const QString file = state.fileName(TableId::BaseCuit);
    const OpenOutcome refused = t.open(file, QString());
    ASSERT_TRUE(refused.fatal.has_value());
    EXPECT_EQ(refused.fatal->id, StdMsg::CreateError);
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_TRUE(t.open(file, state.ownerKey()).opened());
    EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
