#pragma once

#include <QString>

namespace dvk {

// Where the program's own files are: images, and the defaults a new working
// folder starts with. Beside an installed program that is
// PREFIX/share/dorvika-sellado (the program in PREFIX/bin or in
// PREFIX/lib/dorvika-sellado); a developer build uses the source tree's
// share/dorvika-sellado.
namespace programData {

QString folder();
// The files the installer lays into every new working folder, by their path in it.
QString defaultsFolder();

} // namespace programData
} // namespace dvk
