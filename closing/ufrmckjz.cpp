/*
 * Edits a closing run as a document: header fields come from jzzqbzb, and lines come from jzzqbcb
 * bound to the run's jzdh. The constructor sets the three queries, then builds the header and the
 * line grid, and FormCreate adjusts what the base form set up. CheckBeforeSave refuses a second
 * run for the same warehouse and date and records the stored warehouse and date. SaveInTransaction
 * reads those to reopen what an edited run had closed, before closing for the current values.
 * BeforeDeleteRecord reopens for the run being deleted.
 */
#include "ufrmckjz.h"
#include "common/dbhelpers.h"
#include "framework/documentparts.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "warehouseclosing.h"

#include <QGridLayout>
#include <QLabel>

namespace vestra {

namespace {

// The line columns in table order.
const char *const LineColumns[] = {
    "jzdh",     "xh",       "item",      "qckcsl",     "qckccbj",  "qckcje",    "bqrksl",     "bqrkje",
    "bqrkpjj",  "bqxssl",   "bqxsje",    "bqxspjj",    "bqxscbje", "bqdbcksl",  "bqdbckje",   "bqdbckpjj",
    "bqdbckcbje", "bqdbrksl", "bqdbrkje", "bqdbrkpjj", "bqdbrkcbje", "bqtzzjsl", "bqtzzjje",   "bqtzzjcbj",
    "bqtzjssl", "bqtzjsje", "bqtzjscbj", "qmkcsl",     "qmkcpjj",  "qmkcje",    "ysdh",       "cmdh"};

// Example: qckcsl and bqxscbje are summed because they have a q or bq prefix and an sl or je
// suffix. qckccbj ends in bj and jzdh has neither prefix, so both give false. The bq test is
// needed because bq columns do not start with q.
bool isSummed(const QString &column)
{
    // Quantities and amounts; prices are not summed.
    return column.startsWith(QLatin1String("q")) || column.startsWith(QLatin1String("bq"))
               ? (column.endsWith(QLatin1String("sl")) || column.endsWith(QLatin1String("je")))
               : false;
}

} // namespace

Tfrmckjz::Tfrmckjz(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmckjz"), parent)
{
    setWindowTitle(QStringLiteral("结帐作业"));
    MastData->setSql(QStringLiteral("select * from jzzqbzb"));
    OrdQuery->setSql(QStringLiteral("select jzdh,djrq,ckdh,bz from jzzqbzb"));
    // Lines are fetched for the current run through the :jzdh parameter and listed by qmkcsl, then
    // by xh.
    Detaildata->setSql(QStringLiteral("select * from jzzqbcb where jzdh=:jzdh order by qmkcsl,xh"));
    buildHeader();
    buildLines();
    resize(980, 560);
}

Tfrmckjz::~Tfrmckjz() = default;

void Tfrmckjz::buildHeader()
{
    // DMLookup may be null; the warehouse box then gets no list.
    TDMLookup *lookup = DMLookup;
    const DocumentHeader header(this);
    cxDBTextEdit1 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit1"), QStringLiteral("jzdh"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBDateEdit1 = header.editor<widgets::DBDateEdit>(QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        header.codeList(QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr);
    cxDBLookupComboBox1->setMaxVisibleItems(10);
    cxDBMemo1 = header.memo(QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    header.place(QStringLiteral("Label1"), cxDBTextEdit1, 0, 0)->setText(QStringLiteral("结帐单号"));
    header.place(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2)->setText(QStringLiteral("结帐日期"));
    header.place(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4)->setText(QStringLiteral("结帐仓库"));
    header.place(QStringLiteral("Label4"), cxDBMemo1, 1, 0, 5)->setText(QStringLiteral("备注"));
    // Columns 1, 3 and 5 share the spare width; 0, 2 and 4 are the columns passed to place.
    for (int column : {1, 3, 5})
        header.layout()->setColumnStretch(column, 1);
}

void Tfrmckjz::buildLines()
{
    // The product's name and unit beside its code, the colour's and size's
    // names beside theirs.
    AddProductLookupFields(Detaildata, {.supplierCode = {}, .category = {}, .categoryName = {}});
    // Each lookup name is inserted right after its code column. The grid shows item, ItemName,
    // dwbh, dwmc and then the next line column, and likewise ysdh is followed by Ysmc and cmdh by
    // cmmc.
    QStringList columns;
    for (const char *name : LineColumns) {
        const QString column = QLatin1String(name);
        columns << column;
        if (column == QLatin1String("item"))
            columns << QStringLiteral("ItemName") << QStringLiteral("dwbh") << QStringLiteral("dwmc");
        else if (column == QLatin1String("ysdh"))
            columns << QStringLiteral("Ysmc");
        else if (column == QLatin1String("cmdh"))
            columns << QStringLiteral("cmmc");
    }
    widgets::DBGrid *grid = DetailGridDBTableView1;
    AddLineColumns(grid, columns, {{"ItemName", 140}, {"dwbh", 70}, {"Ysmc", 60}, {"cmmc", 60}});
    // Only LineColumns are tested, so the inserted name columns never get a footer sum.
    for (const char *name : LineColumns) {
        if (isSummed(QLatin1String(name)))
            grid->columnByField(QLatin1String(name))->setFooterSum();
    }
    // Every line the query returns shares the run's jzdh, so its column is hidden.
    grid->columnByField(QStringLiteral("jzdh"))->setVisible(false);
}

void Tfrmckjz::FormCreate()
{
    TfrmOrdMulite::FormCreate();
    // Every run is shown, whatever its use flag.
    MastData->setFiltered(false);
    OrdQuery->setFiltered(false);
    // The product typed into a closing line fetches no prices.
    if (db::Field *item = Detaildata->findField(QStringLiteral("item")))
        item->onChange.disconnect(this);
    const auto caption = [this](const char *name, const QString &text) {
        if (db::Field *field = Detaildata->findField(QLatin1String(name)))
            field->setDisplayLabel(text);
    };
    caption("ItemName", QStringLiteral("货品名称"));
    caption("dwbh", QStringLiteral("单位编号"));
    caption("dwmc", QStringLiteral("单位"));
    caption("Ysmc", QStringLiteral("颜色"));
    caption("cmmc", QStringLiteral("尺码"));
    UpdateButtons(this);
}

void Tfrmckjz::CheckBeforeSave()
{
    TfrmOrdMulite::CheckBeforeSave();
    // One run per warehouse and date.
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    const QDate date = MastData->fieldByName(QStringLiteral("djrq"))->asDateTime().date();
    if (!date.isValid())
        throw forms::Refusal(QStringLiteral("结帐日期不能为空！"));
    // The run's own jzdh is excluded, so saving an existing run again does not find itself. The
    // date is built into the SQL by ClosingSqlDate, while warehouse and number are parameters. The
    // message names the warehouse through ADOCK when DMLookup exists and otherwise shows the code.
    if (ExistsSql(QStringLiteral("select jzdh from jzzqbzb where ckdh=:ck and djrq=") + ClosingSqlDate(date)
                      + QStringLiteral(" and jzdh<>:jzdh"),
                  {{QStringLiteral("ck"), warehouse}, {QStringLiteral("jzdh"), documentNo()}}))
        throw forms::Refusal(QStringLiteral("仓库%1在%2已有结帐数据！")
                                 .arg(DMLookup ? TDMLookup::NameOfCode(DMLookup->ADOCK, warehouse) : warehouse,
                                      date.toString(QStringLiteral("yyyy-MM-dd"))));
    const db::Field *oldWarehouse = MastData->fieldByName(QStringLiteral("ckdh"));
    const db::Field *oldDate = MastData->fieldByName(QStringLiteral("djrq"));
    // In Insert state nothing is stored yet, so an empty warehouse and an invalid date are kept,
    // and SaveInTransaction skips its reopen step. Otherwise the fields' old values give the
    // stored pair, e.g. A and D1 while the edited record now says A and D2.
    m_savedWarehouse = MastData->state() == db::DataSetState::Insert
                           ? QString()
                           : db::Field::textOf(oldWarehouse->oldValue(), oldWarehouse->type()).trimmed();
    m_savedDate = MastData->state() == db::DataSetState::Insert
                      ? QDate()
                      : db::Field::convert(oldDate->oldValue(), db::FieldType::DateTime).toDateTime().date();
}

void Tfrmckjz::SaveInTransaction()
{
    // No stock effect: the run closes the warehouse's earlier documents, in
    // the save's unit. A run moved to another warehouse or date first
    // reopens what it had closed.
    db::Connection &connection = SharedConnection();
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    const QDate date = MastData->fieldByName(QStringLiteral("djrq"))->asDateTime().date();
    // Reopening comes before closing. For a run moved from A/D1 to A/D2 the calls are (A, D1,
    // false) then (A, D2, true), so any documents both calls touch end closed; the reverse order
    // would leave them reopened. An unchanged warehouse and date skip the reopen.
    if (!m_savedWarehouse.isEmpty() && m_savedDate.isValid() && (m_savedWarehouse != warehouse || m_savedDate != date))
        WarehouseClosing::setDocumentStates(connection, m_savedWarehouse, m_savedDate, false);
    WarehouseClosing::setDocumentStates(connection, warehouse, date, true);
}

void Tfrmckjz::BeforeDeleteRecord()
{
    // Inside the delete's unit, after its question.
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    const QDate date = MastData->fieldByName(QStringLiteral("djrq"))->asDateTime().date();
    // Without a warehouse or a valid date there is nothing to reopen, so no call is made.
    if (!warehouse.isEmpty() && date.isValid())
        WarehouseClosing::setDocumentStates(SharedConnection(), warehouse, date, false);
}

} // namespace vestra
