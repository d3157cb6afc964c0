/*
 * Lays out the period form and keeps weekend dates out of the table. One test reads the three date
 * fields, shows their weekday names and moves the focus to the first weekend date. It runs when
 * the focus enters the save button and again before a save, where its result decides whether the
 * save goes on.
 */
#include "Periodos_abm.h"

#include "PeriodWeekdays.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dvk {

Periodos_abm::Periodos_abm(std::shared_ptr<Session> session, QWidget *parent)
    : FormWindow(std::move(session), QStringLiteral("Periodos_abm"), TableId::Periodos, parent)
{
    setWindowTitle(QStringLiteral("Actualizando...Tabla de Períodos"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Room on the left for the focus marker.
    grid->setContentsMargins(16, 4, 8, 4);
    int row = 0;
    // Captures by reference, the running row number included, so it may be used only inside this
    // constructor.
    const auto add = [&](const QString &prompt, const QString &field, FieldFormat format, int chars) {
        FieldEdit *edit = bindField(field, format);
        edit->fitWidth(chars);
        auto *label = new QLabel(prompt, this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        return edit;
    };
    add(QStringLiteral("Año:"), field::period::ANIO, FieldFormat::integer(5, false, true), 5);
    add(QStringLiteral("Semana:"), field::period::SEMANA, FieldFormat::integer(3), 3);
    const QStringList prompts{QStringLiteral("Fecha Desde:"), QStringLiteral("Fecha Hasta:"),
                              QStringLiteral("Fecha Depósito:")};
    const QStringList fields{field::period::FECHADESDE, field::period::FECHAHASTA, field::period::FECHADEPOSITO};
    for (int i = 0; i < 3; ++i) {
        auto *name = new QLabel(this);
        name->setObjectName(QStringLiteral("NOMBREDIA%1").arg(i + 1));
        // In the form's own type, wide enough for the longest name (a week from Sunday 4 January 2026).
        int widest = 0;
        for (int day = 4; day <= 10; ++day)
            widest = std::max(widest, name->fontMetrics().horizontalAdvance(PeriodWeekdays::name(Date::fromYmd(2026, 1, day))));
        name->setMinimumWidth(widest);
        m_weekdays[size_t(i)] = name;
        m_dates[size_t(i)] = add(prompts[i], fields[i], FieldFormat::date(), 10);
        // add() has already moved on to the next row, so row - 1 is the line of the date just
        // added.
        grid->addWidget(name, row - 1, 2);
    }
    layout->addLayout(grid);
    createButtons();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton());
    buttons->addWidget(cancelButton());
    layout->addLayout(buttons);
    // The result is not needed here: the test itself moves the focus back to the date.
    onEnter(saveButton(), [this] { weekdayTest(); });
}

bool Periodos_abm::begin(Request request)
{
    // The base has to prepare the record first; the year is then written over what the buffer
    // holds.
    if (!FormWindow::begin(request))
        return false;
    // A period is always proposed for the working year, also when changed.
    table().buffer().setReal(field::period::ANIO, session().state().workingYear());
    return true;
}

bool Periodos_abm::weekdayTest()
{
    std::array<Date, 3> dates;
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<FieldValue> v = m_dates[i]->value();
        // A field without a value becomes an empty date, which counts as a Sunday. A missing date
        // therefore holds back the save just as a weekend does.
        dates[i] = v ? std::get<Date>(*v) : Date();
        // The three names are set before the test below, so the clerk sees them even when a date
        // is refused.
        m_weekdays[i]->setText(PeriodWeekdays::name(dates[i]));
    }
    const std::optional<int> weekend = PeriodWeekdays::firstOnWeekend(dates);
    if (!weekend)
        return true;
    // Only the first weekend date gets the focus; a second one is found the next time the test
    // runs.
    m_dates[size_t(*weekend)]->setFocus(Qt::OtherFocusReason);
    return false;
}

bool Periodos_abm::checkBeforeSave()
{
    // However the save was started, a weekend date is never stored.
    return weekdayTest();
}

} // namespace dvk
