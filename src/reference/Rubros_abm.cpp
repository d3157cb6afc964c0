/*
 * Lays out the form for one category: bound entries above a row of buttons, with a banner on top
 * for motorcycles. The competence picks the procedure name and the table given to the base class,
 * and each entry is tied to a field by its name.
 */
#include "Rubros_abm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dvk {

Rubros_abm::Rubros_abm(std::shared_ptr<Session> session, Competence competence, QWidget *parent)
    : FormWindow(std::move(session), procedureOf(competence, QStringLiteral("Rubros"), QStringLiteral("_abm")),
                 categoriesOf(competence), parent)
{
    setWindowTitle(QStringLiteral("Actualizando..."));
    auto *layout = new QVBoxLayout(this);
    if (competence == Competence::Motorcycles) {
        layout->addWidget(banner(QStringLiteral("MOTOS")));
    }
    auto *form = new QFormLayout;
    // Room on the left for the focus marker.
    form->setContentsMargins(16, 4, 8, 4);
    // Appends a row at each call, so the calls below set the order from top to bottom. The width
    // is display room, apart from the format's own size: the Id has a format of 6 in an entry 8
    // wide.
    const auto add = [&](const QString &prompt, const QString &field, FieldFormat format, int chars) {
        FieldEdit *edit = bindField(field, format);
        edit->fitWidth(chars);
        form->addRow(prompt, edit);
    };
    add(QStringLiteral("Id:"), field::category::ID, FieldFormat::integer(6, true), 8);
    add(QStringLiteral("Tramite:"), field::category::TRAMITE, FieldFormat::text(40), 40);
    add(QStringLiteral("Alicuota:"), field::category::ALICUOTA, FieldFormat::number(6), 8);
    add(QStringLiteral("Cuit 1:"), field::category::CUIT_1, FieldFormat::text(20), 20);
    add(QStringLiteral("Cuit 2:"), field::category::CUIT_2, FieldFormat::text(20), 20);
    add(QString::fromUtf8("En Condición de:"), field::category::CONDICION, FieldFormat::text(20), 20);
    add(QString::fromUtf8("Mínimo:"), field::category::MINIMO, FieldFormat::amount(14), 16);
    layout->addLayout(form);
    layout->addLayout(buttonRow());
}

} // namespace dvk
