/*
 * Shows one folder of a FolderWalk at a time and lets the user move through it. Each move, whether
 * by row, by the up button or by drive, first changes m_walk and then calls fill(), which redraws
 * everything from it; the widgets hold no position of their own. Accepting copies the walk's
 * current path into the caller's variable.
 */
#include "DirectoryPicker.h"

#include "KeyboardNavigation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace dvk {

namespace {

QIcon driveIcon(const QStyle *style, Drive::Kind kind)
{
    switch (kind) {
    case Drive::Kind::Removable: return style->standardIcon(QStyle::SP_DriveFDIcon);
    case Drive::Kind::Fixed: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case Drive::Kind::Network: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case Drive::Kind::Cd: return style->standardIcon(QStyle::SP_DriveCDIcon);
    case Drive::Kind::Ram: return style->standardIcon(QStyle::SP_ComputerIcon);
    }
    // Reached only by a value outside the listed kinds, which gets an empty icon.
    return {};
}

// Enter chooses the row, as a double click does, and is not taken for "&Aceptar".
class FolderTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            // The picker's slot refills the tree and so deletes this item: nothing may use it
            // after the emit.
            emit itemActivated(currentItem(), 0);
            event->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

} // namespace

// Keeps a reference to `variable`, not a copy, so the caller's string must outlive the dialog.
DirectoryPicker::DirectoryPicker(QString &variable, std::vector<Drive> drives, QWidget *parent)
    : QDialog(parent), m_variable(variable), m_walk(std::move(drives)), m_path(new QLabel(this)),
      m_folders(new FolderTree(this)), m_driveIcon(new QLabel(this)), m_driveList(new QComboBox(this))
{
    setObjectName(QStringLiteral("DirectoryPicker"));
    setWindowTitle(QStringLiteral("Elegir carpeta"));
    m_path->setObjectName(QStringLiteral("currentPath"));
    m_folders->setObjectName(QStringLiteral("folders"));
    m_folders->setHeaderHidden(true);
    m_folders->setRootIsDecorated(false);
    m_folders->setItemsExpandable(false);
    m_folders->setMinimumSize(300, 240);
    m_folders->setProperty(KeyboardNavigation::keepsEnterProperty, true);
    auto *up = new QToolButton(this);
    up->setObjectName(QStringLiteral("previousLevel"));
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setToolTip(QStringLiteral("Nivel anterior"));
    m_driveList->setObjectName(QStringLiteral("drives"));
    m_driveList->setToolTip(QStringLiteral("Elegir unidad"));
    // Added in the order of drives(), so that an index in the list is also the index of the drive.
    for (const Drive &d : m_walk.drives())
        m_driveList->addItem(driveIcon(style(), d.kind), d.root);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_path, 0, 0, 1, 3);
    layout->addWidget(m_folders, 1, 0, 1, 3);
    layout->addWidget(m_driveIcon, 2, 0);
    layout->addWidget(up, 2, 1);
    layout->addWidget(m_driveList, 2, 2);
    layout->addWidget(buttons, 3, 0, 1, 3);
    setTabOrder(m_folders, up);
    setTabOrder(up, m_driveList);
    setTabOrder(m_driveList, ok);
    setTabOrder(ok, cancel);

    connect(m_folders, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { chooseRow(item); });
    connect(up, &QToolButton::clicked, this, [this] {
        m_walk.previousLevel();
        fill();
    });
    // activated comes only from the user's choice, not from setCurrentIndex(), so fill() can set
    // the list without starting another round.
    connect(m_driveList, &QComboBox::activated, this, [this](int index) {
        m_walk.chooseDrive(index);
        fill();
        m_folders->setFocus();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &DirectoryPicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Comes after the widgets and connections are made, because fill() writes to all of them.
    m_walk.open(m_variable);
    fill();
    m_folders->setFocus();
}

void DirectoryPicker::fill()
{
    m_path->setText(m_walk.currentPath());
    m_folders->clear();
    // The current folder is the single top row and its subfolders are its children, in the order
    // of m_walk.folders(); chooseRow() counts on both.
    auto *current = new QTreeWidgetItem(m_folders, {m_walk.currentRow()});
    current->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    for (const QString &name : m_walk.folders()) {
        auto *row = new QTreeWidgetItem(current, {name});
        row->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    // The user cannot expand rows in this tree, so the subfolders would stay hidden without this.
    current->setExpanded(true);
    m_folders->setCurrentItem(current);
    // A negative index leaves the list with no selection, and must not reach drives().
    const int drive = m_walk.currentDrive();
    m_driveList->setCurrentIndex(drive);
    if (drive >= 0)
        m_driveIcon->setPixmap(driveIcon(style(), m_walk.drives()[size_t(drive)].kind).pixmap(32, 32));
}

void DirectoryPicker::chooseRow(QTreeWidgetItem *item)
{
    QTreeWidgetItem *top = m_folders->topLevelItem(0);
    // The walk counts the current folder as row 0 and the subfolders from 1: the third subfolder
    // has child index 2 and is row 3.
    m_walk.choose(item == top ? 0 : top->indexOfChild(item) + 1);
    fill();
}

void DirectoryPicker::accept()
{
    // The only place where the dialog itself assigns the variable; rejecting goes straight to
    // QDialog and skips it.
    m_variable = m_walk.currentPath();
    QDialog::accept();
}

void DirectoryPicker::place(int verticalPosition)
{
    if (verticalPosition == 0)
        return;
    // The window is not shown yet, so its size must be settled before it is used for centring and
    // for the bottom edge.
    adjustSize();
    // Without a parent, heights count from the top of the screen coordinates and x stays as it is.
    const QWidget *frame = parentWidget() ? parentWidget()->window() : nullptr;
    const int origin = frame ? frame->mapToGlobal(QPoint(0, 0)).y() : 0;
    const int x = frame ? frame->mapToGlobal(QPoint(0, 0)).x() + (frame->width() - width()) / 2 : pos().x();
    // With the frame's origin at 50, a position of 100 puts the top at 50 + 100 + 30 = 180. A
    // position of -400 with a window 200 high gives 50 + 400 - 5 - 200 = 245, so the bottom is at
    // 445.
    if (verticalPosition > 0)
        move(x, origin + verticalPosition + 30);
    else
        move(x, origin - verticalPosition - 5 - frameGeometry().height());
}

bool DirectoryPicker::pick(QString &variable, int verticalPosition, QWidget *parent, std::vector<Drive> drives)
{
    DirectoryPicker picker(variable, std::move(drives), parent);
    picker.place(verticalPosition);
    return picker.exec() == QDialog::Accepted;
}

} // namespace dvk
