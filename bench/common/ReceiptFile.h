#pragma once

// Generated table files for the benchmarks: a receipt file and a category
// file of any size, laid out by the table layer and filled in bulk, kept in
// a folder so that later runs reuse them.
#include "Record.h"
#include "TableDef.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace SQLite {
class Statement;
}

namespace bench {

// The owner key every generated file carries.
extern const QString ownerKey;

struct Generator {
    std::mt19937_64 rng{20260101};

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    char letter() { return char('A' + uniform(0, 25)); }
    char digit() { return char('0' + uniform(0, 9)); }

    // The two plate formats in use: the old ABC123 and the current AB123CD.
    std::string plate();
    // 11 digits with the modulo-11 check digit, as the program checks it.
    std::string cuit();
};

struct Receipt {
    std::int64_t number = 0;
    std::int32_t cobro = 0, acto = 0;
    int category = 0;
    std::string plate, cuit1, cuit2, condition;
    double rate = 0, pages = 0;
    std::int64_t base = 0, stamp = 0, fine = 0, interest = 0, pagesAmount = 0, total = 0;
};

// The generated receipts use categories 1..receiptCategories; their
// condition and rate follow from the category number.
constexpr int receiptCategories = 60;
const char *conditionOf(int category);
double rateOf(int category);

// Receipt `number` of `count`: numbers follow the collection day through one
// year (2025), as the counter issues them, with a few dated some days back.
Receipt makeReceipt(Generator &g, std::int64_t number, std::int64_t count);
void fillBuffer(dvk::Record &b, const Receipt &r);

// The file and its write-ahead log and journal.
void removeFile(const QString &file);

QString receiptFileName(const QString &folder, std::int64_t count);    // REC-<count>.DVK
QString categoryFileName(const QString &folder, std::int64_t count);   // RUB-<count>.DVK

// The cached receipt file is usable when the table layer opens it and it
// holds exactly receipts 1..count. Receipts added after them (by an
// interrupted or finished benchmark run) are dropped.
bool cachedFileUsable(const QString &file, std::int64_t count);
void generate(const QString &file, std::int64_t count);

// Categories: ID cycles through 1..60000, names, labels, rate, condition
// and minimum vary. The first 60 agree with what the generated receipts say
// of their category.
constexpr int categoryIdCycle = 60000;

struct Category {
    int id = 0;
    std::string tramite, label1, label2, condition;
    double rate = 0;
    std::int64_t minimum = 0;   // cents
};

// Category `n` (1-based) of a generated category file.
Category makeCategory(Generator &g, std::int64_t n);
void fillBuffer(dvk::Record &b, const Category &c);

bool cachedCategoryFileUsable(const QString &file, std::int64_t count);
void generateCategories(const QString &file, std::int64_t count);

// Uses the cached file or generates it, printing "<label>: skipped, cached
// file reused" or "<label>: N s".
void ensureReceiptFile(const QString &file, std::int64_t count, const char *label = "generation");
void ensureCategoryFile(const QString &file, std::int64_t count, const char *label);

// Values of stored records at random positions, for locating.
std::vector<QString> existingTexts(const QString &file, const char *column, std::int64_t count, int howMany,
                                   unsigned seed = 7);
inline std::vector<QString> existingPlates(const QString &file, std::int64_t count, int howMany)
{
    return existingTexts(file, "DOMINIO", count, howMany);
}

// SQLite alone writing a record, for the anchors: the insert of every field
// in declaration order, and the binding of a record's values to it.
std::string insertSql(const dvk::TableDef &def);
void bindRecord(SQLite::Statement &insert, const dvk::Record &record);

// Fills a new file of `def` with `count` records: the table layer lays the
// file out, then one prepared insert of every field in declaration order is
// bound by `bindRow` (parameters 1..fields) for records 1..count, and the
// indexes are built once at the end.
void bulkLoad(const QString &file, const dvk::TableDef &def, std::int64_t count,
              const std::function<void(SQLite::Statement &, std::int64_t)> &bindRow);

} // namespace bench
