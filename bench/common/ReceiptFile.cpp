/*
 * Makes the receipt and category files that the benchmarks run on, and reuses them between runs.
 * The ensure functions first check a cached file, trimming rows that a benchmark added, and only
 * regenerate it when the check fails. Generation draws one record at a time from a random
 * generator and loads it with plain SQL into a file created by the table layer. The same drawn
 * records can instead be put into a table buffer, for benchmarks that write through the table
 * layer.
 */
#include "ReceiptFile.h"

#include "Date.h"
#include "Decimal.h"
#include "Table.h"
#include "Tables.h"
#include "Timing.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

using namespace dvk;

namespace bench {

const QString ownerKey = QStringLiteral("sha256:bench:key");

namespace {

const char *const conditions[] = {"COMPRADOR", "VENDEDOR", "PARTES IGUALES"};
const double rates[] = {0.5, 1.0, 1.2, 1.5, 2.0, 3.0};
// 150.00 per page, so a receipt of 3 pages is charged 45,000 cents.
constexpr std::int64_t pageFeeCents = 15000;

const TableDef &receipts()
{
    return tableDef(TableId::Recibos);
}

const TableDef &categories()
{
    return tableDef(TableId::Rubros);
}

// The file opens with the table layer and its records are exactly 1..count
// by `column` (dropping any above count).
bool holdsExactly(const QString &file, const TableDef &def, std::int64_t count, const std::string &column)
{
    // Opening through the table layer creates a missing file, so absence has to be noticed first.
    if (!QFileInfo::exists(file))
        return false;
    {
        // The inner scope ends the table's use of the file before SQLite opens it directly below.
        Table t(def);
        if (!t.open(file, ownerKey).opened())
            return false;
    }
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
        // Rows above count are those added by earlier runs: with a count of 1000, receipt 1001
        // goes and the file is usable again. The column name is pasted into the SQL, so callers
        // pass only fixed names.
        SQLite::Statement del(db, "DELETE FROM records WHERE " + column + " > ?");
        del.bind(1, static_cast<std::int64_t>(count));
        del.exec();
        // The journal the benchmark's own writes left goes with them.
        if (db.tableExists("dvk_diario"))
            db.exec("DELETE FROM dvk_diario");
        // Moves everything from the write-ahead log into the main file, so that its size and a
        // plain copy of it cover all the rows.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // For distinct whole numbers, these three values together prove that there are no gaps: 1
        // to 5 without 3 has the right ends but counts 4. An empty table has a null minimum, read
        // as 0, so a count of 0 never passes.
        SQLite::Statement st(db, "SELECT count(*), min(" + column + "), max(" + column + ") FROM records");
        st.executeStep();
        return st.getColumn(0).getInt64() == count && st.getColumn(1).getInt64() == 1
               && st.getColumn(2).getInt64() == count;
    } catch (const std::exception &) {
        // An SQLite error only means that the file is not usable, and the caller then generates it
        // again.
        return false;
    }
}

// The check runs again after generation, outside the timing, so a generator that writes wrong
// numbers stops the benchmark here. Since an empty file never passes, count must be at least 1.
void ensure(const QString &file, std::int64_t count, const char *label,
            bool (*usable)(const QString &, std::int64_t), void (*make)(const QString &, std::int64_t))
{
    if (usable(file, count)) {
        std::printf("%s: skipped, cached file reused\n", label);
    } else {
        const double ms = timeMs([&] { make(file, count); });
        require(usable(file, count), "the generated file does not check out: " + file.toStdString());
        std::printf("%s: %.1f s\n", label, ms / 1000.0);
    }
    std::fflush(stdout);
}

} // namespace

// About 55 in 100 plates have the form ABC123 and the rest AB123CD. Draws inside the braces run
// from left to right, so their order does not depend on the compiler.
std::string Generator::plate()
{
    std::string p;
    if (uniform(0, 99) < 55) {
        p = {letter(), letter(), letter(), digit(), digit(), digit()};
    } else {
        p = {letter(), letter(), digit(), digit(), digit(), letter(), letter()};
    }
    return p;
}

// Two prefix digits, eight random digits and a modulo 11 check digit. Repeated prefixes come up
// more often: 20 in three of nine draws, 27 in two.
std::string Generator::cuit()
{
    static const int prefixes[] = {20, 20, 20, 23, 24, 27, 27, 30, 33};
    std::string c = std::to_string(prefixes[uniform(0, 8)]);
    for (int i = 0; i < 8; ++i)
        c += digit();
    static const int weights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += (c[size_t(i)] - '0') * weights[i];
    // For 2012345678 the weighted sum is 148, the remainder 5 and the check digit 6. A remainder
    // of 0 gives 11, written as 0, and a remainder of 1 gives 10, written as 9, so the result
    // stays one digit.
    int check = 11 - sum % 11;
    if (check == 11)
        check = 0;
    if (check == 10)
        check = 9;
    return c + char('0' + check);
}

