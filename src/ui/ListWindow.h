#pragma once

#include "FieldEdit.h"
#include "ListColumn.h"
#include "ProcedureWindow.h"
#include "Table.h"
#include "Tables.h"

#include <QStyle>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTimer;

namespace dvk {

class ListView;
class ListWindow;
class PagedTableModel;

// A button a list adds to the machinery's own: in the window's row, or
// under the list on one tab only.
struct ListButton {
    QString text;
    QStyle::StandardPixmap icon = QStyle::SP_FileDialogContentsView;
    std::function<void(ListWindow &)> action;
    bool enabled = true;   // false while what it starts is not built
    bool onRecord = false; // acts on the highlighted record: disabled while the list is empty
};

// One sort order of a list, with the locator that jumps within it, the
// records it lets through and buttons of its own. What a tab may go
// without carries an initialiser, so {title, key} is a whole tab.
struct ListTab {
    QString title;
    QString keyName;
    QString prompt{};          // empty: the tab has no locator
    QString locatorField{};
    FieldFormat format = FieldFormat::text(1);
    std::optional<RowFilter> filter{};
    std::vector<ListButton> buttons{};
};

// What makes one list: its table, tabs, columns and the form it opens.
struct ListDefinition {
    QString procedure;
    QString title;
    TableId table = TableId::Rubros;
    std::vector<ListTab> tabs;
    std::vector<ListColumn> columns;
    QString banner;                       // "MOTOS" over the motorcycle twins
    std::vector<TableId> alsoOpen;        // tables the columns read besides the listed one
    std::function<ProcedureWindow *(std::shared_ptr<Session>)> form;
    // Asked before the form opens on a stored record to change or delete it
    // (the table's buffer holds it as stored); false leaves the record alone.
    std::function<bool(ListWindow &, const Record &, Request)> mayOpenForm;
    bool maintenance = true;              // the buttons to choose, add, change and delete
    std::vector<ListButton> buttons;      // in the window's row, before "Cerrar"
    // Re-reads when its window is activated and when another window or
    // station stored in the table, keeping the highlighted record.
    bool followsChanges = false;
    int minimumWidth = 420;
};

// A list of a table's records in the order of the active tab, with its
// locator, the buttons to choose, add, change and delete, and two modes:
// maintenance (from the frame) and selection (opened to pick a record).
class ListWindow : public ProcedureWindow {
    Q_OBJECT
public:
    ListWindow(std::shared_ptr<Session> session, ListDefinition definition, QWidget *parent = nullptr);

    bool prepare() override;
    bool selecting() const { return m_selecting; }

    void choose();
    void add();
    void change();
    void remove();
    // Moves the highlight to the first record at or after the locator's value.
    void locate();
    void setTab(int index);
    // Reads the list again, the highlighted record still highlighted when it is listed.
    void reload();

    PagedTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    ListView *listView() const { return m_list; }
    QTabBar *tabBar() const { return m_tabs; }
    FieldEdit *locator() const;
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }
    // A button of the definition's, by its text; nullptr when none.
    QPushButton *button(const QString &text) const;
    // The highlighted row, -1 when none.
    int currentRow() const;
    void selectRow(int row);

protected:
    // A record chosen in selection mode; the buffer holds it already.
    virtual void chosen(const Record &) {}
    Response closedResponse() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void runForm(Request request);
    void updateButtons();
    void reloadAndHighlight(const Record *written, int fallbackRow);
    QPushButton *addButton(QWidget *parent, const ListButton &definition);
    void followChanges();

    ListDefinition m_def;
    bool m_selecting = false;
    bool m_readFailureShown = false;
    PagedTableModel *m_model = nullptr;
    ListView *m_list = nullptr;
    QTableView *m_view = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_locators = nullptr;
    std::vector<FieldEdit *> m_locatorEdits;   // nullptr for a tab without a locator
    QStackedWidget *m_tabButtons = nullptr;
    std::vector<std::pair<QString, QPushButton *>> m_extraButtons;
    std::vector<QPushButton *> m_recordButtons;
    QTimer *m_changes = nullptr;
    std::int64_t m_changeMark = 0;
    bool m_followsActivation = false;
    QPushButton *m_choose = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace dvk
