/*
 * Shows a table's records under tabs that set the order and the filter, and lets the user pick a
 * record or open a form on it. prepare() must succeed first: it opens the tables, takes the
 * session's request, which decides between picking and maintaining, and builds the controls. From
 * then on the highlighted row leads to a record in the paged model, which is read again from the
 * table before it is chosen, changed or deleted. Forms share the session and the table's buffer
 * with the list; after a form the list is read again and the highlight placed anew.
 */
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
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace dvk {

// The base class is initialised before m_def, so it gets definition.procedure before the
// definition is moved away.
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
    // Taken before build(), which needs the mode to show the choose button and make it the
    // default.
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
        // Told from the event loop rather than in the middle of the model's read.
        // reloadAndHighlight() clears the flag, so a failure after a later re-read is told again.
        QTimer::singleShot(0, this, [m] { messages().show(m); });
    });
    m_list = new ListView(m_model, this);
    m_view = m_list->table();
    // ListView already filters this table's events, and Qt calls the filter installed last first:
    // Enter and typed letters are seen here before the list handles its own keys.
    m_view->installEventFilter(this);
    layout->addWidget(m_list, 1);

    m_locators = new QStackedWidget(this);
    bool anyLocator = false;
    for (const ListTab &tab : m_def.tabs) {
        auto *row = new QWidget(m_locators);
        m_locators->addWidget(row);
        if (tab.prompt.isEmpty()) {
            // The null entry keeps m_locatorEdits in step with the tabs and the stacked pages, so
            // one index serves all three.
            m_locatorEdits.push_back(nullptr);
            continue;
        }
        anyLocator = true;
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
        // editingFinished also comes when the entry loses the focus, as it can while the window
        // closes; no search or refusal should start then.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (!closing())
                locate();
        });
        rowLayout->addWidget(prompt);
        rowLayout->addWidget(edit);
        rowLayout->addStretch();
        m_locatorEdits.push_back(edit);
    }
    if (!anyLocator)
        m_locators->hide();
    layout->addWidget(m_locators);

    // Each tab's own buttons under the list, shown while it is the current one.
    bool anyTabButton = false;
    m_tabButtons = new QStackedWidget(this);
    for (const ListTab &tab : m_def.tabs) {
        auto *page = new QWidget(m_tabButtons);
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        for (const ListButton &b : tab.buttons) {
            row->addWidget(addButton(page, b));
            anyTabButton = true;
        }
        row->addStretch();
        m_tabButtons->addWidget(page);
    }
    if (anyTabButton)
        layout->addWidget(m_tabButtons);
    else
        m_tabButtons->hide();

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
    for (QPushButton *b : {m_add, m_change, m_delete})
        b->setVisible(m_def.maintenance);
    for (const ListButton &b : m_def.buttons)
        buttons->addWidget(addButton(this, b));
    buttons->addStretch();
    m_close = button(QStringLiteral("Ce&rrar"), QStyle::SP_DialogCloseButton);
    layout->addLayout(buttons);
    // Without the maintenance buttons a selecting list hides this one too; Enter and a
    // double-click still choose.
    m_choose->setVisible(m_selecting && m_def.maintenance);
    m_choose->setDefault(m_selecting);

    connect(m_choose, &QPushButton::clicked, this, &ListWindow::choose);
    connect(m_add, &QPushButton::clicked, this, &ListWindow::add);
    connect(m_change, &QPushButton::clicked, this, &ListWindow::change);
    connect(m_delete, &QPushButton::clicked, this, &ListWindow::remove);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { m_selecting ? choose() : change(); });
    // Connected only now: adding the first tab above already emits currentChanged, and setTab()
    // needs the model and both stacks.
    connect(m_tabs, &QTabBar::currentChanged, this, &ListWindow::setTab);

    // Every tab's locator is in the chain; those of the other tabs are
    // hidden, so the focus only ever stops at the current one.
    std::vector<QWidget *> chain{m_tabs};
    for (FieldEdit *edit : m_locatorEdits)
        if (edit)
            chain.push_back(edit);
    chain.push_back(m_view);
    // A tab's buttons have their page as parent, those in the window's row the window itself. The
    // two loops tell them apart by this, so Tab reaches the buttons in the order they are laid
    // out.
    for (const auto &[text, b] : m_extraButtons)
        if (b->parentWidget() != this)
            chain.push_back(b);
    for (QPushButton *b : {m_choose, m_add, m_change, m_delete})
        chain.push_back(b);
    for (const auto &[text, b] : m_extraButtons)
        if (b->parentWidget() == this)
            chain.push_back(b);
    chain.push_back(m_close);
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // The definition must have at least one tab. The tab bar and both stacks already stand on the
    // first, so only the model is set to it here.
    m_model->setOrder(m_def.tabs.front().keyName, m_def.tabs.front().filter);
    connect(m_model, &PagedTableModel::reread, this, &ListWindow::updateButtons);
    selectRow(0);
    updateButtons();
    // Columns totalling 500 give a width of 540; columns totalling 300 would give 340, so the
    // default minimum of 420 applies.
    resize(std::max(m_list->columnsWidth() + 40, m_def.minimumWidth), 420);
    if (m_def.followsChanges)
        followChanges();
}

QPushButton *ListWindow::addButton(QWidget *parent, const ListButton &definition)
{
    auto *b = new QPushButton(style()->standardIcon(definition.icon), definition.text, parent);
    b->setAutoDefault(false);
    b->setEnabled(definition.enabled);
    connect(b, &QPushButton::clicked, this, [this, action = definition.action] {
        if (action)
            action(*this);
    });
    m_extraButtons.emplace_back(definition.text, b);
    // A button defined as disabled stays out of this list, or updateButtons() would enable it as
    // soon as the list had a record.
    if (definition.onRecord && definition.enabled)
        m_recordButtons.push_back(b);
    return b;
}