// Derived from the category number, so a receipt and the category with the same id agree. Category
// 7 gives index 1, VENDEDOR. The number must not be negative.
const char *conditionOf(int category)
{
    return conditions[category % 3];
}

double rateOf(int category)
{
    return rates[category % 6];
}

// Each draw advances the shared generator, so adding or moving one changes the records that
// follow. The cache check looks only at receipt numbers, so files made before such a change are
// still accepted until they are deleted.
Receipt makeReceipt(Generator &g, std::int64_t number, std::int64_t count)
{
    static const std::int32_t firstDay = Date::fromYmd(2025, 1, 1).dayNumber();
    Receipt r;
    r.number = number;
    // Spreads the numbers evenly over 365 days: of 1000 receipts, number 500 falls 182 days after
    // the first. The lower limit of 1 avoids a division by zero.
    r.cobro = firstDay + std::int32_t((number - 1) * 365 / std::max<std::int64_t>(count, 1));
    // About one receipt in a hundred is dated 1 to 5 days early, but not before the first day, so
    // dates do not strictly follow the numbers.
    if (g.uniform(0, 99) == 0)
        r.cobro = std::max(firstDay, r.cobro - g.uniform(1, 5));
    r.acto = r.cobro - g.uniform(0, 30);
    r.category = g.uniform(1, receiptCategories);
    r.plate = g.plate();
    r.cuit1 = g.cuit();
    r.cuit2 = g.uniform(0, 1) ? g.cuit() : std::string();
    r.condition = conditionOf(r.category);
    r.rate = rateOf(r.category);
    // Taxable bases from 100,000.00 to 50,000,000.00, more of the small ones.
    const double logBase = std::uniform_real_distribution<double>(std::log(1e7), std::log(5e9))(g.rng);
    r.base = std::int64_t(std::exp(logBase));
    // The rate is a percentage and the amounts are cents: a base of 10,000,000 at 1.2 gives a
    // stamp of 120,000.
    r.stamp = std::llround(double(r.base) * r.rate / 100.0);
    if (g.uniform(0, 19) == 0) {
        // Whole division drops the fraction of a cent, whereas the interest is rounded.
        r.fine = r.stamp / 10;
        r.interest = std::llround(double(r.stamp) * 0.03 * g.uniform(1, 12));
    }
    r.pages = g.uniform(1, 4);
    r.pagesAmount = std::int64_t(r.pages) * pageFeeCents;
    r.total = r.stamp + r.fine + r.interest + r.pagesAmount;
    return r;
}

// Sets neither the receipt number nor SELLADOCALC; both keep what the buffer already held.
void fillBuffer(Record &b, const Receipt &r)
{
    b.setDate("FECHACOBRO", Date::fromDayNumber(r.cobro));
    b.setDate("FECHAACTO", Date::fromDayNumber(r.acto));
    b.setInteger("ID_RUBRO", r.category);
    b.setText("DOMINIO", QString::fromStdString(r.plate));
    b.setText("CUIT_1", QString::fromStdString(r.cuit1));
    b.setText("CUIT_2", QString::fromStdString(r.cuit2));
    b.setText("CONDICION", QString::fromStdString(r.condition));
    b.setReal("ALICUOTA", r.rate);
    b.setDecimal("BASEIMPONIBLE", Decimal::fromCents(r.base));
    b.setDecimal("SELLADO", Decimal::fromCents(r.stamp));
    b.setDecimal("MULTA", Decimal::fromCents(r.fine));
    b.setDecimal("INTERESES", Decimal::fromCents(r.interest));
    b.setReal("FOJAS", r.pages);
    b.setDecimal("IMPORTEFOJAS", Decimal::fromCents(r.pagesAmount));
    b.setDecimal("TOTAL", Decimal::fromCents(r.total));
}

