/*
 * Finds names by CUIT, first among the entries staged in memory and then in the stored table, and
 * adds those missing. Staged entries reach the table through an Additions object, which writes
 * them in its constructor and makes them final in commit. Table lookups and inserts overwrite the
 * session's shared buffer.
 */
#include "CuitDirectory.h"

#include "Text.h"

namespace dvk {
namespace {
constexpr int cuitWidth = 13;
}

CuitDirectory::CuitDirectory(Session &session) : m_session(session) {}

Table &CuitDirectory::table()
{
    // Opening an open table does nothing; a failure shows as a failed read below.
    m_session.open(TableId::BaseCuit);
    return m_session.table(TableId::BaseCuit);
}

QString CuitDirectory::keyOf(const QString &cuit)
{
    // Cuts before trimming, so blanks within the first 13 characters use up part of the width.
    return text::trimmed(cuit.left(cuitWidth));
}

std::optional<QString> CuitDirectory::nameOf(const QString &cuit)
{
    const QString key = keyOf(cuit);
    for (const Record &staged : m_staged)
        if (staged.text(field::directory::CUIT) == key)
            return staged.text(field::directory::NOMBRE);
    return storedName(key);
}

std::optional<QString> CuitDirectory::storedName(const QString &key)
{
    Table &t = table();
    t.clearBuffer();
    try {
        t.buffer().setText(field::directory::CUIT, key);
    } catch (const FieldError &) {
        return std::nullopt;
    }
    if (!t.fetch(QStringLiteral("x_Cuit")).isDone())
        return std::nullopt;
    return t.buffer().text(field::directory::NOMBRE);
}

std::optional<Record> CuitDirectory::entry(const QString &cuit, const QString &name)
{
    Record r(table().def());
    try {
        r.setText(field::directory::CUIT, keyOf(cuit));
        r.setText(field::directory::NOMBRE, name);
    } catch (const FieldError &) {
        return std::nullopt;
    }
    return r;
}

bool CuitDirectory::addIfMissing(const QString &cuit, const QString &name)
{
    if (nameOf(cuit))
        return false;
    const std::optional<Record> added = entry(cuit, name);
    if (!added)
        return false;
    Table &t = table();
    // The lookup in nameOf has used this buffer, so the whole record is replaced before the
    // insert.
    t.buffer() = *added;
    return t.add().isDone();
}

bool CuitDirectory::stage(const QString &cuit, const QString &name)
{
    if (nameOf(cuit))
        return false;
    std::optional<Record> staged = entry(cuit, name);
    if (!staged)
        return false;
    m_staged.push_back(std::move(*staged));
    return true;
}

CuitDirectory::Additions::Additions(CuitDirectory &directory) : m_directory(directory)
{
    if (directory.m_staged.empty())
        return;
    Table &t = directory.table();
    m_transaction = std::make_unique<Table::Transaction>(t);
    if (m_transaction->started().isFailed()) {
        // Without a transaction nothing is written, commit does nothing and the entries stay
        // staged.
        m_transaction.reset();
        return;
    }
    // Each entry on its own: one the directory refuses (another station
    // added the CUIT meanwhile) leaves the others.
    for (const Record &staged : directory.m_staged) {
        // Uses storedName because nameOf would find the staged entry itself and skip every one.
        // The lookup overwrites the buffer, so the entry is copied in afterwards.
        if (directory.storedName(staged.text(field::directory::CUIT)))
            continue;
        t.buffer() = staged;
        t.add();
    }
}

CuitDirectory::Additions::~Additions() = default;

void CuitDirectory::Additions::commit()
{
    // The list is emptied only once the commit has succeeded; otherwise a later Additions can
    // write the entries again.
    if (m_transaction && m_transaction->commit().isDone())
        m_directory.m_staged.clear();
    m_transaction.reset();
}

} // namespace dvk
