#include "ListWindow.h"

#include "ListView.h"
#include "MessageService.h"
#include "PagedTableModel.h"
#include "RefusalNote.h"
#include "TableOpening.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace dvk {

ListWindow::ListWindow(std::shared_ptr<Session> session, ListDefinition definition, QWidget *parent)
    : ProcedureWindow(std::move(session), definition.procedure, parent), m_def(std::move(definition))
{
    setWindowTitle(m_def.title);
}

bool ListWindow::prepare()
{
    std::vector<TableId> tables{m_def.table};
    tables.insert(tables.end(), m_def.alsoOpen.begin(), m_def.alsoOpen.end());
    for (TableId id : tables)
        if (!openTables(session(), {id}))
            return false;
    m_selecting = session().takeRequest() == Request::Select;
    session().setResponse(Response::Cancelled);
    build();
    return true;
}

void ListWindow::build()
{
    auto *layout = new QVBoxLayout(this);
    if (!m_def.banner.isEmpty()) {
        layout->addWidget(banner(m_def.banner));
    }

    m_tabs = new QTabBar(this);
    for (const ListTab &tab : m_def.tabs)
        m_tabs->addTab(tab.title);
    layout->addWidget(m_tabs);

    m_model = new PagedTableModel(session().table(m_def.table), m_def.columns, this);
    connect(m_model, &PagedTableModel::readFailed, this, [this](const StandardMessage &m) {
        // One read failure is worth telling; a page after page of them is not.
        if (m_readFailureShown)
            return;
        m_readFailureShown = true;
        QTimer::singleShot(0, this, [m] { messages().show(m); });
    });
    int totalWidth = 0;
    m_view = createListView(this, m_model, &totalWidth);
    m_view->installEventFilter(this);
    layout->addWidget(m_view, 1);

    m_locators = new QStackedWidget(this);
    for (const ListTab &tab : m_def.tabs) {
        auto *row = new QWidget(m_locators);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);   // room for the focus marker between prompt and entry
        auto *prompt = new QLabel(tab.prompt, row);
        const TableDef &def = tableDef(m_def.table);
        const int field = def.fieldIndex(tab.locatorField);
        auto *edit = new FieldEdit(tab.format, def.fields[size_t(field)].type, row);
        edit->setObjectName(QStringLiteral("locator_") + tab.locatorField);
        prompt->setBuddy(edit);
        const int chars = std::min(tab.format.width(), 40);
        edit->fitWidth(chars);
        connect(edit, &QLineEdit::editingFinished, this, &ListWindow::locate);
        rowLayout->addWidget(prompt);
        rowLayout->addWidget(edit);
        rowLayout->addStretch();
        m_locators->addWidget(row);
        m_locatorEdits.push_back(edit);
    }
    layout->addWidget(m_locators);

    auto *buttons = new QHBoxLayout;
    QStyle *s = style();
    auto button = [&](const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(s->standardIcon(icon), text, this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_choose = button(QStringLiteral("&Elegir"), QStyle::SP_DialogApplyButton);
    m_add = button(QStringLiteral("&Agregar"), QStyle::SP_FileDialogNewFolder);
    m_change = button(QStringLiteral("&Corregir"), QStyle::SP_FileDialogContentsView);
    m_delete = button(QStringLiteral("&Eliminar"), QStyle::SP_TrashIcon);
    buttons->addStretch();
    m_close = button(QStringLiteral("Cerrar"), QStyle::SP_DialogCloseButton);
    layout->addLayout(buttons);
    m_choose->setVisible(m_selecting);
    m_choose->setDefault(m_selecting);

    connect(m_choose, &QPushButton::clicked, this, &ListWindow::choose);
    connect(m_add, &QPushButton::clicked, this, &ListWindow::add);
    connect(m_change, &QPushButton::clicked, this, &ListWindow::change);
    connect(m_delete, &QPushButton::clicked, this, &ListWindow::remove);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { m_selecting ? choose() : change(); });
    connect(m_tabs, &QTabBar::currentChanged, this, &ListWindow::setTab);

    setTabOrder(m_tabs, m_locatorEdits.empty() ? static_cast<QWidget *>(m_view) : m_locatorEdits.front());
    if (!m_locatorEdits.empty())
        setTabOrder(m_locatorEdits.front(), m_view);
    setTabOrder(m_view, m_choose);
    setTabOrder(m_choose, m_add);
    setTabOrder(m_add, m_change);
    setTabOrder(m_change, m_delete);
    setTabOrder(m_delete, m_close);

    m_model->setKey(m_def.tabs.front().keyName);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListWindow::updateButtons);
    selectRow(0);
    updateButtons();
    resize(std::max(totalWidth + 40, 420), 420);
}

