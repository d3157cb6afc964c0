/*
 * Keeps passwords in one map behind one mutex, so connections on several threads can share them.
 */
#include "PgCredentials.h"

#include <map>
#include <mutex>

namespace dvk::pgCredentials {
namespace {

std::mutex guard;

std::map<QString, QString> &passwords()
{
    static std::map<QString, QString> known;
    return known;
}

} // namespace

void remember(const QString &server, const QString &password)
{
    std::lock_guard lock(guard);
    passwords()[server] = password;
}

QString passwordFor(const QString &server)
{
    std::lock_guard lock(guard);
    // The match is on the exact text: another spelling of the same server finds nothing.
    const auto it = passwords().find(server);
    return it == passwords().end() ? QString() : it->second;
}

} // namespace dvk::pgCredentials
