#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

namespace dvk {

// The first start from the menu, when the clerk has no working folder yet:
// asks for the registry's two codes and the working year, with the
// installer's defaults, and lays the folder out on "Instalar". A failure is
// told and the dialog stays, so the clerk can correct or cancel.
class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstStartDialog(const QString &folder, QWidget *parent = nullptr);

    void accept() override;

private:
    QString m_folder;
    QSpinBox *m_carCode;
    QSpinBox *m_motorcycleCode;
    QSpinBox *m_year;
};

} // namespace dvk
