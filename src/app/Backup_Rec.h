#pragma once

#include "BackupFolderForm.h"

namespace dvk {

class RestoreHost;

// "RECUPERAR  Respaldo": "Recuperar" verifies Respaldo.zip of the chosen
// folder whole, then, with every other window closed and no other copy of
// the program on the working folder, puts its data in place of the current
// one, which is kept as a safety archive.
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
    void tell(const QString &text, bool done);

    std::unique_ptr<RestoreHost> m_host;
};

} // namespace dvk
