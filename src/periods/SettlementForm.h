#pragma once

#include "ReportContent.h"

#include <cstdint>

namespace dvk {

// The settlement form of one liquidated period ("RENDICIÓN", procedure
// Periodo_imp_uno): the registry, the period, one row per competence with
// figures, the totals as the period stores them, and room for signature.
class SettlementForm : public ReportContent {
public:
    // The two emblems of the heading: the office's own files in the working
    // folder when present, else the ones supplied with the program.
    static constexpr const char *registryLogoFile = "LogoRegistro.png";
    static constexpr const char *agencyLogoFile = "LogoAgencia.png";

    SettlementForm(double year, std::uint8_t period, QString workingFolder);

    QString procedure() const override { return QStringLiteral("Periodo_imp_uno"); }
    QString title() const override;
    QString fileName() const override;   // Rendicion_2026-51.pdf
    ReportOutcome build(Session &session, PageStore &pages, Progress &progress) override;

    // The file a logo is drawn from.
    static QString logoPath(const QString &workingFolder, const char *file);

private:
    double m_year;
    std::uint8_t m_period;
    QString m_folder;
};

} // namespace dvk
