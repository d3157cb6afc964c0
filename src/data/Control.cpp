/*
 * Turns the settings table into the program's state: control() walks its records, and
 * applyRecord() derives the working folder, the year and the data-file names from the marked ones.
 * fileNames builds each name from the folder and, for receipts and periods, the year;
 * serverSetting::location() then places it according to the state's server. Records are applied in
 * reading order, so of two marked ones the later decides the year and the names both share.
 */
#include "Control.h"

#include "Progress.h"
#include "ServerSetting.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace dvk {

namespace fileNames {

QString settings() { return QStringLiteral("General/DORVIKA.TPS"); }

static QString under(const QString &folder, const QString &path)
{
    // cleanPath() folds the doubled slash left by a folder that already ends in one: "/datos/"
    // gives "/datos/General/Rubros.DVK".
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

// The 'g' form drops the decimals of a whole year, and 15 digits keep it out of exponent form.
QString yearText(double year) { return QString::number(year, 'g', 15); }

int yearOf(const QString &yearFile)
{
    static const QRegularExpression named(QStringLiteral("^(?:REC|Peri)(\\d{4})\\.DVK$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The folders are dropped before matching: AUTOS/SELLADOS/rec2026.dvk gives 2026, REC26.DVK
    // gives 0.
    const QRegularExpressionMatch m = named.match(QFileInfo(yearFile).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
QString categories(const QString &folder) { return under(folder, QStringLiteral("General/Rubros.DVK")); }
QString directory(const QString &folder) { return under(folder, QStringLiteral("General/BaseCuit.DVK")); }
QString periods(const QString &folder, double year)
{
    return under(folder, QStringLiteral("General/Peri%1.DVK").arg(yearText(year)));
}
QString carReceipts(const QString &folder, double year)
{
    return under(folder, QStringLiteral("AUTOS/SELLADOS/REC%1.DVK").arg(yearText(year)));
}
QString motorcycleReceipts(const QString &folder, double year)
{
    return under(folder, QStringLiteral("MOTOS/SELLADOS/REC%1.DVK").arg(yearText(year)));
}

} // namespace fileNames

namespace {

constexpr std::uint16_t motorcycleCodesAbove = 32000;

// The whole part, taken as the unsigned 16-bit number the registry code is.
std::uint16_t registryCode(double code)
{
    // Passing through int64 gives a negative code a defined 16-bit value: -1 becomes 65535. A
    // fraction is cut, so 32001.9 becomes 32001.
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(std::trunc(code)));
}

void applyRecord(ProgramState &state, const Record &rec)
{
    const QString folder = QDir::currentPath();
    const double year = rec.real(field::settings::ANO);
    const QString server = state.server();
    const auto at = [&](const QString &file) { return serverSetting::location(server, folder, file); };
    state.setWorkingFolder(folder);
    state.setWorkingYear(year);
    state.setFileName(TableId::Rubros, at(fileNames::categories(folder)));
    state.setFileName(TableId::RubrosM, at(fileNames::categories(folder)));
    state.setFileName(TableId::BaseCuit, at(fileNames::directory(folder)));
    // The code, not the record's mark, picks the file: 32000 names the car receipts, 32001 the
    // motorcycle ones. The other name is left as it was.
    if (registryCode(rec.real(field::settings::CODIGO)) > motorcycleCodesAbove)
        state.setFileName(TableId::RecibosM, at(fileNames::motorcycleReceipts(folder, year)));
    else
        state.setFileName(TableId::Recibos, at(fileNames::carReceipts(folder, year)));
    state.setFileName(TableId::Periodos, at(fileNames::periods(folder, year)));
}

} // namespace

OpenOutcome control(ProgramState &state, Progress *progress)
{
    // A handle of its own, opened and closed here, whatever the session holds.
    Table reader(tableDef(TableId::Dorvika));
    OpenOutcome outcome = reader.open(state.fileName(TableId::Dorvika), state.ownerKey());
    // Nothing in the state has been changed at this point.
    if (!outcome.opened())
        return outcome;

    if (progress)
        progress->setTotal(reader.count());
    std::int64_t done = 0;
    reader.setToStart(QString());
    while (reader.next().isDone()) {
        const Record &rec = reader.buffer();
        const QString mark = rec.text(field::settings::DORVIKA);
        if (mark == QLatin1String("*")) {
            // The "&" record leaves the registry name and code alone.
            state.setNombreRegistro(rec.text(field::settings::REGISTRO).left(50));
            state.setCodReg(registryCode(rec.real(field::settings::CODIGO)));
            applyRecord(state, rec);
        } else if (mark == QLatin1String("&")) {
            applyRecord(state, rec);
        }
        // Cancelling keeps what was set so far.
        if (progress && !progress->advance(++done))
            break;
    }
    // A cancelled reading returns the same outcome as a complete one.
    return outcome;
}

} // namespace dvk
