#include "Procedures.h"

#include "ProcedureRegistry.h"
#include "Rubros_Ver.h"
#include "Sellados_Ver.h"

namespace dvk {

void registerProcedures(ProcedureRegistry &registry)
{
    for (Competence c : {Competence::Cars, Competence::Motorcycles})
        registry.add(procedureOf(c, QStringLiteral("Rubros"), QStringLiteral("_Ver")),
                     [c](std::shared_ptr<Session> s) { return new Rubros_Ver(std::move(s), c); });
    for (Competence c : {Competence::Cars, Competence::Motorcycles})
        registry.add(procedureOf(c, QStringLiteral("Sellados"), QStringLiteral("_Ver")),
                     [c](std::shared_ptr<Session> s) { return new Sellados_Ver(std::move(s), c); });
}

} // namespace dvk
