/*
 * Turns a change to a record into a numbered entry chained to the one before by SHA-256, and
 * checks such a chain. Field values become plain text, the differences between two records become
 * a JSON list, and the new entry's hash covers that text together with the previous entry's hash.
 * The procedure named in an entry comes from a per-thread scope. A check takes entries through add
 * in ascending number and must end with finish, because the verdict on an entry waits for its
 * successor.
 */
#include "Journal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace dvk {
namespace journal {

// The hash covers the text made here, not the value, so entries already written keep their hash if
// this formatting changes.
QString storedText(const FieldValue &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(v, 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<T, Decimal>)
                return v.toPlainText();
            else if constexpr (std::is_same_v<T, Date>)
                return v.isNull() ? QString() : v.toIsoText();
            else
                return v;
        },
        value);
}

QString recordKey(const Record &record)
{
    const TableDef &def = record.def();
    // With no unique key the first key serves, and a table with no keys gives an empty text.
    const KeyDef *key = nullptr;
    for (const KeyDef &k : def.keys)
        if (k.unique && !key)
            key = &k;
    if (!key && !def.keys.empty())
        key = &def.keys.front();
    QStringList parts;
    if (key)
        for (const KeyPart &p : key->parts)
            parts << def.fields[size_t(p.field)].name + QLatin1Char('=') + storedText(record.value(p.field));
    return parts.join(QStringLiteral(", "));
}

std::vector<JournalChange> changesBetween(const Record *before, const Record *after)
{
    std::vector<JournalChange> changes;
    // At least one side must be given. When both are, they must share a table definition, since
    // fields are paired by index.
    const Record &any = before ? *before : *after;
    for (int i = 0; i < any.fieldCount(); ++i) {
        JournalChange c{any.def().fields[size_t(i)].name, std::nullopt, std::nullopt};
        if (before)
            c.before = storedText(before->value(i));
        if (after)
            c.after = storedText(after->value(i));
        if (before && after && before->value(i) == after->value(i))
            continue;
        changes.push_back(std::move(c));
    }
    return changes;
}

namespace {

// A JSON string, as QJsonDocument reads it back; written by hand since it is
// made at every save.
void appendJson(QString &out, const std::optional<QString> &text)
{
    // A missing side is written as null and an empty text as "", so parseChanges can tell them
    // apart.
    if (!text) {
        out += QLatin1String("null");
        return;
    }
    out += QLatin1Char('"');
    for (const QChar c : *text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

} // namespace

QString changesText(const std::vector<JournalChange> &changes)
{
    QString out;
    out.reserve(int(changes.size()) * 48);
    out += QLatin1Char('[');
    for (const JournalChange &c : changes) {
        if (out.size() > 1)
            out += QLatin1Char(',');
        out += QLatin1String("{\"campo\":");
        appendJson(out, c.field);
        out += QLatin1String(",\"antes\":");
        appendJson(out, c.before);
        out += QLatin1String(",\"despues\":");
        appendJson(out, c.after);
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

std::vector<JournalChange> parseChanges(const QString &text)
{
    std::vector<JournalChange> changes;
    const QJsonArray list = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        JournalChange c{o.value(QStringLiteral("campo")).toString(), std::nullopt, std::nullopt};
        if (o.value(QStringLiteral("antes")).isString())
            c.before = o.value(QStringLiteral("antes")).toString();
        if (o.value(QStringLiteral("despues")).isString())
            c.after = o.value(QStringLiteral("despues")).toString();
        changes.push_back(std::move(c));
    }
    return changes;
}

QString hashOf(const JournalEntry &e)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each text with its length first: no two entries serialise alike.
    const auto add = [&hash](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        hash.addData(QByteArray::number(bytes.size()));
        hash.addData(QByteArrayView(":"));
        hash.addData(bytes);
    };
    // The order is part of the hash: moving, adding or dropping a text here would make entries
    // already stored fail their check. The lengths count UTF-8 bytes, and they keep "ab" then "c"
    // (2:ab1:c) apart from "a" then "bc" (1:a2:bc).
    add(QString::number(e.number));
    add(e.when);
    add(e.station);
    add(e.user);
    add(e.procedure);
    add(e.table);
    add(e.recordKey);
    add(e.action);
    add(e.changes);
    add(e.previousHash);
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

// The C library's local time: QDateTime's offset lookup costs more than the rest of an entry.
QString localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    const long offset = local.tm_gmtoff;
    // The sign is printed apart because the hours alone can lose it: -10800 seconds gives 180
    // minutes and -03:00, and -1800 gives 30 minutes and -00:30.
    const long minutes = std::labs(offset) / 60;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return QString::fromLatin1(text);
}

} // namespace

QString station()
{
    // Read once per process; a later change of host name does not show until a restart.
    static const QString name = QSysInfo::machineHostName();
    return name;
}

QString systemUser()
{
    static const QString name = [] {
        // The effective user counts, and the USER variable stands in when the user database has no
        // name for it.
        if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return qEnvironmentVariable("USER");
    }();
    return name;
}

// The head must be that of the store's last entry at the time of writing; two entries made from
// one head would get the same number and previous hash.
JournalEntry entryAfter(const JournalHead &head, const QString &table, const QString &recordKey, const QString &action,
                        const std::vector<JournalChange> &changes)
{
    JournalEntry e;
    e.number = head.entries + 1;
    e.when = localNow();
    e.station = station();
    e.user = systemUser();
    e.procedure = JournalScope::current();
    e.table = table;
    e.recordKey = recordKey;
    e.action = action;
    e.changes = changesText(changes);
    e.previousHash = head.lastHash;
    // Comes last, since the hash takes in the fields set above, previousHash included.
    e.hash = hashOf(e);
    return e;
}

} // namespace journal