Category makeCategory(Generator &g, std::int64_t n)
{
    static const char *const procedures[] = {
        "TRANSFERENCIA",        "INSCRIPCION INICIAL", "DENUNCIA DE VENTA",   "CAMBIO DE RADICACION",
        "PRENDA",               "CANCELACION PRENDA",  "DUPLICADO DE TITULO", "CEDULA ADICIONAL",
        "BAJA",                 "INFORME DE DOMINIO",  "CAMBIO DE MOTOR",     "ALTA DE CARROCERIA",
        "CONTRATO DE LEASING",  "DONACION",            "SUCESION",            "SUBASTA JUDICIAL",
    };
    static const char *const objects[] = {"AUTOMOTOR", "MOTOVEHICULO", "MAQ. AGRICOLA", "ACOPLADO", "UTILITARIO"};
    static const char *const labels[][2] = {
        {"Vendedor", "Comprador"}, {"Titular", "Condómino"}, {"Solicitante", ""}, {"Deudor", "Acreedor"}};
    static const std::int64_t minimums[] = {0, 0, 50000, 100000, 200000, 500000};
    Category c;
    // Ids start at 1 and begin again after categoryIdCycle records, so in longer files they repeat
    // and only the stored order tells records apart.
    c.id = int((n - 1) % categoryIdCycle + 1);
    c.tramite = std::string(procedures[g.uniform(0, 15)]) + " " + objects[g.uniform(0, 4)] + " "
                + std::to_string(g.uniform(0, 99999));
    const auto &l = labels[g.uniform(0, 3)];
    c.label1 = l[0];
    c.label2 = l[1];
    c.rate = rateOf(c.id);
    c.condition = conditionOf(c.id);
    c.minimum = minimums[g.uniform(0, 5)];
    return c;
}

void fillBuffer(Record &b, const Category &c)
{
    b.setInteger("ID", c.id);
    b.setText("TRAMITE", QString::fromStdString(c.tramite));
    b.setText("CUIT_1", QString::fromUtf8(c.label1.c_str()));
    b.setText("CUIT_2", QString::fromUtf8(c.label2.c_str()));
    b.setReal("ALICUOTA", c.rate);
    b.setText("CONDICION", QString::fromStdString(c.condition));
    b.setDecimal("MINIMO", Decimal::fromCents(c.minimum));
}

