/*
 * Shows a four-line reminder to close the other windows before the working year is changed, with
 * one button that finishes as Completed; it neither looks for open windows nor changes the year.
 */
#include "Cambio_anio.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dvk {

Cambio_anio::Cambio_anio(std::shared_ptr<Session> session, QWidget *parent)
    : ProcedureWindow(std::move(session), QStringLiteral("Cambio_anio"), parent)
{
    setWindowTitle(QString::fromUtf8("ATENCIÓN !!!!"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    for (const char *line : {"CAMBIO DE AÑO DE TRABAJO", "RECUERDE QUE ANTES DE CAMBIAR EL AÑO DE TRABAJO",
                             "DEBERÁ TENER TODAS LAS VENTANAS DEL SISTEMA", "CERRADAS, PRINCIPALMENTE LA DE LOS RECIBOS"}) {
        auto *label = new QLabel(QString::fromUtf8(line), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addSpacing(12);
    m_continue = new QPushButton(QStringLiteral("Continuar "), this);
    m_continue->setObjectName(QStringLiteral("Continuar"));
    m_continue->setAutoDefault(false);
    layout->addWidget(m_continue, 0, Qt::AlignHCenter);
    connect(m_continue, &QPushButton::clicked, this, [this] { finish(Response::Completed); });
}

// The zero timer moves the focus once control is back in the event loop, after the show handling
// has finished. With the button as context object, the call is dropped if the button is destroyed
// first.
void Cambio_anio::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // Enter or Space dismisses it at once: the clerk only has to read it.
    QTimer::singleShot(0, m_continue, [b = m_continue] { b->setFocus(Qt::OtherFocusReason); });
}

} // namespace dvk
