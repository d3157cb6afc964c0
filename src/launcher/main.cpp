// The menu entry's command: starts the program in the clerk's working folder,
// laying the folder out first when there is none. A folder named on the
// command line stands for the configured one.
#include "FirstStartDialog.h"
#include "MessageService.h"
#include "NumberLocale.h"
#include "ProgramIdentity.h"
#include "ProgramStart.h"
#include "Translations.h"
#include "WindowBehaviour.h"
#include "WorkingFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

int tell(const QString &text)
{
    dvk::messages().ask(dvk::OwnMessage{text, QStringLiteral("Dorvika Sellado"), dvk::OwnMessage::Icon::Exclamation,
                                        QString(), 1});
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QString folder = argc == 2 && argv[1][0] != '-' ? QDir(QFile::decodeName(argv[1])).absolutePath()
                                                          : dvk::workingFolder::chosen();
    const dvk::workingFolder::State state = dvk::workingFolder::state(folder);
    QString failure;
    // The usual start shows nothing of the launcher's own.
    if (state == dvk::workingFolder::State::Installed)
        failure = dvk::programStart::execIn(folder);

    QApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    dvk::programIdentity::apply(app);
    dvk::installTranslations(app);
    dvk::installWindowBehaviour(app);
    if (!failure.isEmpty())
        return tell(failure);
    if (state == dvk::workingFolder::State::Foreign)
        return tell(QStringLiteral("%1 ya existe y no es una carpeta de trabajo de Dorvika Sellado: no se modifica.\n"
                                   "Indique otra carpeta en %2 (carpeta=...).")
                        .arg(QDir::toNativeSeparators(folder), dvk::workingFolder::settingFile()));

    dvk::FirstStartDialog firstStart(folder);
    if (firstStart.exec() != QDialog::Accepted)
        return 0;
    return tell(dvk::programStart::execIn(folder));
}
