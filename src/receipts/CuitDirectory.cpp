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
    return text::trimmed(cuit.left(cuitWidth));
}

std::optional<QString> CuitDirectory::nameOf(const QString &cuit)
{
    Table &t = table();
    t.clearBuffer();
    try {
        t.buffer().setText(field::directory::CUIT, keyOf(cuit));
    } catch (const FieldError &) {
        return std::nullopt;
    }
    if (!t.fetch(QStringLiteral("x_Cuit")).isDone())
        return std::nullopt;
    return t.buffer().text(field::directory::NOMBRE);
}

bool CuitDirectory::addIfMissing(const QString &cuit, const QString &name)
{
    if (nameOf(cuit))
        return false;
    Table &t = table();
    t.clearBuffer();
    try {
        t.buffer().setText(field::directory::CUIT, keyOf(cuit));
        t.buffer().setText(field::directory::NOMBRE, name);
    } catch (const FieldError &) {
        return false;
    }
    return t.add().isDone();
}

} // namespace dvk
