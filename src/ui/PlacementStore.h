#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace dvk {

// The program's settings file, in the folder the program started in.
inline const QString settingsFileName = QStringLiteral("DvkSell2.INI");

// Where a window was when it last closed.
struct Placement {
    bool maximized = false;
    bool minimized = false;
    std::optional<QPoint> position;   // kept only for a normal (neither maximized nor minimized) window
    std::optional<QSize> size;        // kept only for a normal window the user can resize
};

// The settings file of window placements: a plain Windows-style INI file
// with one section per window procedure ("[Main]", "Maximize=No", ...).
//
// Writing rewrites only the keys it owns and keeps every other line of the
// file as it was; the file is replaced atomically, so a crash leaves either
// the old or the new file. A file that cannot be read or written is ignored.
// Section and key names match without regard to case, as on Windows.
// For use from one thread.
class PlacementStore {
public:
    explicit PlacementStore(QString filePath);

    const QString &filePath() const { return m_path; }

    // nullopt when the file or the section is missing or the file unreadable.
    std::optional<Placement> read(const QString &procedure) const;

    // "Maximize"/"Minimize" as "Yes"/"No"; position and size only for a
    // normal window (removed otherwise), size only when given.
    void write(const QString &procedure, const Placement &p);

    // Section "__Dont_Touch_Me__", key "Sectors" = "0", written at exit.
    void writeSectorsMarker();

private:
    QString m_path;
};

} // namespace dvk