void ListWindow::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    QTimer::singleShot(0, m_view, [view = m_view] { view->setFocus(Qt::OtherFocusReason); });
}

FieldEdit *ListWindow::locator() const
{
    const int i = m_tabs ? m_tabs->currentIndex() : 0;
    return i >= 0 && size_t(i) < m_locatorEdits.size() ? m_locatorEdits[size_t(i)] : nullptr;
}

int ListWindow::currentRow() const
{
    return highlightedRow(m_view);
}

void ListWindow::selectRow(int row)
{
    highlightRow(m_view, row);
}

void ListWindow::updateButtons()
{
    const bool any = m_model->rowCount() > 0;
    m_change->setEnabled(any);
    m_delete->setEnabled(any);
    m_choose->setEnabled(any);
}

void ListWindow::setTab(int index)
{
    if (index < 0 || size_t(index) >= m_def.tabs.size())
        return;
    // The highlighted record stays highlighted in the new order.
    std::optional<Record> current;
    if (const Record *r = m_model->recordAt(currentRow()))
        current = *r;
    m_locators->setCurrentIndex(index);
    m_model->setKey(m_def.tabs[size_t(index)].keyName);
    const int row = current ? m_model->rowOf(*current) : 0;
    selectRow(row < 0 ? 0 : row);
}

void ListWindow::locate()
{
    FieldEdit *edit = locator();
    if (!edit)
        return;
    const FieldFormat::Reading reading = edit->reading();
    if (!reading.value) {
        RefusalNote::show(edit, reading.refusal);
        return;
    }
    const ListTab &tab = m_def.tabs[size_t(m_tabs->currentIndex())];
    Record probe(tableDef(m_def.table));
    try {
        probe.setValue(probe.def().fieldIndex(tab.locatorField), *reading.value);
    } catch (const FieldError &e) {
        RefusalNote::show(edit, QString::fromUtf8(e.what()));
        return;
    }
    selectRow(m_model->locate(probe));
}

bool ListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_model->rowCount() > 0)
                m_selecting ? choose() : change();
            return true;
        }
        const QString typed = key->text();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && typed.size() == 1 && typed.at(0).isPrint() && typed != QLatin1String(" ")) {
            // Typing in the list starts a search in the locator.
            if (FieldEdit *edit = locator()) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->setText(typed);
                edit->setCursorPosition(edit->text().size());
                edit->deselect();
                QTimer::singleShot(0, edit, [edit] { edit->deselect(); edit->end(false); });
            }
            return true;
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

Response ListWindow::closedResponse() const
{
    return m_selecting ? Response::Cancelled : Response::Completed;
}

void ListWindow::choose()
{
    const Record *r = m_model->recordAt(currentRow());
    if (!r)
        return;
    Table &t = session().table(m_def.table);
    const Result read = t.fetchRow(r->rowId());
    if (read.isFailed()) {
        messages().show(read.error());
        return;
    }
    if (read.isMissing()) {
        reloadAndHighlight(nullptr, currentRow());
        return;
    }
    chosen(t.buffer());
    finish(Response::Completed);
}

void ListWindow::runForm(Request request)
{
    if (!m_def.form)
        return;
    Table &t = session().table(m_def.table);
    const int row = currentRow();
    if (request == Request::Insert) {
        t.clearBuffer();
    } else {
        const Record *r = m_model->recordAt(row);
        if (!r)
            return;
        const Result read = t.fetchRow(r->rowId());
        if (read.isFailed()) {
            messages().show(read.error());
            return;
        }
        if (read.isMissing()) {   // deleted at another station meanwhile
            reloadAndHighlight(nullptr, row);
            return;
        }
    }
    session().setRequest(request);
    const Response response = ProcedureWindow::runModal(m_def.form(sharedSession()), this);
    const Record written = t.buffer();
    reloadAndHighlight(response == Response::Completed && request != Request::Delete ? &written : nullptr,
                       row);
    m_view->setFocus(Qt::OtherFocusReason);
}

void ListWindow::reloadAndHighlight(const Record *written, int fallbackRow)
{
    m_readFailureShown = false;
    m_model->reload();
    int row = written ? m_model->rowOf(*written) : -1;
    if (row < 0)
        row = std::max(0, fallbackRow);
    selectRow(row);
    updateButtons();
}

void ListWindow::add() { runForm(Request::Insert); }
void ListWindow::change() { runForm(Request::Change); }
void ListWindow::remove() { runForm(Request::Delete); }

} // namespace dvk
