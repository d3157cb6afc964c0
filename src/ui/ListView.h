#pragma once

#include <QFrame>

class QScrollBar;
class QTableView;

namespace dvk {

class ListRows;
class RowWindow;

// The list control every list window shows: whole rows, centred headers,
// resizable columns at their designed widths, auto-size on a header
// double-click, and Enter left to the window (it chooses or opens the row).
//
// Qt's view is given a window of the list's rows (see RowWindow) and the
// scroll bar beside it is the list's own, over every row; the window follows
// the scroll bar, the keys and the highlight, so a list longer than the window
// reads and moves as one. Rows here are the list's rows.
class ListView : public QFrame {
    Q_OBJECT
public:
    // Qt's view takes a window of this size in about a millisecond.
    static constexpr int defaultWindowRows = 1 << 16;

    explicit ListView(ListRows *list, QWidget *parent = nullptr, int windowRows = defaultWindowRows);

    QTableView *table() const { return m_table; }
    QScrollBar *scrollBar() const { return m_bar; }
    // The columns' total width at their designed widths.
    int columnsWidth() const { return m_columnsWidth; }

    // The highlighted row; -1 when none.
    int highlightedRow() const;
    // Highlights a row (the last one when past the end) and scrolls to it; none in an empty list.
    void highlightRow(int row);
    // The list's row at the top of the view.
    int firstVisibleRow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followTable();
    void scrollListTo(int row);
    void moveWindow(int offset);
    void recentreIfNearEdge();
    int edgeMargin() const;

    RowWindow *m_window;
    QTableView *m_table;
    QScrollBar *m_bar;
    int m_columnsWidth = 0;
    // The highlighted row while the window is away from it.
    int m_heldRow = -1;
    bool m_following = false;
    bool m_recentrePending = false;
};

} // namespace dvk
