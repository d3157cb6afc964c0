#include "ReportRangeDialog.h"

#include "MessageService.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace dvk {

const QString ReportRangeDialog::dateOrderMessage = QStringLiteral("La fecha hasta no puede ser menor que desde ");

ReportRangeDialog::ReportRangeDialog(std::shared_ptr<Session> session, Definition definition, QWidget *parent)
    : ProcedureWindow(std::move(session), definition.procedure, parent), m_definition(std::move(definition))
{
    setWindowTitle(QStringLiteral("Reporte"));
}

bool ReportRangeDialog::prepare()
{
    if (m_definition.competence)
        session().state().setCompetencia(QStringLiteral("A"));
    build();
    display();
    return true;
}

void ReportRangeDialog::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(m_definition.heading, this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont font = heading->font();
    font.setPointSize(14);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *panel = new QGroupBox(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(18, 8, 12, 8);
    int row = 0;
    const auto entry = [&](const QString &prompt, const QString &name) {
        auto *edit = new FieldEdit(FieldFormat::date(), FieldType::Date, panel);
        edit->setObjectName(name);
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * 13);
        edit->installEventFilter(this);
        auto *label = new QLabel(prompt, panel);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1, Qt::AlignLeft);
        ++row;
        return edit;
    };
    m_from = entry(QStringLiteral("Fecha Desde:"), QStringLiteral("fechaDesde"));
    m_to = entry(QStringLiteral("Fecha Hasta:"), QStringLiteral("fechaHasta"));
    if (m_definition.competence) {
        auto *box = new QGroupBox(QStringLiteral("Competencia"), panel);
        auto *radios = new QVBoxLayout(box);
        m_cars = new QRadioButton(QStringLiteral("Autos"), box);
        m_motorcycles = new QRadioButton(QStringLiteral(" Motos"), box);
        radios->addWidget(m_cars);
        radios->addWidget(m_motorcycles);
        grid->addWidget(box, row++, 0, 1, 2);
        connect(m_cars, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                session().state().setCompetencia(QStringLiteral("A"));
        });
        connect(m_motorcycles, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                session().state().setCompetencia(QStringLiteral("M"));
        });
    }
    layout->addWidget(panel);

    auto *buttons = new QHBoxLayout;
    m_list = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Listado"), this);
    m_close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"), this);
    for (QPushButton *b : {m_list, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_list, &QPushButton::clicked, this, &ReportRangeDialog::list);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(Response::Cancelled); });

    setTabOrder(m_from, m_to);
    QWidget *last = m_to;
    if (m_cars) {
        setTabOrder(m_to, m_cars);
        setTabOrder(m_cars, m_motorcycles);
        last = m_motorcycles;
    }
    setTabOrder(last, m_list);
    setTabOrder(m_list, m_close);
}

void ReportRangeDialog::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    QTimer::singleShot(0, m_from, [edit = m_from] { edit->setFocus(Qt::OtherFocusReason); });
}

void ReportRangeDialog::display()
{
    const ProgramState &s = session().state();
    m_from->setValue(FieldValue(s.fechaDesde()));
    m_to->setValue(FieldValue(s.fechaHasta()));
    if (m_cars)
        (s.competencia() == QLatin1String("M") ? m_motorcycles : m_cars)->setChecked(true);
}

bool ReportRangeDialog::commit(FieldEdit *edit)
{
    const std::optional<FieldValue> value = edit->value();
    if (!value) {
        QApplication::beep();
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), edit->format().refusal(), edit);
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
        return false;
    }
    if (edit == m_from)
        session().state().setFechaDesde(std::get<Date>(*value));
    else
        session().state().setFechaHasta(std::get<Date>(*value));
    edit->setValue(*value);
    return true;
}

bool ReportRangeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_listing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *edit = qobject_cast<FieldEdit *>(watched);
        // Leaving for another window or a menu is not leaving the field.
        if (edit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            commit(edit);
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void ReportRangeDialog::list()
{
    if (m_listing || !commit(m_from) || !commit(m_to))
        return;
    const ProgramState &s = session().state();
    if (s.fechaHasta() < s.fechaDesde()) {
        messages().ask(OwnMessage{dateOrderMessage, QStringLiteral("Posible ERROR"), OwnMessage::Icon::Information,
                                  QStringLiteral("&Acepta"), 1},
                       this);
        display();
        m_from->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_listing = true;
    m_definition.start(*this);
    m_listing = false;
    display();
}

} // namespace dvk
