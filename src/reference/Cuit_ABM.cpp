#include "Cuit_ABM.h"

#include "CuitCheck.h"
#include "MessageService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dvk {

Cuit_ABM::Cuit_ABM(std::shared_ptr<Session> session, QWidget *parent)
    : FormWindow(std::move(session), QStringLiteral("Cuit_ABM"), TableId::BaseCuit, parent)
{
    setWindowTitle(QStringLiteral("Actualizando..."));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Room between prompt and entry for the focus marker.
    form->setContentsMargins(16, 4, 8, 4);
    form->setHorizontalSpacing(14);
    m_cuit = bindField(field::directory::CUIT, FieldFormat::cuit());
    m_cuit->fitWidth(13);
    form->addRow(QString::fromUtf8("CUIT Nº:"), m_cuit);
    FieldEdit *name = bindField(field::directory::NOMBRE, FieldFormat::text(100));
    // A name of a hundred characters seldom comes: room for sixty, the rest scrolls.
    name->fitWidth(60);
    form->addRow(QStringLiteral("Nombre:"), name);
    layout->addLayout(form);
    layout->addLayout(buttonRow());
    // "Went on to write": the check digit comes before the history is taken.
    setHistoryTakenOnPress(false);
}

bool Cuit_ABM::checkBeforeSave()
{
    if (cuitCheckDigitOk(table().buffer().text(field::directory::CUIT)))
        return true;
    messages().ask(wrongCuitMessage(), this);
    m_cuit->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace dvk
