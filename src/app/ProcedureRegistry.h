#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace dvk {

class Session;

// The windows the frame can start, by procedure name. A window receives the
// session it owns for its whole life; a name without an entry is not built
// yet and its menu item stays disabled.
class ProcedureRegistry {
public:
    using Factory = std::function<QWidget *(std::shared_ptr<Session>)>;

    struct Entry {
        Factory create;
        bool resizable = true;
    };

    void add(const QString &procedure, Factory create, bool resizable = true);
    const Entry *find(const QString &procedure) const;

private:
    std::map<QString, Entry> m_entries;
};

} // namespace dvk
