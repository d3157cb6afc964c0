/*
 * Runs the dialog that creates a working folder in one of two ways. accept() reads the three
 * number boxes, refuses the first one whose text is not a valid number and passes the rest to the
 * installer. recoverBackup() goes through picking a folder, choosing an archive, confirming and
 * restoring under a progress display. Both ways close the dialog through QDialog::accept() only
 * after the folder has been made; on a refusal, failure or cancelled step they return and leave it
 * open for another try.
 */
#include "FirstStartDialog.h"

#include "ArchiveCatalog.h"
#include "ArchiveChooser.h"
#include "BackupProgress.h"
#include "DirectoryPicker.h"
#include "HelpViewer.h"
#include "Installer.h"
#include "KeyboardNavigation.h"
#include "MessageService.h"
#include "NewInstallationRestore.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace dvk {
namespace {

// A spin box puts its last value back over a number it cannot hold (out of
// its range, or left blank), on Enter and on leaving it. This one keeps what
// the clerk typed, so that "Instalar" refuses it by name instead of
// installing a number nobody typed.
class CodeBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // A digit past the range would be swallowed as it is typed ("40000"
    // showing as "4000"): it stays, for "Instalar" to refuse.
    QValidator::State validate(QString &input, int &pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        // Nine digits at most, since 999999999 still fits an int while ten digits may not. Blank
        // text is left to the base class's own verdict.
        const bool digits = !input.isEmpty() && input.size() <= 9
                            && std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c.isDigit(); });
        // Intermediate lets the text stay in the box but doesn't make it acceptable, so
        // hasAcceptableInput() still answers false and accept() can refuse it.
        return state == QValidator::Invalid && digits ? QValidator::Intermediate : state;
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            keepTyped([&] { QSpinBox::keyPressEvent(event); });
        else
            QSpinBox::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        keepTyped([&] { QSpinBox::focusOutEvent(event); });
    }

private:
    // Runs the base class's handler between two looks at the text. Both the text and its
    // acceptability must be read beforehand, because the handler may already have replaced the
    // text with the last good value. Acceptable input is left as the handler formats it; only a
    // rejected text that was changed is put back.
    template <typename F>
    void keepTyped(F handle)
    {
        const QString typed = lineEdit()->text();
        const bool acceptable = hasAcceptableInput();
        handle();
        if (!acceptable && lineEdit()->text() != typed)
            lineEdit()->setText(typed);
    }
};

