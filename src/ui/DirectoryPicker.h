#pragma once

#include "FolderWalk.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace dvk {

// The "Elegir carpeta" window: walks the drives and folders and hands a
// folder back. Modal, on the caller's thread.
class DirectoryPicker : public QDialog {
    Q_OBJECT
public:
    // Edits `variable` as the picker does: the opening normalises or empties
    // it at once; "&Aceptar" puts the current path in it, "Cancelar" leaves it as the
    // opening did. verticalPosition, in the frame's coordinates: positive puts
    // the window's top 30 below it, negative its bottom 5 above its absolute
    // value, 0 leaves the window where it opens. True when confirmed.
    static bool pick(QString &variable, int verticalPosition, QWidget *parent,
                     std::vector<Drive> drives = mountedDrives());

    DirectoryPicker(QString &variable, std::vector<Drive> drives, QWidget *parent = nullptr);

    const FolderWalk &walk() const { return m_walk; }

private:
    void fill();
    void chooseRow(QTreeWidgetItem *item);
    void place(int verticalPosition);
    void accept() override;

    QString &m_variable;
    FolderWalk m_walk;
    QLabel *m_path;
    QTreeWidget *m_folders;
    QLabel *m_driveIcon;
    QComboBox *m_driveList;
};

} // namespace dvk
