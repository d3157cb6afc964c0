/*
 * Adds a station entry and a choice of table to the date range dialog; both write into members
 * that the report action, handed to the base class at construction, reads when it runs.
 */
#include "Historial_Elige.h"

#include "JournalReport.h"
#include "ProgramState.h"
#include "ReportRun.h"

namespace dvk {

// The action captures this while the base is still being built, so it must not run before the
// dialog is complete. It also keeps a reference to the printer, which has to outlive the dialog.
Historial_Elige::Historial_Elige(std::shared_ptr<Session> session, QPrinter &printer, QWidget *parent)
    : ReportRangeDialog(std::move(session),
                        {QStringLiteral("Historial_Elige"), QStringLiteral("HISTORIAL DE CAMBIOS"), {},
                         [this, &printer](ReportRangeDialog &d) {
                             const ProgramState &s = d.session().state();
                             auto content = std::make_unique<JournalReport>(
                                 s.fechaDesde(), s.fechaHasta(), JournalReport::tableChoices()[m_table].first,
                                 m_station, Date::today());
                             runReport(&d, d.sharedSession(), std::move(content), printer);
                         }},
                        parent)
{
}

void Historial_Elige::moreFields()
{
    m_stationEdit = entry(
        QString::fromUtf8("Estación:"), FieldFormat::freeText(40), FieldType::Text, 20,
        [this]() -> std::optional<FieldValue> { return FieldValue(m_station); },
        [this](const FieldValue &v) {
            m_station = std::get<QString>(v).trimmed();
            return QString();
        });
    std::vector<QString> texts;
    for (const auto &choice : JournalReport::tableChoices())
        texts.push_back(choice.second);
    // The buttons follow the order of tableChoices(), so the index stored here is the one the
    // report action looks up.
    m_tables = radioGroup(QStringLiteral("Tabla"), texts, [this] { return m_table; }, [this](size_t i) { m_table = i; });
}

} // namespace dvk