// The side files go too, because SQLite could apply a leftover log or journal to a new file of the
// same name. A file that does not exist is simply passed over.
void removeFile(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

QString receiptFileName(const QString &folder, std::int64_t count)
{
    return QDir(folder).filePath(QStringLiteral("REC-%1.DVK").arg(count));
}

QString categoryFileName(const QString &folder, std::int64_t count)
{
    return QDir(folder).filePath(QStringLiteral("RUB-%1.DVK").arg(count));
}

bool cachedFileUsable(const QString &file, std::int64_t count)
{
    return holdsExactly(file, receipts(), count, "NRORECIBO");
}

bool cachedCategoryFileUsable(const QString &file, std::int64_t count)
{
    // Categories carry no number of their own: the stored order is 1..count.
    return holdsExactly(file, categories(), count, "rowid");
}

// Columns and marks follow the order of the definition's fields, and whoever binds values must
// keep that order.
std::string insertSql(const TableDef &def)
{
    QStringList cols, marks;
    for (const FieldDef &f : def.fields) {
        cols << QLatin1Char('"') + f.name + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO records (%1) VALUES (%2)")
        .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
        .toStdString();
}

// Fields count from 0 and SQL parameters from 1, hence the f + 1. Decimals go in as cents and
// dates as day numbers, the same forms the bulk generators bind. Running and resetting the
// statement is left to the caller.
void bindRecord(SQLite::Statement &insert, const Record &r)
{
    for (int f = 0; f < r.fieldCount(); ++f) {
        const FieldValue &v = r.value(f);
        if (const auto *n = std::get_if<std::int64_t>(&v))
            insert.bind(f + 1, *n);
        else if (const auto *d = std::get_if<double>(&v))
            insert.bind(f + 1, *d);
        else if (const auto *m = std::get_if<Decimal>(&v))
            insert.bind(f + 1, m->cents());
        else if (const auto *day = std::get_if<Date>(&v))
            insert.bind(f + 1, day->dayNumber());
        else
            insert.bind(f + 1, std::get<QString>(v).toStdString());
    }
}

void bulkLoad(const QString &file, const TableDef &def, std::int64_t count,
              const std::function<void(SQLite::Statement &, std::int64_t)> &bindRow)
{
    removeFile(file);
    {
        // The table layer lays the file out, so it is exactly what the program opens.
        Table t(def);
        const OpenOutcome o = t.open(file, ownerKey);
        require(o.opened(), "the table layer cannot create " + file.toStdString());
    }
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    // Generation only: a crash here just means generating again.
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec("PRAGMA synchronous = OFF");
    // A negative size is in KiB, so this allows a cache of 512 MiB.
    db.exec("PRAGMA cache_size = -524288");
    db.exec("PRAGMA threads = 4");

    // Building the indexes once after the rows is much faster than keeping
    // them all up to date row by row; they are rebuilt from their own SQL.
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        // Indexes without SQL are those SQLite makes itself for key and unique constraints; they
        // cannot be dropped.
        SQLite::Statement st(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'records' "
                                 "AND sql IS NOT NULL");
        // The list is collected in full and the statement closed before any index is dropped,
        // since SQLite refuses a drop while a read is still open.
        while (st.executeStep())
            indexes.emplace_back(st.getColumn(0).getString(), st.getColumn(1).getString());
    }
    for (const auto &idx : indexes)
        db.exec("DROP INDEX \"" + idx.first + "\"");

    SQLite::Statement insert(db, insertSql(def));
    constexpr std::int64_t batch = 200000;
    // One transaction per batch: 450,000 rows take three, the last with 50,000. If a row throws,
    // its unfinished batch is rolled back.
    for (std::int64_t first = 1; first <= count; first += batch) {
        SQLite::Transaction tx(db);
        for (std::int64_t n = first; n < first + batch && n <= count; ++n) {
            bindRow(insert, n);
            insert.exec();
            // A reset keeps the bound values, so bindRow has to set every parameter for each row,
            // or the previous row's value is stored again.
            insert.reset();
        }
        tx.commit();
    }
    for (const auto &idx : indexes)
        db.exec(idx.second);
    // The mode is recorded in the file, so later connections find it in WAL mode. It comes last,
    // after the index builds.
    db.exec("PRAGMA journal_mode = WAL");
}

// Values are bound by position, so the sequence below must match the field order of the receipt
// table's definition; a field added there needs a bind here.
void generate(const QString &file, std::int64_t count)
{
    Generator g;
    bulkLoad(file, receipts(), count, [&](SQLite::Statement &insert, std::int64_t n) {
        const Receipt r = makeReceipt(g, n, count);
        int i = 1;
        insert.bind(i++, r.number);
        insert.bind(i++, r.cobro);
        insert.bind(i++, r.acto);
        insert.bind(i++, r.category);
        insert.bind(i++, r.plate);
        insert.bind(i++, r.cuit1);
        insert.bind(i++, r.cuit2);
        insert.bind(i++, r.condition);
        insert.bind(i++, r.rate);
        insert.bind(i++, r.base);
        insert.bind(i++, r.stamp);
        insert.bind(i++, r.fine);
        insert.bind(i++, r.interest);
        insert.bind(i++, r.pages);
        insert.bind(i++, r.pagesAmount);
        insert.bind(i++, r.total);
        insert.bind(i++, r.stamp);   // SELLADOCALC: the computed stamp, equal unless changed by hand
    });
}

// Replaces any existing file without checking it; ensureCategoryFile is the way to reuse one.
void generateCategories(const QString &file, std::int64_t count)
{
    Generator g;
    bulkLoad(file, categories(), count, [&](SQLite::Statement &insert, std::int64_t n) {
        const Category c = makeCategory(g, n);
        // Stored as the table layer stores them: texts in UTF-8, the minimum in cents.
        int i = 1;
        insert.bind(i++, c.id);
        insert.bind(i++, c.tramite);
        insert.bind(i++, c.label1);
        insert.bind(i++, c.label2);
        insert.bind(i++, c.rate);
        insert.bind(i++, c.condition);
        insert.bind(i++, c.minimum);
    });
}

void ensureReceiptFile(const QString &file, std::int64_t count, const char *label)
{
    ensure(file, count, label, &cachedFileUsable, &generate);
}

void ensureCategoryFile(const QString &file, std::int64_t count, const char *label)
{
    ensure(file, count, label, &cachedCategoryFileUsable, &generateCategories);
}

// Draws random rowids from 1 to count until howMany values are found, so the same value can come
// up twice. A missing rowid is skipped and another drawn, so at least one row must exist in that
// range for the loop to end. The same seed repeats the same draws.
std::vector<QString> existingTexts(const QString &file, const char *column, std::int64_t count, int howMany,
                                   unsigned seed)
{
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(db, std::string("SELECT \"") + column + "\" FROM records WHERE rowid = ?");
    std::mt19937_64 rng(seed);
    std::vector<QString> values;
    while (int(values.size()) < howMany) {
        st.bind(1, static_cast<std::int64_t>(std::uniform_int_distribution<std::int64_t>(1, count)(rng)));
        if (st.executeStep())
            values.push_back(QString::fromStdString(st.getColumn(0).getString()));
        // The statement must be reset before the next rowid can be bound.
        st.reset();
    }
    return values;
}

} // namespace bench
