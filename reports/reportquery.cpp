/*
 * Supplies the shared machinery of the report query windows. ReportBox is a condition line edit
 * with a picker button; its value is either the typed text or a code picked behind the shown name.
 * The free functions build SQL fragments from such boxes and run the shared pick dialogs.
 * TReportQueryForm places the kind combo, the date boxes and the condition boxes on the tool bar
 * and puts a ReportChart beside the grid. A subclass's search goes through RunBaseSearch to the
 * base search, and ResultShown fits the columns and draws the chart that ChartOfKind describes.
 */
#include "reportquery.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "common/runtime.h"
#include "framework/categorycodes.h"
#include "framework/uformregistry.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "reportchart.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

QString PairCondition(const QString &column, const ReportBox *from, const ReportBox *to, const QString &singleOp,
                      const QString &singleSuffix)
{
    // Passes each box's given flag and condition value, so a code box contributes its picked code
    // and a text box its trimmed text.
    return PairCondition(column, from->given(), from->conditionValue(), to->given(), to->conditionValue(), singleOp,
                         singleSuffix);
}

QString ProductSummary(const QString &figures, const QStringList &names, const QString &linesFrom,
                       const QString &conditions)
{
    // With figures "sum(sl) as sl" and names {sl}, this gives: select G.item,C.pm,G.sl from
    // (select D.item,sum(sl) as sl <linesFrom><conditions> group by D.item) G left outer join cpda
    // C on G.item=C.item. Each name must be an alias that figures defines.
    QString outer = QStringLiteral("select G.item,C.pm");
    for (const QString &name : names)
        outer += QStringLiteral(",G.") + name;
    return outer + QStringLiteral(" from (select D.item,") + figures + QLatin1Char(' ') + linesFrom + conditions
           + QStringLiteral(" group by D.item) G left outer join cpda C on G.item=C.item");
}

QString ProductDetailSummary(const QString &grouped, const QStringList &columns, const QString &moreJoins)
{
    // grouped must yield item, ysdh and cmdh for the joins. columns follow the five fixed columns,
    // and moreJoins comes after a space, behind the joins on cpda, dw, ys and cm.
    return QStringLiteral("select G.item,C.pm as pmgg,W.mc as dwmc,Y.mc as cxysmc,S.mc as cxcmmc,") + columns.join(QLatin1Char(','))
           + QStringLiteral(" from (") + grouped
           + QStringLiteral(") G left outer join cpda C on G.item=C.item left outer join dw W on C.dwdh=W.dh "
                            "left outer join ys Y on G.ysdh=Y.dh left outer join cm S on G.cmdh=S.dh ")
           + moreJoins;
}

QString BoundsCondition(const QString &column, const ReportBox *from, const ReportBox *to)
{
    return BoundsCondition(column, from->given(), from->conditionValue(), to->given(), to->conditionValue());
}

std::optional<QString> DateBoxValue(const QString &text)
{
    // A blank box means no bound, given as an empty string. Text that DateOfText accepts is
    // normalised to yyyy-MM-dd, and anything else gives nullopt so that readDates can report it.
    if (text.trimmed().isEmpty())
        return QString();
    if (const std::optional<QDate> date = DateOfText(text))
        return date->toString(QStringLiteral("yyyy-MM-dd"));
    return std::nullopt;
}

QString DayOf(const QString &column)
{
    // SQLite keeps datetimes as 'yyyy-mm-dd hh:mm:ss' text.
    if (SharedConnection().backend() == db::Backend::SQLite)
        return QStringLiteral("substr(") + column + QStringLiteral(",1,10)");
    return QStringLiteral("cast(") + column + QStringLiteral(" as date)");
}

// --- ReportBox -------------------------------------------------------------

ReportBox::ReportBox(Kind kind, QWidget *parent) : QLineEdit(parent), m_kind(kind)
{
    QAction *button = addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("选择"));
    // An action without an icon draws nothing: give it the ellipsis as a picture.
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("…"));
    }
    button->setIcon(QIcon(picture));
    connect(button, &QAction::triggered, this, [this] { Q_EMIT pickRequested(); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Blanking the text also forgets a picked code, so a code box stops filtering by a name
        // the user erased. Typing over a picked name keeps the old code.
        if (text.trimmed().isEmpty())
            m_code.clear();
    });
    setMinimumWidth(110);
}

