#pragma once

#include <QString>

namespace dvk {

// Who made a temporary file or folder, written into its name: the process
// id, the process's start time and the machine, "<pid>-<start>-<machine>".
// A leftover is removed only once its owner is known to be gone; a name
// from another machine (a shared folder) is never judged from here.
namespace processOwner {

QString mark();
// The mark of another running process of this machine; empty once it is gone.
QString markOf(qint64 pid);

enum class State { Running, Gone, Unknown };
State of(qint64 pid, qint64 start, const QString &machine);
// A mark as mark() writes it; Unknown when it is not one.
State ofMark(const QString &mark);

// The pattern of a mark inside a regular expression: three captures.
inline constexpr const char *pattern = "(\\d+)-(\\d+)-([0-9a-f]{8})";

} // namespace processOwner
} // namespace dvk
