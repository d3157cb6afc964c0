#include "RegistryHeading.h"

#include "Session.h"

namespace dvk {

Result RegistryHeading::read(Session &session, RegistryHeading &into)
{
    into = {};
    const OpenOutcome opened = session.open(TableId::Dorvika);
    if (!opened.opened())
        return Result::failed(*opened.fatal);
    Table &settings = session.table(TableId::Dorvika);
    settings.clearBuffer();
    settings.buffer().setText(QStringLiteral("DORVIKA"), QStringLiteral("*"));
    const Result read = settings.fetch(QStringLiteral("x_Id"));
    if (read.isFailed())
        return read;
    if (read.isDone()) {
        into.code = settings.buffer().real(QStringLiteral("CODIGO"));
        into.name = settings.buffer().text(QStringLiteral("REGISTRO"));
    }
    return Result::done();
}

} // namespace dvk
