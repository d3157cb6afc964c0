#pragma once

#include "Date.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace dvk {

// A workbook of one sheet written row by row in libxlsxwriter's
// constant-memory mode: a row is flushed to a scratch file as soon as the
// next one starts, so a year of receipts takes no more memory than a week.
// Rows go strictly downwards and the cells of a row from left to right.
// Nothing reaches `fileName` before close(); discard() writes nothing.
class WorkbookSheet {
public:
    static constexpr std::int64_t maxRows = 1048576;

    // The scratch files go into `scratchFolder`, on the same disk as the workbook.
    WorkbookSheet(const QString &fileName, const QString &scratchFolder);
    ~WorkbookSheet();
    WorkbookSheet(const WorkbookSheet &) = delete;
    WorkbookSheet &operator=(const WorkbookSheet &) = delete;

    // Each answers false once something failed; failure() then says what, in Spanish.
    bool setColumnWidth(int column, double width);
    // An empty text leaves the cell empty.
    bool text(std::int64_t row, int column, const QString &value);
    bool number(std::int64_t row, int column, double value);
    // A date cell shown dd-mm-yyyy; no date leaves the cell empty.
    bool date(std::int64_t row, int column, Date value);

    // Writes the whole file.
    bool close();
    void discard();

    const QString &failure() const { return m_failure; }

private:
    bool check(int error);
    bool rowFits(std::int64_t row);

    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_dateFormat = nullptr;
    QByteArray m_scratchFolder;   // libxlsxwriter keeps the pointer until close
    QString m_failure;
};

} // namespace dvk