// ---------------------------------------------------------------- scope

namespace {
// Kept per thread, so work handed to another thread does not carry the name along and must open
// its own scope.
thread_local QString scopeName;
thread_local bool scopeSet = false;
} // namespace

// Keeps the outer name for the destructor to put back, so scopes must end in reverse order on the
// thread that opened them.
JournalScope::JournalScope(const QString &procedure) : m_previous(scopeName), m_hadPrevious(scopeSet)
{
    scopeName = procedure;
    scopeSet = true;
}

JournalScope::~JournalScope()
{
    scopeName = m_previous;
    scopeSet = m_hadPrevious;
}

QString JournalScope::current()
{
    // An inner scope with an empty name gives "Programa", not the outer scope's name.
    return scopeSet && !scopeName.isEmpty() ? scopeName : QStringLiteral("Programa");
}

// ---------------------------------------------------------------- check

namespace {

// Whether the entry's hash is that of the same content under a higher
// number: entries before it were taken out and the rest renumbered.
bool renumberedDown(JournalEntry entry)
{
    const std::int64_t number = entry.number;
    // If entry 7 is taken out and 8 is renumbered 7 with its old hash, the hash matches again at d
    // = 1. The search covers shifts of up to 1000 places.
    for (std::int64_t d = 1; d <= 1000; ++d) {
        entry.number = number + d;
        if (journal::hashOf(entry) == entry.hash)
            return true;
    }
    return false;
}

JournalBreak at(JournalBreak::Kind kind, std::int64_t number, const QString &text)
{
    return {kind, number, text};
}

} // namespace

bool JournalChainCheck::add(const JournalEntry &entry)
{
    if (m_break)
        return false;
    if (m_held) {
        const JournalEntry held = *m_held;
        m_held.reset();
        // The verdict falls on the previous entry, so a fault in entry 5 shows when 6 is added, or
        // in finish if 5 is the last.
        if (std::optional<JournalBreak> b = judge(held, &entry)) {
            m_break = b;
            return false;
        }
    }
    m_held = entry;
    return true;
}

std::optional<JournalBreak> JournalChainCheck::finish()
{
    // Judges the entry still held, so head() can take in the last entry only after this call.
    // Calling again gives the same answer.
    if (!m_break && m_held) {
        const JournalEntry held = *m_held;
        m_held.reset();
        m_break = judge(held, nullptr);
    }
    return m_break;
}

// Accepts the entry and moves the head, or names the break and leaves the head where it was. The
// tests run in order, and each relies on those before it having failed.
std::optional<JournalBreak> JournalChainCheck::judge(const JournalEntry &e, const JournalEntry *next)
{
    using K = JournalBreak::Kind;
    const std::int64_t expected = m_head.entries + 1;
    const bool ownOk = journal::hashOf(e) == e.hash;
    const bool linkOk = e.previousHash == m_head.lastHash;
    if (ownOk && linkOk && e.number == expected) {
        // Must be taken before m_head is replaced: once entry 5 is accepted this holds the hash of
        // 4, which shows whether the following entry skips back over 5.
        m_beforeLast = m_head.lastHash;
        m_head = {e.number, e.hash};
        return std::nullopt;
    }
    if (e.number < expected)
        return at(K::Inserted, e.number,
                  QStringLiteral("la entrada %1 aparece dos veces: una fue agregada a mano").arg(e.number));
    // It follows the entry before the last accepted: that one was put in by hand.
    if (m_head.entries > 0 && e.previousHash == m_beforeLast && !linkOk)
        return at(K::Inserted, m_head.entries,
                  QStringLiteral("la entrada %1 fue agregada a mano (la siguiente no la reconoce)").arg(m_head.entries));
    // With 4 accepted and 7 arriving, expected is 5 and the text names 5 to 6. A gap whose link
    // still holds falls through to the tests below.
    if (e.number > expected && !linkOk)
        return at(K::Removed, expected,
                  e.number == expected + 1
                      ? QStringLiteral("falta la entrada %1: fue quitada").arg(expected)
                      : QStringLiteral("faltan las entradas %1 a %2: fueron quitadas").arg(expected).arg(e.number - 1));
    // A broken link here means the number is the expected one, as higher numbers returned above.
    if (!ownOk && !linkOk && renumberedDown(e))
        return at(K::Removed, expected,
                  QStringLiteral("falta la entrada %1: fue quitada y las siguientes renumeradas").arg(expected));
    if (!ownOk) {
        // The next entry follows the one before it: it was put in between.
        if (next && next->previousHash == m_head.lastHash)
            return at(K::Inserted, e.number,
                      QStringLiteral("la entrada %1 fue agregada a mano (la siguiente no la reconoce)").arg(e.number));
        // Whose hash the next entry still names was there before: only its content changed.
        if (next && next->previousHash == e.hash)
            return at(K::Edited, e.number, QStringLiteral("la entrada %1 fue modificada").arg(e.number));
        if (!next && !linkOk)
            return at(K::Inserted, e.number, QStringLiteral("la entrada %1, la última, fue agregada a mano").arg(e.number));
        // The link holds but no next entry can settle the matter, so the text names both
        // possibilities.
        if (!next)
            return at(K::Edited, e.number,
                      QStringLiteral("la entrada %1, la última, no corresponde a su contenido: fue modificada o agregada a mano")
                          .arg(e.number));
        return at(K::Edited, e.number, QStringLiteral("la entrada %1 fue modificada").arg(e.number));
    }
    // The entry's own hash is right here: either it has the expected number but names another
    // previous hash, or its number jumps although the link holds.
    return at(K::Broken, e.number,
              QStringLiteral("la entrada %1 no sigue a la anterior: una entrada anterior fue quitada o cambiada")
                  .arg(e.number));
}

} // namespace dvk
