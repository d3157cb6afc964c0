#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

namespace dvk {

// The first start from the menu, when the clerk has no working folder yet:
// asks for the registry's two codes and the working year, with the
// installer's defaults, and lays the folder out on "Instalar". A failure is
// told and the dialog stays, so the clerk can correct or cancel.
// "Recuperar un respaldo…" makes the folder from an archive instead (a lost
// disk, a new computer): the folder picked with the directory picker (a
// mounted USB stick), one of the archives found there, and the folder made
// from it, its data checked as any restore checks them.
class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstStartDialog(const QString &folder, QWidget *parent = nullptr);

    void accept() override;

    // Where the directory picker opens for the archive; the first removable drive unless set.
    void setBackupFolder(const QString &folder) { m_backupFolder = folder; }

private:
    void recoverBackup();
    void tell(const QString &text);

    QString m_folder;
    QString m_backupFolder;
    QSpinBox *m_carCode;
    QSpinBox *m_motorcycleCode;
    QSpinBox *m_year;
};

} // namespace dvk
