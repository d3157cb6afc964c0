/*
 * Wraps a libxlsxwriter workbook so that callers get plain true or false answers and one Spanish
 * explanation. The constructor opens the workbook, its single sheet and the date format; the cell
 * writers then pass every library result through check(), which stores the first failure. From
 * then on the writers refuse to work, so a caller may test the result at each cell or just once at
 * close(). The workbook belongs to this object until close() hands it to the library or discard()
 * frees it.
 */
#include "WorkbookSheet.h"

#include <QDir>
#include <xlsxwriter.h>

namespace dvk {
namespace {

QString reasonOf(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("no hay memoria suficiente");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("no se pudo crear el archivo (la carpeta no existe o no admite escritura)");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("no se pudo usar el archivo de trabajo de la planilla (disco lleno o sin permiso)");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
        return QStringLiteral("no se pudo escribir el archivo (disco lleno o sin permiso)");
    default:
        return QStringLiteral("error %1 de la biblioteca de planillas: %2")
            .arg(int(error))
            .arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

} // namespace

WorkbookSheet::WorkbookSheet(const QString &fileName, const QString &scratchFolder)
    : m_scratchFolder(QFile::encodeName(QDir::toNativeSeparators(scratchFolder)))
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // With no scratch folder given, the null pointer leaves the choice of temporary directory to
    // the library.
    options.tmpdir = m_scratchFolder.isEmpty() ? nullptr : m_scratchFolder.data();
    // A year of receipts can pass the 4 GB of a plain zip entry only in theory; allow it anyway.
    options.use_zip64 = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (m_workbook)
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    if (m_sheet) {
        m_dateFormat = workbook_add_format(m_workbook);
        if (m_dateFormat)
            format_set_num_format(m_dateFormat, "dd-mm-yyyy");
    }
    // A failed step leaves the later pointers null, so this one test covers all three. The failure
    // stored here makes rowFits() and setColumnWidth() answer false before they touch a null
    // sheet.
    if (!m_workbook || !m_sheet || !m_dateFormat)
        m_failure = QStringLiteral("no se pudo preparar la planilla (sin memoria o sin lugar para su archivo de trabajo)");
}

WorkbookSheet::~WorkbookSheet()
{
    discard();
}

bool WorkbookSheet::check(int error)
{
    if (error == LXW_NO_ERROR)
        return true;
    // Only the first failure is kept: later errors are usually consequences of it and would hide
    // the cause.
    if (m_failure.isEmpty())
        m_failure = reasonOf(lxw_error(error));
    return false;
}

bool WorkbookSheet::rowFits(std::int64_t row)
{
    if (!m_failure.isEmpty())
        return false;
    // Rows count from 0, so 1048575 is the last one accepted and 1048576 is refused.
    if (row < 0 || row >= maxRows) {
        m_failure = QStringLiteral("una planilla no admite más de 1.048.576 filas; elija un rango de fechas menor");
        return false;
    }
    return true;
}

bool WorkbookSheet::setColumnWidth(int column, double width)
{
    return m_failure.isEmpty() && check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr));
}

bool WorkbookSheet::text(std::int64_t row, int column, const QString &value)
{
    if (!rowFits(row))
        return false;
    if (value.isEmpty())
        return true;
    // Written as a string cell: a text that begins with "=" stays a text, never a formula.
    return check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), value.toUtf8().constData(), nullptr));
}

bool WorkbookSheet::number(std::int64_t row, int column, double value)
{
    return rowFits(row) && check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr));
}

bool WorkbookSheet::date(std::int64_t row, int column, Date value)
{
    if (!rowFits(row))
        return false;
    // The spreadsheet counts days from 1900; it has no day before that to show.
    if (value.isNull() || value.spreadsheetSerial() < 1)
        return true;
    return check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value.spreadsheetSerial(), m_dateFormat));
}

bool WorkbookSheet::close()
{
    if (!m_workbook)
        return false;
    if (!m_failure.isEmpty()) {
        discard();
        return false;
    }
    // workbook_close() frees the workbook even when writing fails. The members are cleared first
    // so that the destructor's discard() doesn't free it a second time.
    lxw_workbook *workbook = m_workbook;
    m_workbook = nullptr;
    m_sheet = nullptr;
    return check(workbook_close(workbook));
}

void WorkbookSheet::discard()
{
    if (m_workbook)
        lxw_workbook_free(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
}

} // namespace dvk
