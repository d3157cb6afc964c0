#include "FirstStartDialog.h"

#include "HelpViewer.h"
#include "Installer.h"
#include "KeyboardNavigation.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dvk {
namespace {

QSpinBox *codeBox(int minimum, int maximum, double value, const QString &name, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setValue(int(value));
    return box;
}

} // namespace

FirstStartDialog::FirstStartDialog(const QString &folder, QWidget *parent)
    : QDialog(parent), m_folder(folder)
{
    setWindowTitle(QStringLiteral("Instalación de Dorvika Sellado"));
    HelpViewer::setPage(this, QStringLiteral("inicio.html#primer-inicio"));
    const InstallOptions defaults;
    using namespace installLimits;
    m_carCode = codeBox(carCodeMin, carCodeMax, defaults.carCode, QStringLiteral("carCode"), this);
    m_motorcycleCode = codeBox(motorcycleCodeMin, motorcycleCodeMax, defaults.motorcycleCode, QStringLiteral("motorcycleCode"), this);
    m_year = codeBox(yearMin, yearMax, workingYear(defaults), QStringLiteral("year"), this);
    m_year->setGroupSeparatorShown(false);
    // Enter in the last field installs, as the default button.
    m_year->setProperty(KeyboardNavigation::keepsEnterProperty, true);

    auto *intro = new QLabel(QStringLiteral("Todavía no hay una carpeta de trabajo. Se creará en\n%1\n"
                                            "con estos datos, que luego se completan en \"Datos del Registro\".")
                                 .arg(QDir::toNativeSeparators(folder)),
                             this);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Código del registro de &autos:"), m_carCode);
    fields->addRow(QStringLiteral("Código del registro de &motos:"), m_motorcycleCode);
    fields->addRow(QStringLiteral("Año de &trabajo:"), m_year);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *install = buttons->addButton(QStringLiteral("&Instalar"), QDialogButtonBox::AcceptRole);
    install->setObjectName(QStringLiteral("install"));
    install->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->setSpacing(12);
    setMinimumWidth(460);
    m_carCode->setFocus();
}

void FirstStartDialog::accept()
{
    InstallOptions options;
    options.folder = m_folder;
    options.carCode = m_carCode->value();
    options.motorcycleCode = m_motorcycleCode->value();
    options.year = m_year->value();
    const QString error = install(options);
    if (!error.isEmpty()) {
        messages().ask(OwnMessage{error, windowTitle(), OwnMessage::Icon::Exclamation, QString(), 1}, this);
        return;
    }
    QDialog::accept();
}

} // namespace dvk
