#include "Cuit_Ver.h"

#include "Cuit_ABM.h"

#include <QLayout>
#include <QTableView>

#include <algorithm>

namespace dvk {

ListDefinition Cuit_Ver::definition(int party)
{
    ListDefinition d;
    d.procedure = party == 2 ? QStringLiteral("Cuit_Ver2") : QStringLiteral("Cuit_Ver");
    d.title = QStringLiteral("Tabla de CUIT ");
    d.table = TableId::BaseCuit;
    d.tabs = {
        {QString::fromUtf8("Descripción"), QStringLiteral("x_Nombre"), QStringLiteral("Nombre:"),
         field::directory::NOMBRE, FieldFormat::text(100)},
        {QStringLiteral("CUIT"), QStringLiteral("x_Cuit"), QStringLiteral("Cuit:"), field::directory::CUIT,
         FieldFormat::digits(11)},
    };
    d.columns = {
        ListColumn::field(QStringLiteral("CUIT"), field::directory::CUIT, FieldFormat::cuit(), Qt::AlignHCenter, 60),
        ListColumn::field(QStringLiteral("Nombre"), field::directory::NOMBRE, FieldFormat::text(100), Qt::AlignLeft, 400),
    };
    d.form = [](std::shared_ptr<Session> session) -> ProcedureWindow * { return new Cuit_ABM(std::move(session)); };
    return d;
}

Cuit_Ver::Cuit_Ver(std::shared_ptr<Session> session, int party, QWidget *parent)
    : ListWindow(std::move(session), definition(party), parent), m_party(party == 2 ? 2 : 1)
{
}

bool Cuit_Ver::prepare()
{
    // A picker closed without a choice hands back a blank CUIT.
    session().state().setCuitHandBack(m_party, QString());
    if (!ListWindow::prepare())
        return false;
    // Room between the locator's prompt and its entry for the focus marker.
    for (FieldEdit *edit : findChildren<FieldEdit *>())
        if (edit->objectName().startsWith(QLatin1String("locator_")) && edit->parentWidget()->layout())
            edit->parentWidget()->layout()->setSpacing(14);
    // Digits run wider than the average letter the column's units stand for:
    // the whole CUIT must show.
    const int whole = view()->fontMetrics().horizontalAdvance(QStringLiteral("00-00000000-0")) + 12;
    const int grow = whole - view()->columnWidth(0);
    if (grow > 0) {
        view()->setColumnWidth(0, whole);
        resize(width() + grow, height());
    }
    return true;
}

void Cuit_Ver::chosen(const Record &record)
{
    session().state().setCuitHandBack(m_party, record.text(field::directory::CUIT));
}

} // namespace dvk
