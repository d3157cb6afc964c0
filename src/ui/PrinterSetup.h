#pragma once

#include <QDialog>

class QComboBox;
class QPrinter;

namespace dvk {

// "Configurar Impresora": the printer and the paper every report prints on
// for the rest of the program's run. Changes `printer` only when accepted.
class PrinterSetup : public QDialog {
    Q_OBJECT
public:
    PrinterSetup(QPrinter &printer, QWidget *parent = nullptr);

    QComboBox *printerBox() const { return m_printers; }

    void accept() override;

private:
    void pageSetup();

    QPrinter &m_printer;
    QComboBox *m_printers;
};

} // namespace dvk