QString ReportBox::conditionValue() const
{
    // A Code box filters by the hidden picked code, a Text box by what it shows.
    return m_kind == Code ? m_code.trimmed() : text().trimmed();
}

void ReportBox::setPicked(const QString &code, const QString &text)
{
    setText(text.trimmed());
    // The text is set first because setText emits textChanged, whose handler clears m_code when
    // the text is blank. Setting the code afterwards keeps it.
    m_code = code.trimmed();
}

void ReportBox::clearBox()
{
    m_code.clear();
    clear();
}

void ReportBox::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter open the picker and are not passed on to QLineEdit's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT pickRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --- TReportQueryForm ------------------------------------------------------

TReportQueryForm::TReportQueryForm(const QString &formName, const QString &caption, const QStringList &kinds,
                                   bool withExport, QWidget *parent)
    : Tfrmorderquery(formName, parent)
{
    setWindowTitle(caption);
    resize(1000, 540);
    // The statement memo stays hidden; RunBaseSearch still writes the statement into it.
    MemoMaster->hide();

    // The condition boxes go ahead of the buttons on the tool bar.
    auto *tools = static_cast<QHBoxLayout *>(Panel2->layout());
    auto *conditions = new QWidget(Panel2);
    conditions->setObjectName(QStringLiteral("Conditions"));
    m_conditions = new QGridLayout(conditions);
    m_conditions->setContentsMargins(0, 0, 0, 0);
    m_conditions->setHorizontalSpacing(6);
    m_conditions->setVerticalSpacing(4);
    tools->insertWidget(0, conditions);

    CBreporttype = new QComboBox(conditions);
    CBreporttype->setObjectName(QStringLiteral("CBreporttype"));
    // A kind's index in this list is the number that reportKind returns.
    CBreporttype->addItems(kinds);
    placeBox(0, 0, QStringLiteral("报表类型"), CBreporttype);
    DateKS = new QLineEdit(conditions);
    DateKS->setObjectName(QStringLiteral("DateKS"));
    DateZZ = new QLineEdit(conditions);
    DateZZ->setObjectName(QStringLiteral("DateZZ"));
    // The date boxes are only created here; a subclass places them with placeBox, as
    // TProductReportForm does.
    for (QLineEdit *date : {DateKS, DateZZ}) {
        date->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
        date->setMaximumWidth(100);
    }

    if (withExport) {
        btnecceporttoexcel = new QPushButton(QStringLiteral("导出到EXCEL"), Panel2);
        btnecceporttoexcel->setObjectName(QStringLiteral("btnecceporttoexcel"));
        btnecceporttoexcel->setMinimumWidth(90);
        // The export button goes just before BtnClose and takes the place of View and Print, which
        // are hidden.
        tools->insertWidget(tools->indexOf(BtnClose), btnecceporttoexcel);
        BtnView->hide();
        BtnPrint->hide();
        connect(btnecceporttoexcel, &QPushButton::clicked, this,
                [this] { forms::runGuarded([this] { btnecceporttoexcelClick(); }); });
    }
    for (QPushButton *button : {BtnSearch, BtnView, BtnPrint, BtnClose})
        tools->setAlignment(button, Qt::AlignTop);
    if (btnecceporttoexcel)
        tools->setAlignment(btnecceporttoexcel, Qt::AlignTop);

    // The chart beside the grid.
    auto *column = static_cast<QVBoxLayout *>(Panel1->layout());
    // The grid moves into a splitter at its old place in Panel1's column, with stretch 1 so that
    // it takes the spare height. The chart shares the width with it at about 3:2.
    const int at = column->indexOf(DGmaster);
    column->removeWidget(DGmaster);
    ChartSplitter = new QSplitter(Qt::Horizontal, Panel1);
    ChartSplitter->setObjectName(QStringLiteral("ChartSplitter"));
    ChartSplitter->addWidget(DGmaster);
    Chart = new ReportChart(ChartSplitter);
    ChartSplitter->addWidget(Chart);
    ChartSplitter->setStretchFactor(0, 3);
    ChartSplitter->setStretchFactor(1, 2);
    ChartSplitter->setSizes({620, 400});
    column->insertWidget(at, ChartSplitter, 1);
    // Stays hidden until ResultShown finds a chart for the current kind.
    Chart->hide();
}

