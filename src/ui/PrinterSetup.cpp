#include "PrinterSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace dvk {
namespace {

QString paperText(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    return layout.pageSize().name() + (layout.orientation() == QPageLayout::Landscape ? QStringLiteral(", apaisado")
                                                                                      : QStringLiteral(", vertical"));
}

} // namespace

PrinterSetup::PrinterSetup(QPrinter &printer, QWidget *parent, const QStringList &names)
    : QDialog(parent), m_printer(printer), m_printers(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Configurar Impresora"));
    m_printers->setObjectName(QStringLiteral("printers"));
    m_printers->addItems(names);
    const QString current = printer.printerName().isEmpty() ? QPrinterInfo::defaultPrinterName() : printer.printerName();
    if (const int at = m_printers->findText(current); at >= 0)
        m_printers->setCurrentIndex(at);

    auto *form = new QFormLayout;
    if (names.isEmpty()) {
        // The empty list stays out of sight: left in the window it took the focus, its frame over the message.
        m_printers->hide();
        form->addRow(QStringLiteral("Impresora:"), new QLabel(QStringLiteral("No hay impresoras instaladas"), this));
    } else {
        form->addRow(QStringLiteral("&Impresora:"), m_printers);
    }
    auto *paper = new QLabel(paperText(printer), this);
    paper->setObjectName(QStringLiteral("paper"));
    auto *paperButton = new QPushButton(QStringLiteral("&Papel..."), this);
    paperButton->setAutoDefault(false);
    connect(paperButton, &QPushButton::clicked, this, [this, paper] {
        pageSetup();
        paper->setText(paperText(m_printer));
    });
    auto *paperRow = new QHBoxLayout;
    paperRow->addWidget(paper, 1);
    paperRow->addWidget(paperButton);
    form->addRow(QStringLiteral("Papel:"), paperRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

void PrinterSetup::pageSetup()
{
    // The paper belongs to the printer chosen here, even before it is accepted.
    if (m_printers->count() > 0)
        m_printer.setPrinterName(m_printers->currentText());
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Papel"));
    dialog.exec();
}

void PrinterSetup::accept()
{
    if (m_printers->count() > 0)
        m_printer.setPrinterName(m_printers->currentText());
    QDialog::accept();
}

} // namespace dvk
