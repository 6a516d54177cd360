#pragma once
#include "framework/conditionpicks.h"
#include "framework/ufrmorderquery.h"
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QGridLayout;
class QSplitter;

namespace vestra {

class ReportChart;

// --- Conditions ---------------------------------------------------------------
// (ConditionOf, PairCondition, BoundsCondition and CaptionText on texts come
// with the condition boxes' helpers.)

class ReportBox;
// The pair rule over two boxes: a box counts as given when it shows a text.
QString PairCondition(const QString &column, const ReportBox *from, const ReportBox *to,
                      const QString &singleOp = QStringLiteral("="), const QString &singleSuffix = {});
// The bounds over two boxes.
QString BoundsCondition(const QString &column, const ReportBox *from, const ReportBox *to);

// --- Statements ------------------------------------------------------------------

// A summary by product: the lines (`linesFrom`, "from ... D ...", with the
// conditions) grouped by D.item first, and the product's name (C.pm) joined
// to the groups after, so the archive is read once per product instead of
// once per line. `figures` are the aggregates ("sum(...) as a,..."), `names`
// their aliases in order. Columns: item, pm, then the figures.
QString ProductSummary(const QString &figures, const QStringList &names, const QString &linesFrom,
                       const QString &conditions);

// A summary by product, colour and size: `grouped` is a select of the lines
// grouped by (at least) D.item, D.ysdh and D.cmdh, and the names of the
// product, its unit, the colour and the size are joined to its groups after,
// once per group instead of once per line. Columns: item, pmgg, dwmc,
// cxysmc, cxcmmc, then `columns` (over the groups G and `moreJoins`).
QString ProductDetailSummary(const QString &grouped, const QStringList &columns, const QString &moreJoins = {});

// The date a date box holds, as yyyy-mm-dd (written so whatever the
// workstation's locale): "" for an empty box, nothing for text that is no
// date. Takes 2024-01-05, 2024-1-5, 2024/1/5, 2024.1.5 and 20240105.
std::optional<QString> DateBoxValue(const QString &text);

// The day of a datetime column as an expression of the shared connection's
// backend, for grouping by day whatever time of day a row carries.
QString DayOf(const QString &column);

// --- Boxes ---------------------------------------------------------------------

// A condition box with a "…" button (Enter opens the picker too). A code box
// shows the name picked and keeps the picked code apart; the conditions use
// that code, never the typed text, so a box typed into without a pick
// finds nothing. An empty box sets no condition and forgets its code.
class ReportBox : public QLineEdit {
    Q_OBJECT
public:
    enum Kind { Code, Text };
    ReportBox(Kind kind, QWidget *parent);
    Kind kind() const { return m_kind; }
    // Whether the box sets a condition: it shows a text.
    bool given() const { return !text().trimmed().isEmpty(); }
    // The kept code of a code box; the trimmed text of a text box.
    QString conditionValue() const;
    QString keptCode() const { return m_code; }
    void setPicked(const QString &code, const QString &text);
    void clearBox();

Q_SIGNALS:
    void pickRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Kind m_kind;
    QString m_code;
};

// The pickers of a box, for windows outside the report frame too: general
// search (code into the kept code or the box, name into a code box),
// category tree, product dialog. Cancelled: nothing changes.
void PickWithSearch(ReportBox *box, const QString &caption, const QString &statement);
void PickCategory(ReportBox *box);
void PickProduct(ReportBox *box);

// --- The report window ---------------------------------------------------------

// What a summary kind draws: one bar per row, labelled by the texts of the
// label columns (blanks left out), sized by the value column.
struct ReportChartSpec {
    QStringList labelColumns; // aliases of the head statement
    QString valueColumn;
    QString title;
    // Rows in their own order (days), every one a bar, instead of the
    // largest first.
    bool inRowOrder = false;
};

// The frame of the report windows on the query base: the report kind box
// CBreporttype, condition boxes in rows on Panel2 with their pickers, the
// date boxes DateKS / DateZZ, the export button 导出到EXCEL, and a chart of
// the summary kinds beside the grid that follows every search.
class TReportQueryForm : public Tfrmorderquery {
    Q_OBJECT
public:
    TReportQueryForm(const QString &formName, const QString &caption, const QStringList &kinds, bool withExport,
                     QWidget *parent = nullptr);
    ~TReportQueryForm() override;

    QComboBox *CBreporttype = nullptr;
    QLineEdit *DateKS = nullptr;
    QLineEdit *DateZZ = nullptr;
    QPushButton *btnecceporttoexcel = nullptr;
    QSplitter *ChartSplitter = nullptr;
    ReportChart *Chart = nullptr;

    int reportKind() const;
    // Exports the grid with the title (kind text or ExportCaption(), a line
    // break, ConditionCaption) into DBGRIDDATA.xlsx.
    virtual void btnecceporttoexcelClick();
    virtual QString ExportTitle() const;
    // Runs the base search on the head (into MemoMaster, no tail).
    void RunBaseSearch(const QString &head);

    // The result column of a head alias (found under its caption too).
    db::Field *ResultField(const QString &alias) const;

protected:
    void FormCreate() override;
    void ResultShown() override;
    // The chart's measure when it is profit or margin: a profit report
    // without its profit says so instead of showing the sales alone.
    QString SubjectColumn() const override;
    // The chart of a kind; none for detail kinds.
    virtual std::optional<ReportChartSpec> ChartOfKind(int kind) const;

    // Lays out a box with its label at a place of the condition grid.
    void placeBox(int row, int column, const QString &label, QWidget *box, int span = 1);
    ReportBox *codeBox(const char *name);
    ReportBox *textBox(const char *name);
    // Sets the dates the window starts with: 30 days back to today.
    void startWithLastMonth();
    // Reads both date boxes; shows 开始日期输入错误！/终止日期输入错误！ and
    // returns false when a box holds no date (when checked), else fills from/to.
    bool readDates(QString &from, QString &to, bool check);

    // Pickers: general search (code into the kept code or the box, name
    // into a code box), category tree, product dialog. Cancelled: nothing changes.
    void pickWithSearch(ReportBox *box, const QString &caption, const QString &statement);
    void pickCategory(ReportBox *box);
    void pickProduct(ReportBox *box);
    void onPick(ReportBox *box, const std::function<void()> &pick);

private:
    QGridLayout *m_conditions = nullptr;
};

} // namespace vestra
