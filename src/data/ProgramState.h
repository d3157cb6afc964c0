#pragma once

#include "Competence.h"
#include "Date.h"
#include "DecimalSeparator.h"
#include "Tables.h"

#include <QString>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace dvk {

// The values every window shares for the life of the process. Windows and
// worker threads read them while a settings form may rewrite them, so each
// access takes the lock; none is held across a call into other code.
class ProgramState {
public:
    QString ownerKey() const;
    void setOwnerKey(const QString &key);

    QString versionText() const;
    void setVersionText(const QString &text);

    std::uint16_t codReg() const;
    void setCodReg(std::uint16_t code);
    QString nombreRegistro() const;
    void setNombreRegistro(const QString &name);

    QString workingFolder() const;
    void setWorkingFolder(const QString &folder);
    double workingYear() const;
    void setWorkingYear(double year);

    // The name with which each table is opened; empty while never set.
    QString fileName(TableId table) const;
    void setFileName(TableId table, const QString &name);
    // The server's part of every table's location where the tables live on
    // a server (see ServerSetting.h); empty for tables in files.
    QString server() const;
    void setServer(const QString &connection);

    Date fechaDesde() const;
    void setFechaDesde(Date date);
    Date fechaHasta() const;
    void setFechaHasta(Date date);
    // The report dialogs' competence; none until one of them sets it.
    std::optional<Competence> competencia() const;
    void setCompetencia(std::optional<Competence> value);
    double anioExp() const;
    void setAnioExp(double year);
    std::uint8_t periodo() const;
    void setPeriodo(std::uint8_t period);
    Date fechaDeposito() const;
    void setFechaDeposito(Date date);
    DecimalSeparator decimales() const;
    void setDecimales(DecimalSeparator value);
    QString backup() const;
    void setBackup(const QString &folder);

    // The CUIT a picker hands back to the receipt form, one per party.
    QString cuitHandBack(int party) const;
    void setCuitHandBack(int party, const QString &cuit);

private:
    template <class T> T get(const T &field) const
    {
        std::lock_guard lock(m_mutex);
        return field;
    }
    template <class T> void set(T &field, const T &value)
    {
        std::lock_guard lock(m_mutex);
        field = value;
    }

    mutable std::mutex m_mutex;
    QString m_ownerKey;
    QString m_versionText;
    std::uint16_t m_codReg = 0;
    QString m_nombreRegistro;
    QString m_workingFolder;
    double m_workingYear = 0;
    std::array<QString, std::size(allTables)> m_fileNames;
    QString m_server;
    Date m_fechaDesde;
    Date m_fechaHasta;
    std::optional<Competence> m_competencia;
    double m_anioExp = 0;
    std::uint8_t m_periodo = 0;
    Date m_fechaDeposito;
    DecimalSeparator m_decimales = DecimalSeparator::Point;
    QString m_backup;
    std::array<QString, 2> m_cuitHandBack;
};

} // namespace dvk
