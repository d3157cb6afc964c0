#pragma once

#include "FieldEdit.h"
#include "ListColumn.h"
#include "ProcedureWindow.h"
#include "Tables.h"

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;

namespace dvk {

class PagedTableModel;

// One sort order of a list, with the locator that jumps within it.
struct ListTab {
    QString title;
    QString keyName;
    QString prompt;
    QString locatorField;
    FieldFormat format;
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

    PagedTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QTabBar *tabBar() const { return m_tabs; }
    FieldEdit *locator() const;
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }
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

    ListDefinition m_def;
    bool m_selecting = false;
    bool m_readFailureShown = false;
    PagedTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_locators = nullptr;
    std::vector<FieldEdit *> m_locatorEdits;
    QPushButton *m_choose = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace dvk
