#pragma once

#include "BackupFolderForm.h"

namespace dvk {

struct BackupManifest;
class RestoreHost;

// "RECUPERAR  Respaldo": "Recuperar" lists the archives of the chosen folder,
// of Respaldos/ and the safety archives, the clerk picks one, and it is
// verified whole; then, with every other window closed and no other copy of
// the program on the working folder, its data take the place of the current
// ones, which are kept as a safety archive. An archive of this registry made
// by another installation is taken only after a question saying so.
class Backup_Rec : public BackupFolderForm {
    Q_OBJECT
public:
    Backup_Rec(std::shared_ptr<Session> session, std::unique_ptr<RestoreHost> host, QWidget *parent = nullptr);
    ~Backup_Rec() override;
    bool prepare() override;

protected:
    void build() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restore();
    void restoreFrom(const QString &archive, const BackupManifest &listed);
    bool takeFromOtherInstallation(const QString &archive, const BackupManifest &m);
    void tell(const QString &text, bool done);

    std::unique_ptr<RestoreHost> m_host;
};

} // namespace dvk
