#pragma once

#include <QObject>

class QTableView;

namespace dvk {

// Double-clicking a column's header sizes the column to its widest content:
// the header text and the display text of every row the list holds now
// (of a paged list, the pages read so far), trimmed of blanks. A
// double-click anywhere else keeps its meaning.
class ColumnAutoSize : public QObject {
    Q_OBJECT
public:
    // The helper lives as long as the view.
    static void install(QTableView *view);

    // The width that fits the column's widest content.
    static int fittingWidth(const QTableView *view, int column);
    // What a cell adds to the width of its text.
    static int cellMargin(const QTableView *view);

private:
    explicit ColumnAutoSize(QTableView *view);
};

} // namespace dvk
