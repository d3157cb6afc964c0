/*
 * Holds process-wide settings behind one mutex. Most accessors go through get() and set(), which
 * copy a single value under the lock; those that pick an array element lock by hand. Callers
 * receive copies, so a value already read does not follow later changes.
 */
#include "ProgramState.h"

namespace dvk {

QString ProgramState::ownerKey() const { return get(m_ownerKey); }
void ProgramState::setOwnerKey(const QString &key) { set(m_ownerKey, key); }
QString ProgramState::versionText() const { return get(m_versionText); }
void ProgramState::setVersionText(const QString &text) { set(m_versionText, text); }
std::uint16_t ProgramState::codReg() const { return get(m_codReg); }
void ProgramState::setCodReg(std::uint16_t code) { set(m_codReg, code); }
QString ProgramState::nombreRegistro() const { return get(m_nombreRegistro); }
void ProgramState::setNombreRegistro(const QString &name) { set(m_nombreRegistro, name); }
QString ProgramState::workingFolder() const { return get(m_workingFolder); }
void ProgramState::setWorkingFolder(const QString &folder) { set(m_workingFolder, folder); }
double ProgramState::workingYear() const { return get(m_workingYear); }
void ProgramState::setWorkingYear(double year) { set(m_workingYear, year); }

QString ProgramState::fileName(TableId table) const
{
    // The mutex is not recursive, so get() must not be called while this lock is held.
    std::lock_guard lock(m_mutex);
    return m_fileNames[size_t(table)];
}

void ProgramState::setFileName(TableId table, const QString &name)
{
    std::lock_guard lock(m_mutex);
    // The table's enumerator is the array index, unchecked: its values have to run from 0 to one
    // less than the size of allTables.
    m_fileNames[size_t(table)] = name;
}

QString ProgramState::server() const { return get(m_server); }
void ProgramState::setServer(const QString &connection) { set(m_server, connection); }

// Each call locks for its own value alone. The two dates are separate steps, so a reader between
// two setter calls sees the new start with the old end.
Date ProgramState::fechaDesde() const { return get(m_fechaDesde); }
void ProgramState::setFechaDesde(Date date) { set(m_fechaDesde, date); }
Date ProgramState::fechaHasta() const { return get(m_fechaHasta); }
void ProgramState::setFechaHasta(Date date) { set(m_fechaHasta, date); }
std::optional<Competence> ProgramState::competencia() const { return get(m_competencia); }
// Passing std::nullopt returns it to the state of never having been set.
void ProgramState::setCompetencia(std::optional<Competence> value) { set(m_competencia, value); }
double ProgramState::anioExp() const { return get(m_anioExp); }
void ProgramState::setAnioExp(double year) { set(m_anioExp, year); }
std::uint8_t ProgramState::periodo() const { return get(m_periodo); }
void ProgramState::setPeriodo(std::uint8_t period) { set(m_periodo, period); }
Date ProgramState::fechaDeposito() const { return get(m_fechaDeposito); }
void ProgramState::setFechaDeposito(Date date) { set(m_fechaDeposito, date); }
DecimalSeparator ProgramState::decimales() const { return get(m_decimales); }
void ProgramState::setDecimales(DecimalSeparator value) { set(m_decimales, value); }
QString ProgramState::backup() const { return get(m_backup); }
void ProgramState::setBackup(const QString &folder) { set(m_backup, folder); }

QString ProgramState::cuitHandBack(int party) const
{
    std::lock_guard lock(m_mutex);
    // Party 2 uses the second slot and any other number the first, so the index stays within the
    // two elements. The setter below has to map parties the same way.
    return m_cuitHandBack[party == 2 ? 1 : 0];
}

void ProgramState::setCuitHandBack(int party, const QString &cuit)
{
    std::lock_guard lock(m_mutex);
    m_cuitHandBack[party == 2 ? 1 : 0] = cuit;
}

} // namespace dvk
