/*
 * Gives a backup window its folder entry and the button that browses for a folder. The program
 * state holds the only copy of the path: the entry reads and writes it there, the picker's result
 * goes there too, and folder() takes it from there. A derived form calls folderEntry while it
 * builds itself.
 */
#include "BackupFolderForm.h"

#include "BackupRun.h"
#include "DirectoryPicker.h"
#include "FieldEdit.h"
#include "ProgramState.h"

#include <QGridLayout>
#include <QStyle>
#include <QToolButton>

namespace dvk {

BackupFolderForm::BackupFolderForm(std::shared_ptr<Session> session, const QString &procedure, const QString &title,
                                   QWidget *parent)
    : ValueForm(std::move(session), procedure, title, parent)
{
}

// The path lasts only as long as the window, so the next one to open starts with an empty entry.
BackupFolderForm::~BackupFolderForm()
{
    state().setBackup(QString());
}

void BackupFolderForm::folderEntry(const QString &groupTitle)
{
    beginGroup(groupTitle);
    m_folder = entry(
        QString(), FieldFormat::freeText(255), FieldType::Text, 50,
        [this] { return std::optional<FieldValue>(state().backup()); },
        [this](const FieldValue &v) {
            state().setBackup(std::get<QString>(v));
            return QString();
        });
    m_folder->setObjectName(QStringLiteral("backup"));
    m_pick = new QToolButton(m_folder->parentWidget());
    m_pick->setObjectName(QStringLiteral("selectDirectory"));
    m_pick->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    m_pick->setToolTip(QStringLiteral("Elegir carpeta"));
    // Beside the entry, in the row the form gave it.
    if (auto *grid = qobject_cast<QGridLayout *>(m_folder->parentWidget()->layout())) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(m_folder), &row, &column, &rows, &columns);
        grid->addWidget(m_pick, row, column + 1, Qt::AlignLeft);
    }
    connect(m_pick, &QToolButton::clicked, this, &BackupFolderForm::pickFolder);
}

// The order is set once the base class has prepared the form. The test covers a form that never
// called folderEntry and so has neither widget.
bool BackupFolderForm::prepare()
{
    if (!ValueForm::prepare())
        return false;
    if (m_folder && m_pick)
        setTabOrder(m_folder, m_pick);
    return true;
}

QString BackupFolderForm::folder()
{
    return BackupRun::folderOf(state().backup());
}

void BackupFolderForm::pickFolder()
{
    QString variable = state().backup().trimmed();
    // Below the button: the window's top plus the button's top.
    const QWidget *frame = window();
    // Adds the form's offset in the window to the button's offset in the form: 30 and 120 give
    // 150.
    const int top = mapTo(frame, QPoint(0, 0)).y() + m_pick->mapTo(this, QPoint(0, 0)).y();
    const bool confirmed = DirectoryPicker::pick(variable, top, this);
    // The opening's rewrite counts even when cancelled.
    state().setBackup(variable);
    // The picker changed the state and not the entry, so the form is shown anew before the focus
    // moves.
    display();
    if (confirmed)
        m_folder->setFocus(Qt::OtherFocusReason);
    else
        m_pick->setFocus(Qt::OtherFocusReason);
}

} // namespace dvk
