#pragma once

#include "ArchiveCatalog.h"

#include <QDialog>
#include <optional>

class QTreeWidget;

namespace dvk {

// "Elegir el respaldo": the archives found, newest first, one a row with its
// name, date and time, registry, car and motorcycle receipts and folder, as
// their manifests tell; an archive that cannot be read shows why and cannot be
// chosen. Enter (or "&Recuperar") picks the highlighted row, Esc cancels.
class ArchiveChooser : public QDialog {
    Q_OBJECT
public:
    explicit ArchiveChooser(std::vector<ArchiveCatalog::Entry> entries, QWidget *parent = nullptr);

    // The archive picked; none when cancelled.
    static std::optional<ArchiveCatalog::Entry> choose(std::vector<ArchiveCatalog::Entry> entries, QWidget *parent);

    const std::vector<ArchiveCatalog::Entry> &entries() const { return m_entries; }
    std::optional<ArchiveCatalog::Entry> chosen() const;

    void accept() override;

private:
    std::vector<ArchiveCatalog::Entry> m_entries;
    QTreeWidget *m_list;
};

} // namespace dvk
