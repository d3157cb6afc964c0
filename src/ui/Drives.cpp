/*
 * Turns the system's mount table into a list of drives and finds the drive a path lies on.
 * mountedDrives() reads the table and drivesFromMounts() parses it, dropping kernel file systems
 * and system folders and giving each remaining mount a kind. Roots end in a slash, and driveOf()
 * relies on that when it compares prefixes.
 */
#include "Drives.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <set>

namespace dvk {

namespace {

// The mount table writes blanks and tabs in a path as octal escapes.
QString unescaped(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs a backslash and three digits: "My\040Disk" has octal 40, which is 32, a blank, and
        // becomes "My Disk". Anything else is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // Decoded only once all bytes are gathered, so that a letter of several bytes stays whole.
    return QString::fromLocal8Bit(out);
}

bool underSystemFolder(const QString &path)
{
    for (const char *prefix : {"/proc", "/sys", "/dev", "/run", "/boot/efi", "/snap"}) {
        const QString p = QString::fromLatin1(prefix);
        // The added slash keeps whole names apart: "/dev/shm" is under "/dev", "/devel" is not.
        // Mounts below /run/media are let through.
        if (path == p || path.startsWith(p + QLatin1Char('/')))
            return !path.startsWith(QLatin1String("/run/media/"));
    }
    return false;
}

Drive::Kind kindOf(const QString &mountPoint, const QString &type)
{
    static const std::set<QString> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p",
                                              "fuse.sshfs", "davfs", "fuse.davfs2", "glusterfs", "ceph"};
    static const std::set<QString> optical = {"iso9660", "udf"};
    static const std::set<QString> memory = {"tmpfs", "ramfs"};
    // The type is tested before the place, so an nfs mount under /mnt is Network, not Removable.
    if (network.contains(type))
        return Drive::Kind::Network;
    if (optical.contains(type))
        return Drive::Kind::Cd;
    if (memory.contains(type))
        return Drive::Kind::Ram;
    for (const char *prefix : {"/media/", "/run/media/", "/mnt/"})
        if (mountPoint.startsWith(QLatin1String(prefix)))
            return Drive::Kind::Removable;
    return Drive::Kind::Fixed;
}

bool isPseudo(const QString &type)
{
    static const std::set<QString> pseudo = {
        "proc",    "sysfs",     "devtmpfs", "devpts",     "cgroup",  "cgroup2",    "pstore", "bpf",
        "tracefs", "debugfs",   "securityfs", "mqueue",   "hugetlbfs", "configfs", "fusectl", "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",  "overlay_internal", "squashfs", "fuse.portal",
        "fuse.gvfsd-fuse"};
    return pseudo.contains(type);
}

} // namespace

std::vector<Drive> drivesFromMounts(const QByteArray &mountTable)
{
    // The root is there from the start, so the list is never empty and its first entry is "/",
    // even for an empty table.
    std::vector<Drive> drives{{QStringLiteral("/"), Drive::Kind::Fixed}};
    std::set<QString> seen{QStringLiteral("/")};
    for (const QByteArray &line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        // Unescaped only after the split, or a blank in the path would cut it in two.
        QString point = unescaped(fields[1]);
        const QString type = QString::fromLatin1(fields[2]);
        if (point == QLatin1String("/")) {
            drives.front().kind = kindOf(point, type);
            continue;
        }
        if (!point.startsWith(QLatin1Char('/')) || isPseudo(type) || underSystemFolder(point))
            continue;
        // With the slash, "/media/usb/" is no prefix of "/media/usb2/x"; it also lets a mount on
        // /mnt itself match "/mnt/" in kindOf().
        if (!point.endsWith(QLatin1Char('/')))
            point += QLatin1Char('/');
        // Of several mounts on one point, the first listed is kept.
        if (!seen.insert(point).second)
            continue;
        drives.push_back({point, kindOf(point, type)});
    }
    // Sorting starts at the second entry to keep the root in front.
    std::sort(drives.begin() + 1, drives.end(), [](const Drive &a, const Drive &b) { return a.root < b.root; });
    return drives;
}

std::vector<Drive> mountedDrives()
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    // A file system without a mount table still has its root.
    if (!table.open(QIODevice::ReadOnly))
        return drivesFromMounts({});
    return drivesFromMounts(table.readAll());
}

int driveOf(const std::vector<Drive> &drives, const QString &path)
{
    // The longest matching root wins: "/media/usb/docs" starts with both "/" and "/media/usb/" and
    // belongs to the second. The answer is -1 when no root matches, as for a relative path.
    int best = -1;
    for (size_t i = 0; i < drives.size(); ++i)
        if (path.startsWith(drives[i].root) && (best < 0 || drives[i].root.size() > drives[size_t(best)].root.size()))
            best = int(i);
    return best;
}

} // namespace dvk
