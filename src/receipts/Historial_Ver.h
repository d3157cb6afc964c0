#pragma once

#include "Competence.h"
#include "Journal.h"
#include "ProcedureWindow.h"
#include "Record.h"

#include <QStringList>
#include <vector>

class QLabel;
class QPushButton;

namespace dvk {

class HeldRows;
class ListView;
class ListWindow;
class Settlements;
class ReceiptDates;

// "Historial" of one receipt, opened from its list on the highlighted one
// (`Historial_Ver`, `HistorialM_Ver`): its journal entries newest first, a
// row for each field an entry changed, the entry's time, station, user,
// procedure and action on its first row; an entry made after the period
// holding the receipt was liquidated says so.
class Historial_Ver : public ProcedureWindow {
    Q_OBJECT
public:
    Historial_Ver(std::shared_ptr<Session> session, Competence competence, Record receipt, QWidget *parent = nullptr);

    // Opens the history of the list's highlighted receipt beside it.
    static void open(ListWindow &list, Competence competence);

    bool prepare() override;
    // Room for every column at its width: the window opened by a list takes it.
    QSize sizeHint() const override;

    // The rows of entries read newest first.
    static std::vector<QStringList> rows(const std::vector<JournalEntry> &entries, const Settlements &settlements,
                                         ReceiptDates &dates);

    HeldRows *model() const { return m_rows; }
    ListView *listView() const { return m_list; }
    QLabel *note() const { return m_note; }
    QPushButton *closeButton() const { return m_close; }

    // The columns' headers, in order.
    static const QStringList &headers();

protected:
    // Qt opens a window at two thirds of the screen at most: wider, up to
    // the whole screen, when its columns need it.
    void showEvent(QShowEvent *event) override;

private:
    void build();

    Competence m_competence;
    Record m_receipt;
    HeldRows *m_rows = nullptr;
    ListView *m_list = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_close = nullptr;
    bool m_widened = false;
};

} // namespace dvk
