#pragma once

#include "BackupFolderForm.h"

namespace dvk {

// "Generar Respaldo": "Respaldar" writes Respaldo.zip into the chosen folder
// and verifies it there before it takes its name.
class BackUp1 : public BackupFolderForm {
    Q_OBJECT
public:
    explicit BackUp1(std::shared_ptr<Session> session, QWidget *parent = nullptr);

protected:
    void build() override;

private:
    void backUp();
};

} // namespace dvk
