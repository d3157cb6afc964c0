#pragma once

#include <QDialog>
#include <QPrinterInfo>

class QComboBox;
class QPrinter;

namespace dvk {

// "Configurar Impresora": the printer and the paper every report prints on
// for the rest of the program's run. Changes `printer` only when accepted.
class PrinterSetup : public QDialog {
    Q_OBJECT
public:
    // `printers`: the names offered; the machine's installed printers unless given.
    PrinterSetup(QPrinter &printer, QWidget *parent = nullptr,
                 const QStringList &printers = QPrinterInfo::availablePrinterNames());

    QComboBox *printerBox() const { return m_printers; }

    void accept() override;

private:
    void pageSetup();

    QPrinter &m_printer;
    QComboBox *m_printers;
};

} // namespace dvk
