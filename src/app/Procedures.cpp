/*
 * Fills the registry with factories, so that a window is built only when one of them is called.
 * Each factory moves the session it receives into the new window and takes from the context just
 * what that window needs, such as the printer. The names are exact keys: a lookup that differs in
 * a single letter or its case finds no entry.
 */
#include "Procedures.h"

#include "AppContext.h"
#include "BackUp1.h"
#include "Backup_Rec.h"
#include "Cuit_Ver.h"
#include "DailyReportWindows.h"
#include "Dorvika_Ver.h"
#include "Excel_Elige.h"
#include "Exportar_Elige.h"
#include "FrameRestoreHost.h"
#include "Historial_Elige.h"
#include "PeriodReports.h"
#include "Periodos_VEr.h"
#include "ProcedureRegistry.h"
#include "Rubros_Ver.h"
#include "Sellados_Ver.h"

namespace dvk {

void registerProcedures(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("Cuit_Ver"), [](std::shared_ptr<Session> s, AppContext &) { return new Cuit_Ver(std::move(s), 1); });
    // One entry per competence, under the name procedureOf builds from it. The lambda copies c
    // because it runs after the loop variable is gone.
    for (Competence c : {Competence::Cars, Competence::Motorcycles})
        registry.add(procedureOf(c, QStringLiteral("Dorvika"), QStringLiteral("_Ver")),
                     [c](std::shared_ptr<Session> s, AppContext &) { return new Dorvika_Ver(std::move(s), c); });
    for (Competence c : {Competence::Cars, Competence::Motorcycles})
        registry.add(procedureOf(c, QStringLiteral("Rubros"), QStringLiteral("_Ver")),
                     [c](std::shared_ptr<Session> s, AppContext &) { return new Rubros_Ver(std::move(s), c); });
    for (Competence c : {Competence::Cars, Competence::Motorcycles})
        registry.add(procedureOf(c, QStringLiteral("Sellados"), QStringLiteral("_Ver")),
                     [c](std::shared_ptr<Session> s, AppContext &) { return new Sellados_Ver(std::move(s), c); });
    registry.add(QStringLiteral("Periodos_VEr"), [](std::shared_ptr<Session> s, AppContext &c) { return new Periodos_VEr(std::move(s), c.printer()); });
    registry.add(QStringLiteral("Periodos_elige"),
                 [](std::shared_ptr<Session> s, AppContext &c) { return new Periodos_elige(std::move(s), c.printer()); });
    registry.add(QStringLiteral("Historial_Elige"),
                 [](std::shared_ptr<Session> s, AppContext &c) { return new Historial_Elige(std::move(s), c.printer()); });
    // No new here or in the next entry: each name is called as a function, and its result is
    // returned as the window.
    registry.add(QStringLiteral("TotalesDiarios_Elige"),
                 [](std::shared_ptr<Session> s, AppContext &c) { return TotalesDiarios_Elige(std::move(s), c.printer()); });
    registry.add(QStringLiteral("DetalleDiario_elige"),
                 [](std::shared_ptr<Session> s, AppContext &c) { return DetalleDiario_elige(std::move(s), c.printer()); });
    registry.add(QStringLiteral("Exportar_Elige"), [](std::shared_ptr<Session> s, AppContext &) { return new Exportar_Elige(std::move(s)); });
    registry.add(QStringLiteral("Excel_Elige"), [](std::shared_ptr<Session> s, AppContext &) { return new Excel_Elige(std::move(s)); });
}

void registerBackupProcedures(ProcedureRegistry &registry, WorkingFolderLock &folderLock)
{
    registry.add(QStringLiteral("BackUp1"), [](std::shared_ptr<Session> s, AppContext &) { return new BackUp1(std::move(s)); });
    // The lambda keeps a reference to the lock, so the lock must outlive the registry. In main the
    // lock is declared first and therefore destroyed last.
    registry.add(QStringLiteral("Backup_Rec"), [&folderLock](std::shared_ptr<Session> s, AppContext &context) {
        return new Backup_Rec(std::move(s), std::make_unique<FrameRestoreHost>(context, folderLock));
    });
}

} // namespace dvk
