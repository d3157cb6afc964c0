/*
 * Builds a small working installation that tests can back up, restore and open again. install()
 * runs the real installer, calls open() to point the program state at the new folder, and fills
 * the tables through one session. The backup source, the backups and the key check all draw on
 * that same state, so none of them is of use before open() has run. A folder made some other way,
 * such as a restored one, needs open() alone.
 */
#pragma once

#include "BackupRun.h"
#include "DataSet.h"
#include "Installer.h"
#include "OwnerKey.h"
#include "ProgramState.h"
#include "Session.h"
#include "Table.h"
#include "Tables.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

// An office's installation as the installer lays it out (registries 1234
// and 33000, year 2026), with work in it: receipts of both competences, a
// period, a category, a CUIT and the registry's own name.
class Office {
public:
    // Goes both to the installer and into the state, so a backup's manifest and the settings
    // record inside it name the same registry.
    static constexpr std::uint16_t carCode = 1234;

    explicit Office(QString folder) : m_folder(std::move(folder)) {}

    const QString &folder() const { return m_folder; }
    dvk::ProgramState &state() { return m_state; }

    // A failed ASSERT leaves only this function: the test is marked as failed, but its caller goes
    // on with a half-filled office.
    void install(int carReceipts = 25, int motorcycleReceipts = 9)
    {
        dvk::InstallOptions options;
        options.folder = m_folder;
        options.carCode = carCode;
        options.motorcycleCode = 33000;
        options.year = 2026;
        ASSERT_EQ(dvk::install(options), QString());
        // After the installer, because the key is read from the folder it made, and before the
        // session, which works from this state.
        open();
        dvk::Session s(m_state);
        // Padding to three digits gives AA000BB, AA001BB and so on, so plates stay distinct up to
        // 1000 receipts.
        for (int i = 0; i < carReceipts; ++i)
            addReceipt(s, dvk::TableId::Recibos, QStringLiteral("AA%1BB").arg(i, 3, 10, QLatin1Char('0')));
        for (int i = 0; i < motorcycleReceipts; ++i)
            addReceipt(s, dvk::TableId::RecibosM, QStringLiteral("%1ABC").arg(i, 3, 10, QLatin1Char('0')));
        dvk::Table &periods = opened(s, dvk::TableId::Periodos);
        periods.clearBuffer();
        periods.buffer().setReal(dvk::field::period::ANIO, 2026);
        periods.buffer().setInteger(dvk::field::period::SEMANA, 10);
        periods.buffer().setReal(dvk::field::period::FILAS, 34);
        ASSERT_TRUE(periods.add().isDone());
        dvk::Table &categories = opened(s, dvk::TableId::Rubros);
        categories.clearBuffer();
        categories.buffer().setInteger(dvk::field::category::ID, 4);
        categories.buffer().setText(dvk::field::category::TRAMITE, QStringLiteral("Transferencia"));
        ASSERT_TRUE(categories.add().isDone());
        dvk::Table &cuits = opened(s, dvk::TableId::BaseCuit);
        cuits.clearBuffer();
        cuits.buffer().setText(dvk::field::directory::CUIT, QStringLiteral("20123456786"));
        cuits.buffer().setText(dvk::field::directory::NOMBRE, QStringLiteral("Muñoz"));
        ASSERT_TRUE(cuits.add().isDone());
        dvk::Table &settings = opened(s, dvk::TableId::Dorvika);
        settings.clearBuffer();
        settings.buffer().setText(dvk::field::settings::DORVIKA, QStringLiteral("*"));
        // Unlike the rows added above, the settings record is there already, so it is found by its
        // key "*" and changed with put().
        ASSERT_TRUE(settings.fetch(QStringLiteral("x_Id")).isDone());
        settings.buffer().setText(dvk::field::settings::REGISTRO, QStringLiteral("REGISTRO SECCIONAL PARANÁ 1"));
        ASSERT_TRUE(settings.put().isDone());
    }