QSpinBox *codeBox(int minimum, int maximum, double value, const QString &name, QWidget *parent)
{
    auto *box = new CodeBox(parent);
    box->setObjectName(name);
    // The range has to come before the value: a new spin box runs from 0 to 99, so a year such as
    // 2024 set first would be cut to 99.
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
    // Takes the first removable drive in the order they are listed. With none mounted, the folder
    // stays empty unless setBackupFolder() fills it.
    for (const Drive &d : mountedDrives())
        if (d.kind == Drive::Kind::Removable) {
            m_backupFolder = d.root;
            break;
        }

    auto *intro = new QLabel(QStringLiteral("Todavía no hay una carpeta de trabajo. Se creará en\n%1\n"
                                            "con estos datos, que luego se completan en \"Datos del Registro\".")
                                 .arg(QDir::toNativeSeparators(folder)),
                             this);
    intro->setObjectName(QStringLiteral("intro"));
    // Plain text, so that a folder name containing "<" or "&" is shown as it is and not read as
    // markup.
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
    QPushButton *recover = buttons->addButton(QStringLiteral("&Recuperar un respaldo…"), QDialogButtonBox::ActionRole);
    recover->setObjectName(QStringLiteral("recover"));
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    // A button with the action role triggers neither accepted nor rejected, so it needs its own
    // connection.
    connect(recover, &QPushButton::clicked, this, &FirstStartDialog::recoverBackup);
    // QDialog::accept is virtual, so this connection reaches the override below and "Instalar"
    // runs the installation.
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

// Installs with the values of the boxes and closes the dialog only if that succeeds. A box's
// value() always lies within its range, even while its text is blank or too large, so the texts
// must be checked separately before install() is called.
void FirstStartDialog::accept()
{
    InstallOptions options;
    options.folder = m_folder;
    options.carCode = m_carCode->value();
    options.motorcycleCode = m_motorcycleCode->value();
    options.year = m_year->value();
    // A box holding text it cannot stand for is refused as the installer
    // refuses that field: no number at all. (A box that accepts its text has
    // taken it as its value while it was typed.)
    const std::pair<QSpinBox *, double InstallOptions::*> boxes[] = {
        {m_carCode, &InstallOptions::carCode},
        {m_motorcycleCode, &InstallOptions::motorcycleCode},
        {m_year, &InstallOptions::year},
    };
    for (const auto &[box, field] : boxes) {
        if (box->hasAcceptableInput())
            continue;
        InstallOptions typed = options;
        // Not-a-number goes into a copy, in the one field at fault, to obtain the refusal text for
        // it. With the motorcycle code left blank, for instance, motorcycleCode becomes NaN, its
        // message is shown and that box gets the focus with its text selected.
        typed.*field = std::numeric_limits<double>::quiet_NaN();
        tell(refusal(typed));
        box->setFocus();
        box->selectAll();
        return;
    }
    const QString error = install(options);
    if (!error.isEmpty()) {
        messages().ask(OwnMessage{error, windowTitle(), OwnMessage::Icon::Exclamation, QString(), 1}, this);
        return;
    }
    // Calls the base class, which closes the dialog with the Accepted result that the caller waits
    // for before starting the program.
    QDialog::accept();
}

void FirstStartDialog::tell(const QString &text)
{
    messages().ask(OwnMessage{text, windowTitle(), OwnMessage::Icon::Exclamation, QString(), 1}, this);
}

void FirstStartDialog::recoverBackup()
{
    QString chosen = m_backupFolder;
    const bool picked = DirectoryPicker::pick(chosen, 0, this);
    // Stored before looking at whether anything was picked, so the next attempt opens wherever the
    // picker left the path, even after a cancel.
    m_backupFolder = chosen;
    if (!picked)
        return;
    // The folder itself, or a working folder copied whole with its daily backups.
    const QStringList folders{chosen, QDir(chosen).filePath(QStringLiteral("Respaldos"))};
    std::vector<ArchiveCatalog::Entry> found = ArchiveCatalog::list(folders);
    if (found.empty())
        return tell(QStringLiteral("No hay respaldos en %1.").arg(QDir::toNativeSeparators(chosen)));
    const std::optional<ArchiveCatalog::Entry> archive = ArchiveChooser::choose(std::move(found), this);
    if (!archive)
        return;

    const BackupManifest &m = *archive->manifest;
    // The English locale groups thousands with commas whatever the desktop's language: 12345
    // receipts read "12,345".
    const QLocale numbers(QLocale::English);
    const OwnMessage question{
        QStringLiteral("Se creará la carpeta de trabajo|%1|con el respaldo %2 del registro %3 (%4), hecho el %5 a las %6: "
                       "%7 recibos de autos y %8 de motos.||¿La crea?")
            .arg(QDir::toNativeSeparators(m_folder), QDir::toNativeSeparators(archive->file), QString::number(m.registryCode),
                 m.registryName, m.createdAt.toString(QStringLiteral("dd/MM/yyyy")), m.createdAt.toString(QStringLiteral("HH:mm")),
                 numbers.toString(qlonglong(m.receiptCount(QStringLiteral("AUTOS")))),
                 numbers.toString(qlonglong(m.receiptCount(QStringLiteral("MOTOS"))))),
        windowTitle(), OwnMessage::Icon::Question, QStringLiteral("&Crea|&No"), 1};
    // Only answer 1, "&Crea", goes on; nothing has been created up to this point.
    if (messages().ask(question, this) != 1)
        return;

    NewInstallationRestore::Result made;
    made.outcome = backupProgress::run(this, QStringLiteral("Recuperando el respaldo"), [&](Progress *progress) {
        // The whole result is stored from inside the callback because run() gives back just the
        // outcome, while the closing message also needs the manifest.
        made = NewInstallationRestore::make(archive->file, m_folder, progress);
        return made.outcome;
    });
    // Not done covers both a cancel and an error, and each gets its own text. The dialog stays
    // open after either.
    if (!made.outcome.isDone())
        return tell(made.outcome.isCancelled()
                        ? QStringLiteral("Recuperación cancelada: no se creó la carpeta de trabajo.")
                        : QStringLiteral("No se recuperó el respaldo: %1|No se creó la carpeta de trabajo.").arg(made.outcome.error));
    messages().ask(OwnMessage{QStringLiteral("Se creó la carpeta de trabajo %1 con el respaldo del %2 a las %3: %4 archivos, "
                                             "%5 recibos.")
                                  .arg(QDir::toNativeSeparators(m_folder),
                                       made.manifest.createdAt.toString(QStringLiteral("dd/MM/yyyy")),
                                       made.manifest.createdAt.toString(QStringLiteral("HH:mm")),
                                       QString::number(made.manifest.files.size()),
                                       numbers.toString(qlonglong(made.manifest.receiptCount()))),
                              windowTitle(), OwnMessage::Icon::Information, QString(), 1},
                   this);
    // The base class is named explicitly: a plain accept() would run the override and try to
    // install over the folder just restored.
    QDialog::accept();
}

} // namespace dvk
