#pragma once

#include <QString>

namespace dvk {

// The password of a server for this process, kept in memory only: a
// location never carries one (it is shown in messages), so a connection
// to a server finds it here by the server's part of the location.
namespace pgCredentials {

void remember(const QString &server, const QString &password);
// Empty when none was remembered for that server.
QString passwordFor(const QString &server);

} // namespace pgCredentials
} // namespace dvk
