/*
 * Lays out a working folder on disk and points the program's state at it, so that an export can
 * run over generated receipts. The folder comes first, because the state takes its file names from
 * the paths filled in there. Receipt files are costly and stay between runs, while the settings
 * and period files are deleted each time, so nothing an earlier export left in them carries over.
 */
#include "ExportFolder.h"

#include "AgencyExport.h"
#include "ReceiptFile.h"
#include "Table.h"
#include "Timing.h"

#include <QFile>
#include <QFileInfo>

using namespace dvk;

namespace bench {

ExportFolder prepareExportFolder(const QString &base, std::int64_t count, bool motorcycleCopy)
{
    ExportFolder f;
    // The two variants get separate folders, such as wf-1000 and wf-1000-cars, so one does not
    // delete the other's motorcycle file.
    f.root = QDir(base).filePath(motorcycleCopy ? QStringLiteral("wf-%1").arg(count) : QStringLiteral("wf-%1-cars").arg(count));
    for (const char *sub : {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS", "ATER", "Planillas"})
        require(QDir().mkpath(f.file(QString::fromLatin1(sub))), "cannot create the working folder");
    f.cars = receiptFileName(f.file(QStringLiteral("AUTOS/SELLADOS")), count);
    f.motorcycles = receiptFileName(f.file(QStringLiteral("MOTOS/SELLADOS")), count);
    // Asked before the next call, which leaves a usable file either way. A regenerated cars file
    // then forces a new copy even if the sizes match.
    const bool fresh = !cachedFileUsable(f.cars, count);
    ensureReceiptFile(f.cars, count, qPrintable(QStringLiteral("generation of %1 receipts").arg(count)));
    if (!motorcycleCopy) {
        // Created empty when the export opens it.
        removeFile(f.motorcycles);
    } else if (fresh || QFileInfo(f.motorcycles).size() != QFileInfo(f.cars).size()) {
        // QFile::copy does not overwrite, so the old copy has to go first.
        removeFile(f.motorcycles);
        require(QFile::copy(f.cars, f.motorcycles), "cannot copy the receipt file");
    }

    const QString settings = f.file(QStringLiteral("General/DORVIKA.TPS"));
    removeFile(settings);
    Table t(tableDef(TableId::Dorvika));
    require(t.open(settings, ownerKey).opened(), "cannot create the settings file");
    for (const char *mark : {"*", "&"}) {
        t.clearBuffer();
        t.buffer().setText("DORVIKA", QString::fromLatin1(mark));
        t.buffer().setReal("CODIGO", *mark == '*' ? 5012 : 32512);
        t.buffer().setText("CUIT", "30712345671");
        t.buffer().setReal("REGIMEN", 1);
        t.buffer().setInteger("ID_RUBRO_COPIAS", 7);
        t.buffer().setReal("ANO", 2025);
        require(t.add().isDone(), "cannot write the settings");
    }
    removeFile(f.file(QStringLiteral("General/Peri2025.DVK")));
    return f;
}

void pointState(ProgramState &state, const ExportFolder &f, Date from, Date to)
{
    state.setOwnerKey(ownerKey);
    state.setWorkingFolder(f.root);
    state.setCodReg(5012);
    state.setFileName(TableId::Dorvika, f.file(QStringLiteral("General/DORVIKA.TPS")));
    state.setFileName(TableId::Periodos, f.file(QStringLiteral("General/Peri2025.DVK")));
    state.setFileName(TableId::Recibos, f.cars);
    state.setFileName(TableId::RecibosM, f.motorcycles);
    state.setAnioExp(2025);
    state.setPeriodo(24);
    state.setFechaDesde(from);
    state.setFechaHasta(to);
    state.setFechaDeposito(to.addDays(3));
    state.setDecimales(DecimalSeparator::Comma);
    // These numbers must agree with the registry, year and week set above.
    state.setFileName(TableId::Exportar, AgencyExport::fileName(f.root, 5012, 2025, 24));
}

} // namespace bench
