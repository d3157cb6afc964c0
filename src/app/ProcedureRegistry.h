#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace dvk {

class AppContext;
class ProcedureWindow;
class Session;

// The windows the frame can start, by procedure name. A window receives the
// session it owns for its whole life and the program's context; a name
// without an entry is not built yet and its menu item stays disabled.
class ProcedureRegistry {
public:
    using Factory = std::function<ProcedureWindow *(std::shared_ptr<Session>, AppContext &)>;

    void add(const QString &procedure, Factory create);
    const Factory *find(const QString &procedure) const;

private:
    std::map<QString, Factory> m_entries;
};

} // namespace dvk