    // The program state of a running program on the folder.
    void open()
    {
        // Read from the folder and not remembered from install(), so a restored folder is opened
        // with whatever key it holds now.
        m_state.setOwnerKey(dvk::ownerKey::read(m_folder));
        m_state.setWorkingFolder(m_folder);
        m_state.setCodReg(carCode);
        m_state.setNombreRegistro(QStringLiteral("REGISTRO SECCIONAL PARANÁ 1"));
        m_state.setVersionText(QStringLiteral(" 2.021-test"));
        const auto file = [this](const char *name) { return QDir(m_folder).filePath(QString::fromLatin1(name)); };
        m_state.setFileName(dvk::TableId::Rubros, file("General/Rubros.DVK"));
        // Both category tables share one file, which is why opensWithItsKey() lists only Rubros.
        m_state.setFileName(dvk::TableId::RubrosM, file("General/Rubros.DVK"));
        // The year in these names is the one install() gives the installer; the two have to change
        // together.
        m_state.setFileName(dvk::TableId::Recibos, file("AUTOS/SELLADOS/REC2026.DVK"));
        m_state.setFileName(dvk::TableId::RecibosM, file("MOTOS/SELLADOS/REC2026.DVK"));
        m_state.setFileName(dvk::TableId::Periodos, file("General/Peri2026.DVK"));
        m_state.setFileName(dvk::TableId::BaseCuit, file("General/BaseCuit.DVK"));
        m_state.setFileName(dvk::TableId::Dorvika, file("General/DORVIKA.TPS"));
    }

    dvk::BackupSource source() const
    {
        return {m_folder, m_state.versionText(), m_state.codReg(), m_state.nombreRegistro(), m_state.ownerKey()};
    }

    // A backup into `destination` under the menu's name.
    QString backUp(const QString &destination) const
    {
        const dvk::BackupResult r = dvk::BackupRun::make(source(), destination, QStringLiteral("Respaldo.zip"), nullptr);
        EXPECT_TRUE(r.outcome.isDone()) << r.outcome.error.toStdString();
        return r.archive;
    }

    // The table gives the receipt its number, so only the plate and the total are set: 150000
    // cents, or 1500.00.
    void addReceipt(dvk::Session &s, dvk::TableId id, const QString &plate)
    {
        dvk::Table &t = opened(s, id);
        t.clearBuffer();
        t.buffer().setText(dvk::field::receipt::DOMINIO, plate);
        t.buffer().setDecimal(dvk::field::receipt::TOTAL, dvk::Decimal::fromCents(150000));
        ASSERT_TRUE(t.addAutoNumbered().isDone());
    }

    // Every table file opens as the program opens it, with the installation's key.
    ::testing::AssertionResult opensWithItsKey()
    {
        for (dvk::TableId id : {dvk::TableId::Dorvika, dvk::TableId::Rubros, dvk::TableId::BaseCuit, dvk::TableId::Periodos,
                                dvk::TableId::Recibos, dvk::TableId::RecibosM}) {
            dvk::Table t(dvk::tableDef(id));
            const dvk::OpenOutcome o = t.open(m_state.fileName(id), m_state.ownerKey());
            // A table that opens but has something to report counts as a failure too.
            if (!o.opened() || !o.messages.empty())
                return ::testing::AssertionFailure() << m_state.fileName(id).toStdString() << " does not open";
        }
        return ::testing::AssertionSuccess();
    }

private:
    // Opens a table on first use and hands back the same one afterwards, so the receipt loops open
    // theirs once. It returns a reference, which rules out ASSERT; hence the EXPECT.
    static dvk::Table &opened(dvk::Session &s, dvk::TableId id)
    {
        if (!s.table(id).isOpen()) {
            EXPECT_TRUE(s.open(id).opened());
        }
        return s.table(id);
    }

    QString m_folder;
    dvk::ProgramState m_state;
};