TReportQueryForm::~TReportQueryForm() = default;

void TReportQueryForm::FormCreate()
{
    Tfrmorderquery::FormCreate();
    CBreporttype->setCurrentIndex(0);
}

int TReportQueryForm::reportKind() const
{
    return CBreporttype->currentIndex();
}

// Each logical column takes two grid columns: the label at column*2 and the box from column*2+1,
// spanning span*2-1. For example, column 1 with span 2 puts the label in grid column 2 and the box
// across columns 3 to 5.
void TReportQueryForm::placeBox(int row, int column, const QString &label, QWidget *box, int span)
{
    auto *text = new QLabel(label, box->parentWidget());
    text->setBuddy(box);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setParent(m_conditions->parentWidget());
    m_conditions->addWidget(text, row, column * 2);
    m_conditions->addWidget(box, row, column * 2 + 1, 1, span * 2 - 1);
}

ReportBox *TReportQueryForm::codeBox(const char *name)
{
    auto *box = new ReportBox(ReportBox::Code, m_conditions->parentWidget());
    box->setObjectName(QLatin1String(name));
    return box;
}

ReportBox *TReportQueryForm::textBox(const char *name)
{
    auto *box = new ReportBox(ReportBox::Text, m_conditions->parentWidget());
    box->setObjectName(QLatin1String(name));
    return box;
}

void TReportQueryForm::startWithLastMonth()
{
    const QDate today = QDate::currentDate();
    // Thirty days back to today, both as yyyy-MM-dd.
    DateKS->setText(today.addDays(-30).toString(QStringLiteral("yyyy-MM-dd")));
    DateZZ->setText(today.toString(QStringLiteral("yyyy-MM-dd")));
}

bool TReportQueryForm::readDates(QString &from, QString &to, bool check)
{
    const std::optional<QString> start = DateBoxValue(DateKS->text());
    const std::optional<QString> end = DateBoxValue(DateZZ->text());
    // The start date is checked first, so only one message shows. With check false, unreadable
    // dates come back as empty strings, that is no bound.
    if (check && !start) {
        ShowInfo(QStringLiteral("开始日期输入错误！"));
        return false;
    }
    if (check && !end) {
        ShowInfo(QStringLiteral("终止日期输入错误！"));
        return false;
    }
    from = start.value_or(QString());
    to = end.value_or(QString());
    return true;
}

void TReportQueryForm::onPick(ReportBox *box, const std::function<void()> &pick)
{
    connect(box, &ReportBox::pickRequested, this, [pick] { forms::runGuarded(pick); });
}

void TReportQueryForm::pickWithSearch(ReportBox *box, const QString &caption, const QString &statement)
{
    PickWithSearch(box, caption, statement);
}

void TReportQueryForm::pickCategory(ReportBox *box)
{
    PickCategory(box);
}

void TReportQueryForm::pickProduct(ReportBox *box)
{
    PickProduct(box);
}

void PickWithSearch(ReportBox *box, const QString &caption, const QString &statement)
{
    const std::optional<PickedCode> picked = PickBySearch(caption, statement);
    // A cancelled search leaves the box as it was.
    if (!picked)
        return;
    // A Code box shows the picked name and keeps the code; a Text box shows the code itself as its
    // text.
    if (box->kind() == ReportBox::Code)
        box->setPicked(picked->code, picked->name);
    else
        box->setPicked(QString(), picked->code);
}

void PickCategory(ReportBox *box)
{
    if (const std::optional<PickedCode> category = PickCategoryCode())
        box->setPicked(category->code, category->name);
}

void PickProduct(ReportBox *box)
{
    if (const std::optional<QString> item = PickProductCode())
        box->setPicked(QString(), *item);
}

void TReportQueryForm::RunBaseSearch(const QString &head)
{
    // The chart is emptied and hidden before the search, so it never shows the previous result.
    Chart->clearBars();
    Chart->hide();
    MemoMaster->setPlainText(head);
    SqlTail.clear();
    Tfrmorderquery::BtnSearchClick();
}

