/*
 * Shows the archives in a list and gives back the one picked. choose runs the dialog modally;
 * Enter, a double click and the button all lead to ArchiveChooser::accept, which closes it only on
 * a row whose entry has a manifest. Rows and m_entries share one order, and the row number is the
 * sole link between them, so the list must not be sorted or filtered by itself.
 */
#include "ArchiveChooser.h"

#include "KeyboardNavigation.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dvk {

namespace {

// Also the caption of the message that accept shows.
const QString title = QStringLiteral("Elegir el respaldo");

// Enter picks the row; it does not reach the dialog a second time.
class ArchiveList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Accepting the event keeps it from travelling on to the dialog, whose default button would
    // answer the same key. accept is virtual, so this call reaches ArchiveChooser::accept and its
    // check of the row.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            if (auto *dialog = qobject_cast<QDialog *>(window()))
                dialog->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

// Groups thousands by commas whatever the system's locale: 12345 becomes "12,345".
QString count(std::int64_t n)
{
    return QLocale(QLocale::English).toString(qlonglong(n));
}

} // namespace

// Takes over the entries and adds one row for each in the same order, which accept and chosen rely
// on when they turn a row number into an entry.
ArchiveChooser::ArchiveChooser(std::vector<ArchiveCatalog::Entry> entries, QWidget *parent)
    : QDialog(parent), m_entries(std::move(entries)), m_list(new ArchiveList(this))
{
    setObjectName(QStringLiteral("ArchiveChooser"));
    setWindowTitle(title);
    m_list->setObjectName(QStringLiteral("archives"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->setProperty(KeyboardNavigation::keepsEnterProperty, true);
    m_list->setHeaderLabels({QStringLiteral("Respaldo"), QStringLiteral("Fecha y hora"), QStringLiteral("Registro"),
                             QStringLiteral("Recibos autos"), QStringLiteral("Recibos motos"), QStringLiteral("Carpeta")});
    for (const ArchiveCatalog::Entry &e : m_entries) {
        const QFileInfo file(e.file);
        auto *row = new QTreeWidgetItem(m_list);
        row->setText(0, file.fileName());
        row->setText(1, e.madeAt().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        // Only an entry with a manifest has a registry and receipt counts. Otherwise the reason
        // stands greyed in the registry column and both counts stay blank.
        if (e.manifest) {
            row->setText(2, QStringLiteral("%1 %2").arg(e.manifest->registryCode).arg(e.manifest->registryName));
            row->setText(3, count(e.manifest->receiptCount(QStringLiteral("AUTOS"))));
            row->setText(4, count(e.manifest->receiptCount(QStringLiteral("MOTOS"))));
            row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            row->setText(2, QStringLiteral("No se puede usar: %1").arg(e.problem));
            row->setForeground(2, palette().brush(QPalette::Disabled, QPalette::Text));
        }
        row->setText(5, QDir::toNativeSeparators(file.absolutePath()));
    }
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->resizeColumnToContents(c);
    // The columns' width plus 40 pixels, held to 1000: columns of 700 ask for 740, columns of 980
    // for 1000. It must follow the resizing above, which sets the header's length.
    m_list->setMinimumSize(std::min(m_list->header()->length() + 40, 1000), 260);
    // The newest usable one highlighted: the one a clerk most often wants.
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[size_t(i)].manifest) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            break;
        }
    // With no usable entry the first row is highlighted all the same, so accept can tell why it
    // cannot be used. An empty list has no current row.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *pick = buttons->addButton(QStringLiteral("&Recuperar"), QDialogButtonBox::AcceptRole);
    pick->setObjectName(QStringLiteral("pick"));
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    // Goes to this class's accept, so the button can leave the dialog open when the row is
    // unusable.
    connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &ArchiveChooser::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    m_list->setFocus();
}

// The row number is -1 when nothing is current, and that is tested before it becomes an index.
std::optional<ArchiveCatalog::Entry> ArchiveChooser::chosen() const
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || !m_entries[size_t(row)].manifest)
        return std::nullopt;
    return m_entries[size_t(row)];
}

// Closes the dialog only for a usable row. With no row it does nothing; with an unusable one it
// tells the problem and returns the focus to the list for another choice.
void ArchiveChooser::accept()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0)
        return;
    const ArchiveCatalog::Entry &e = m_entries[size_t(row)];
    if (!e.manifest) {
        messages().ask(OwnMessage{QStringLiteral("%1 no se puede recuperar: %2.")
                                      .arg(QDir::toNativeSeparators(e.file), e.problem),
                                  title, OwnMessage::Icon::Exclamation, QString(), 1},
                       this);
        m_list->setFocus();
        return;
    }
    QDialog::accept();
}

// The entry is returned by value, since the dialog and its entries are gone once this returns.
std::optional<ArchiveCatalog::Entry> ArchiveChooser::choose(std::vector<ArchiveCatalog::Entry> entries, QWidget *parent)
{
    ArchiveChooser dialog(std::move(entries), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

} // namespace dvk
