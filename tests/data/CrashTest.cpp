#include "StoreFixture.h"

#include <QProcess>
#include <csignal>

using namespace dvk;

using KillMidSave = StoreFixture;

// A process killed while it saves receipts loses none that it had reported
// saved, and leaves the file whole.
TEST_F(KillMidSave, CommittedReceiptsSurviveAndFileStaysConsistent)
{
    const QString file = state.fileName(TableId::Recibos);
    QProcess child;
    child.start(QStringLiteral(DVK_STORE_CHILD), {"save", file, state.ownerKey()});
    ASSERT_TRUE(child.waitForStarted());
    QStringList saved;
    while (saved.size() < 200 && child.waitForReadyRead(30000))
        saved << QString::fromLatin1(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    ASSERT_GE(saved.size(), 200);

    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    EXPECT_EQ(t.integrityCheck(), "ok");
    EXPECT_GE(t.count(), saved.size());
    for (const QString &number : saved) {
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", number.section(' ', 0, 0).toInt());   // "NUMBER WAIT_MS"
        ASSERT_TRUE(t.fetch("x_Recibo").isDone()) << number.toStdString();
        EXPECT_EQ(t.buffer().text("CONDICION"), "COMPLETO") << number.toStdString();
    }
    // Whatever the child had begun is either whole or absent.
    t.setToStart("x_Recibo");
    while (t.next().isDone())
        EXPECT_EQ(t.buffer().text("CONDICION"), "COMPLETO");
}
