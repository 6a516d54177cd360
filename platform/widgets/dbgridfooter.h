#pragma once
#include <QWidget>

namespace vestra::widgets {

class DBGrid;

// The totals line under a DBGrid's rows: one cell per column, aligned with
// the column titles and scrolled with them, showing the column's footer
// value. The grid computes the values once per data change; painting only
// reads them.
class DBGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit DBGridFooter(DBGrid *grid);

    int preferredHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DBGrid *m_grid;
    bool m_scheduled = false;
};

} // namespace vestra::widgets
