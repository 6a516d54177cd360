#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <stdexcept>

namespace vestra {

namespace db {
class Connection;
}

// The date-range costing (货品成本计算与分摊): from the closing runs'
// lines at the start (opening costs), the goods receipts and, when asked,
// the stock adjustments of [start, end) it builds the cost list cpcbb, and
// per product a moving weighted average through the range, written into the
// sales and transfer lines of the range and into the product archive.
// Nothing before the start is touched: the first interval of a product
// begins at the start.
//
// The start is a closing date: the runs' closing stock is the stock at that
// date, and the cost list's rows of the range (its opening rows dated at the
// start among them) are replaced when the range is costed again. A start
// that is no closing date is refused, naming the closing date before it.
class RangeCosting {
public:
    // A run refused before it started (no closing to open from); nothing written.
    class Refused : public std::runtime_error {
    public:
        explicit Refused(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
        QString message() const { return m_message; }

    private:
        QString m_message;
    };

    explicit RangeCosting(db::Connection &connection) : m_connection(connection) {}

    // One unit of work: the cost list and every price, or nothing.
    // progress(index, count) is called per product. The number of products
    // costed.
    int run(const QDate &start, const QDate &end, bool withAdjustments,
            const std::function<void(int, int)> &progress = {});

    // The latest closing date of any warehouse (invalid when there is none):
    // the start the window proposes.
    QDate latestClosing();

    // The cost list statement (also the benchmark's subject).
    QString costListStatement(const QDate &opening, const QDate &start, const QDate &end, bool withAdjustments) const;

private:
    db::Connection &m_connection;
};

} // namespace vestra
