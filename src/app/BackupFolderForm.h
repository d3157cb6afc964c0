#pragma once

#include "ValueForm.h"

class QToolButton;

namespace dvk {

class FieldEdit;

// What the two backup windows share: the framed entry of GLO:BACKUP with the
// folder button that opens the directory picker below it, and GLO:BACKUP
// emptied when the window closes.
class BackupFolderForm : public ValueForm {
    Q_OBJECT
public:
    BackupFolderForm(std::shared_ptr<Session> session, const QString &procedure, const QString &title,
                     QWidget *parent = nullptr);
    ~BackupFolderForm() override;

    bool prepare() override;

protected:
    // The group, its entry and the folder button, in that tab order.
    void folderEntry(const QString &groupTitle);
    // The folder as typed, with or without a final separator; empty when none.
    QString folder();
    FieldEdit *folderEdit() const { return m_folder; }

private:
    void pickFolder();

    FieldEdit *m_folder = nullptr;
    QToolButton *m_pick = nullptr;
};

} // namespace dvk