// The text must match exactly, the & of the shortcut included. If two buttons share a text the one
// added first is returned, and tab buttons are added before the window's.
QPushButton *ListWindow::button(const QString &text) const
{
    for (const auto &[t, b] : m_extraButtons)
        if (t == text)
            return b;
    return nullptr;
}

void ListWindow::followChanges()
{
    // Another window or station that stores in the table is seen within a
    // second; asking the file costs a few microseconds.
    m_changeMark = session().table(m_def.table).changeMark();
    m_changes = new QTimer(this);
    m_changes->setInterval(1000);
    connect(m_changes, &QTimer::timeout, this, [this] {
        const std::int64_t mark = session().table(m_def.table).changeMark();
        if (mark != m_changeMark) {
            // Stored before the reload, so that a change arriving while the list is being read
            // still differs from the mark at the next tick.
            m_changeMark = mark;
            reload();
        }
    });
    m_changes->start();
}

// The sub-window is looked for here because it is the parent only once the window has been placed
// in one. The flag keeps later shows from connecting again, which would reload the list several
// times per activation.
void ListWindow::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // Back in this window, the list shows what was stored meanwhile.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && m_def.followsChanges && !m_followsActivation) {
        m_followsActivation = true;
        connect(frame, &QMdiSubWindow::aboutToActivate, this, &ListWindow::reload);
    }
    focusWhenShown(m_view);
}

// Null before build(), when there are no tabs or entries yet, and for a tab without a locator;
// callers must check.
FieldEdit *ListWindow::locator() const
{
    const int i = m_tabs ? m_tabs->currentIndex() : 0;
    return i >= 0 && size_t(i) < m_locatorEdits.size() ? m_locatorEdits[size_t(i)] : nullptr;
}

// Counts rows of the whole list, as the model does, not rows of m_view, which holds a window of
// them: with that window starting at row 1000, the view's row 5 is 1005 here.
int ListWindow::currentRow() const
{
    return m_list->highlightedRow();
}

void ListWindow::selectRow(int row)
{
    m_list->highlightRow(row);
}

void ListWindow::updateButtons()
{
    const bool any = m_model->rowCount() > 0;
    m_change->setEnabled(any);
    m_delete->setEnabled(any);
    m_choose->setEnabled(any);
    for (QPushButton *b : m_recordButtons)
        b->setEnabled(any);
}

// Runs when the tab bar changes and does not move the bar itself. To switch tabs from code set the
// bar's index, since locator() and locate() go by it.
void ListWindow::setTab(int index)
{
    if (index < 0 || size_t(index) >= m_def.tabs.size())
        return;
    // The highlighted record stays highlighted in the new order.
    std::optional<Record> current;
    if (const Record *r = m_model->recordAt(currentRow()))
        current = *r;
    m_locators->setCurrentIndex(index);
    m_tabButtons->setCurrentIndex(index);
    m_model->setOrder(m_def.tabs[size_t(index)].keyName, m_def.tabs[size_t(index)].filter);
    // A record the new tab's filter leaves out has no row there, and the highlight goes to the
    // first row.
    const int row = current ? m_model->rowOf(*current) : 0;
    selectRow(row < 0 ? 0 : row);
}

// Searches with a blank record that has only the locator's field filled in. Text the format cannot
// read, or a value the field refuses, shows a note at the entry and leaves the highlight where it
// was.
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
            // Enter is used up even when the list is empty, so it never goes on to press a default
            // button.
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
                // Clears a selection made while the focus settles; otherwise the second letter
                // would replace the first, and typing "ab" would leave "b".
                QTimer::singleShot(0, edit, [edit] { edit->deselect(); edit->end(false); });
            }
            // Used up without a locator too, which keeps the view's own search by typing from
            // moving the highlight.
            return true;
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

Response ListWindow::closedResponse() const
{
    return m_selecting ? Response::Cancelled : Response::Completed;
}

// Fetches the row again by its id, since the model's copy may be older than the file. The fetch
// fills the table's buffer, which is what chosen() receives. A record deleted meanwhile only
// refreshes the list, and the window stays open.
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

// Insert starts from a cleared buffer; the other requests fetch the highlighted record into it and
// ask mayOpenForm first. The form then works on that same buffer.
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
        if (m_def.mayOpenForm && !m_def.mayOpenForm(*this, t.buffer(), request)) {
            m_view->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Set only after the last early return, so no request is left in the session when no form
    // opens.
    session().setRequest(request);
    const Response response = ProcedureWindow::runModal(m_def.form(sharedSession()), this);
    // Copied because the model reads through the same table, and the reload could overwrite the
    // buffer before the record is looked for.
    const Record written = t.buffer();
    // A stored record is followed to wherever its key now places it. After a deletion or a
    // cancelled form the row number is kept instead, so deleting row 7 highlights the record that
    // came after it.
    reloadAndHighlight(response == Response::Completed && request != Request::Delete ? &written : nullptr,
                       row);
    m_view->setFocus(Qt::OtherFocusReason);
}

void ListWindow::reload()
{
    std::optional<Record> current;
    if (const Record *r = m_model->recordAt(currentRow()))
        current = *r;
    reloadAndHighlight(current ? &*current : nullptr, currentRow());
}

// A null record, or one no longer listed, falls back to the row number, with -1 taken as 0.
// ListView limits a row past the end: after deleting row 9, the last of ten, row 9 is asked for
// and row 8 highlighted.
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
// Deleting opens the form as well, with its own request; nothing in this class removes the record
// itself.
void ListWindow::remove() { runForm(Request::Delete); }

} // namespace dvk
