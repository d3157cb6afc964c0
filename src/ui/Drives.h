#pragma once

#include <QString>
#include <vector>

namespace dvk {

// What the directory picker offers in place of drive letters: the file
// system's root and every mounted volume, each with the kind of its mount.
struct Drive {
    enum class Kind { Removable = 1, Fixed = 2, Network = 3, Cd = 4, Ram = 5 };
    QString root;   // native path ending with "/"
    Kind kind = Kind::Fixed;
};

// From a mount table as /proc/self/mounts writes it: "/" first, then the
// volumes in path order; pseudo file systems and the system's own folders
// (/proc, /sys, /dev, /run) are left out.
std::vector<Drive> drivesFromMounts(const QByteArray &mountTable);
std::vector<Drive> mountedDrives();

// The drive whose root holds the path: the longest root that begins it.
int driveOf(const std::vector<Drive> &drives, const QString &path);

} // namespace dvk
