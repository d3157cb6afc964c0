#pragma once

// A working folder for the export benchmarks over one generated receipt
// file, and the globals of an export from it.
#include "Date.h"
#include "ProgramState.h"

#include <QDir>
#include <QString>

#include <cstdint>

namespace bench {

struct ExportFolder {
    QString root;
    QString cars, motorcycles;

    QString file(const QString &relative) const { return QDir(root).filePath(relative); }
};

// The cars' receipts are the generated file of `count`; the motorcycles'
// are a copy of it, or an empty file when `motorcycleCopy` is false. Both
// settings records name copies category 7, which some generated receipts
// carry: they give one line, the others two. The period file starts empty.
ExportFolder prepareExportFolder(const QString &base, std::int64_t count, bool motorcycleCopy = true);

// Registry 5012, year 2025, week 24, the range given, comma decimals, the
// agency file named as the dialog names it.
void pointState(dvk::ProgramState &state, const ExportFolder &f, dvk::Date from, dvk::Date to);

} // namespace bench
