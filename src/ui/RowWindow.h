#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace dvk {

class ListRows;

// A list's rows as Qt's view is given them: at most `rows` consecutive rows
// of the list from an offset. Qt's view keeps a header item for every row it
// is given and makes and walks them all whenever it takes a model, which at a
// million receipts costs more than the opening itself; a window of them
// costs what a year's list does. A list that fits is shown whole, offset 0.
class RowWindow : public QAbstractTableModel {
    Q_OBJECT
public:
    RowWindow(ListRows *list, int rows, QObject *parent = nullptr);

    // The list's rows, 0 once the list is gone.
    int listRowCount() const;
    int offset() const { return m_offset; }
    int capacity() const { return m_capacity; }
    // Whether rows of the list lie outside the window.
    bool partial() const;
    // The first offset whose window holds `listRow` as near its middle as the list allows.
    int offsetAround(int listRow) const;
    // Moves the window. The view's highlight stays on its row of the window,
    // now another record: moving it is the caller's.
    void setOffset(int offset);

    // The window's rows whose list page is held, for measuring without reading.
    std::vector<int> loadedRows() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int clamped(int offset) const;
    void followRowCount();
    void followChangedRows(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    ListRows *m_list;   // nullptr once destroyed: a view may outlive its list
    int m_capacity;
    int m_offset = 0;
    int m_rows = 0;
};

} // namespace dvk