db::Field *TReportQueryForm::ResultField(const QString &alias) const
{
    // Looks the alias up first as a field name, then under the caption FieldCaption gives; null
    // when there is no query or no match.
    if (!MasterQuery)
        return nullptr;
    if (db::Field *field = MasterQuery->findField(alias))
        return field;
    const QString caption = FieldCaption(alias);
    return caption.isEmpty() ? nullptr : MasterQuery->findField(caption);
}

// No chart by default; a subclass returns a spec for each kind it charts.
std::optional<ReportChartSpec> TReportQueryForm::ChartOfKind(int) const
{
    return std::nullopt;
}

QString TReportQueryForm::SubjectColumn() const
{
    const std::optional<ReportChartSpec> spec = ChartOfKind(reportKind());
    const widgets::DBGridColumn *column = spec ? ResultColumn(spec->valueColumn) : nullptr;
    // Names the chart's value column only when ResultColumn finds it and ClassifyMoney puts it in
    // the Profit group; otherwise empty.
    return column && ClassifyMoney(MoneyColumnOf(*column)) == GuardedMoney::Profit ? spec->valueColumn : QString();
}

void TReportQueryForm::ResultShown()
{
    // Columns the user never sized (90 wide) fit their content (the caption
    // and the first rows): dates and document numbers are not cut off.
    widgets::DBGrid *grid = DGmasterDBTableView1;
    const QFontMetrics metrics(grid->font());
    const int measured = std::min(MasterQuery->fetchedCount(), 50); // the rows read for the first screen
    for (int column = 0; column < grid->columnCount(); ++column) {
        const db::Field *field = grid->column(column) ? grid->column(column)->field() : nullptr;
        // Columns without a field, or set to any width other than 90, are skipped.
        if (!field || grid->columnWidth(column) != 90)
            continue;
        int wanted = grid->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < measured; ++row)
            wanted = std::max(wanted, metrics.horizontalAdvance(MasterQuery->displayText(row, field->index())) + 16);
        grid->setColumnWidth(column, std::clamp(wanted, 90, 220));
    }

    const std::optional<ReportChartSpec> spec = ChartOfKind(reportKind());
    db::Field *value = spec ? ResultField(spec->valueColumn) : nullptr;
    // With no spec for the kind, or no such column in the result, there is no chart.
    if (!value) {
        Chart->clearBars();
        Chart->hide();
        return;
    }
    if (const widgets::DBGridColumn *column = ResultColumn(spec->valueColumn); column && column->isGuarded()) {
        // The bars would show what the grid hides.
        Chart->showBars(QStringLiteral("无权查看：") + spec->title, {});
        Chart->show();
        return;
    }
    QList<db::Field *> labels;
    // Label columns missing from the result are skipped. Blank parts are dropped and the rest
    // joined with spaces, so A01 and Shirt give "A01 Shirt".
    for (const QString &alias : spec->labelColumns)
        if (db::Field *field = ResultField(alias))
            labels.append(field);
    // Read by position: moving the cursor would move the grid row by row.
    QList<ChartBar> rows;
    const int count = MasterQuery->recordCount();
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QStringList parts;
        for (const db::Field *field : std::as_const(labels)) {
            const QString part = MasterQuery->displayText(row, field->index()).trimmed();
            if (!part.isEmpty())
                parts.append(part);
        }
        rows.append({parts.join(QLatin1Char(' ')), db::Decimal::fromVariant(MasterQuery->value(row, value->index()))});
    }
    // inRowOrder keeps every row in query order as columns; otherwise the rows are ranked and cut
    // to the top 20 plus 其他.
    if (spec->inRowOrder)
        Chart->showBars(spec->title, rows, ReportChart::Columns);
    else
        Chart->showBars(spec->title, TopChartBars(rows));
    Chart->show();
}

QString TReportQueryForm::ExportTitle() const
{
    // The kind's name goes on the first line and the condition caption stored by the search on the
    // second.
    return CBreporttype->currentText() + QLatin1Char('\n') + ConditionCaption;
}

void TReportQueryForm::btnecceporttoexcelClick()
{
    ExportGridToExcel(DefaultExportFileName, ExportTitle(), DGmasterDBTableView1);
}

} // namespace vestra
