#include "ufrmckjz.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "warehouseclosing.h"

#include <QGridLayout>
#include <QLabel>

namespace vestra {

namespace {

template <typename Editor>
Editor *boundEditor(QWidget *parent, db::DataSource *source, const QString &name, const QString &field)
{
    auto *editor = new Editor(parent);
    editor->setObjectName(name);
    editor->setDataSource(source);
    editor->setDataField(field);
    return editor;
}

// The line columns in table order.
const char *const LineColumns[] = {
    "jzdh",     "xh",       "item",      "qckcsl",     "qckccbj",  "qckcje",    "bqrksl",     "bqrkje",
    "bqrkpjj",  "bqxssl",   "bqxsje",    "bqxspjj",    "bqxscbje", "bqdbcksl",  "bqdbckje",   "bqdbckpjj",
    "bqdbckcbje", "bqdbrksl", "bqdbrkje", "bqdbrkpjj", "bqdbrkcbje", "bqtzzjsl", "bqtzzjje",   "bqtzzjcbj",
    "bqtzjssl", "bqtzjsje", "bqtzjscbj", "qmkcsl",     "qmkcpjj",  "qmkcje",    "ysdh",       "cmdh"};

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
    Detaildata->setSql(QStringLiteral("select * from jzzqbcb where jzdh=:jzdh order by qmkcsl,xh"));
    buildHeader();
    buildLines();
    resize(980, 560);
}

Tfrmckjz::~Tfrmckjz() = default;

void Tfrmckjz::buildHeader()
{
    TDMLookup *lookup = DMLookup;
    QWidget *area = headerArea();
    auto *layout = new QGridLayout(area);
    layout->setContentsMargins(10, 8, 10, 4);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    const auto label = [&](const QString &text, QWidget *buddy, int row, int column) {
        auto *caption = new QLabel(text, area);
        caption->setBuddy(buddy);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(caption, row, column);
    };
    cxDBTextEdit1 = boundEditor<widgets::DBTextEdit>(area, MastDs, QStringLiteral("cxDBTextEdit1"), QStringLiteral("jzdh"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBDateEdit1 = boundEditor<widgets::DBDateEdit>(area, MastDs, QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        boundEditor<widgets::DBLookupComboBox>(area, MastDs, QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"));
    cxDBLookupComboBox1->setListDataSet(lookup ? lookup->ADOCK : nullptr);
    cxDBLookupComboBox1->setKeyField(QStringLiteral("dh"));
    cxDBLookupComboBox1->setListField(QStringLiteral("mc"));
    cxDBLookupComboBox1->setMaxVisibleItems(10);
    cxDBMemo1 = boundEditor<widgets::DBMemo>(area, MastDs, QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    cxDBMemo1->setFixedHeight(46);
    cxDBMemo1->setTabChangesFocus(true);
    label(QStringLiteral("结帐单号"), cxDBTextEdit1, 0, 0);
    layout->addWidget(cxDBTextEdit1, 0, 1);
    label(QStringLiteral("结帐日期"), cxDBDateEdit1, 0, 2);
    layout->addWidget(cxDBDateEdit1, 0, 3);
    label(QStringLiteral("结帐仓库"), cxDBLookupComboBox1, 0, 4);
    layout->addWidget(cxDBLookupComboBox1, 0, 5);
    label(QStringLiteral("备注"), cxDBMemo1, 1, 0);
    layout->addWidget(cxDBMemo1, 1, 1, 1, 5);
    for (int column : {1, 3, 5})
        layout->setColumnStretch(column, 1);
}

void Tfrmckjz::buildLines()
{
    TDMLookup *lookup = DMLookup;
    if (Detaildata->connection()) {
        Detaildata->fetchFields();
        const auto addLookup = [&](const char *name, const char *key, db::DataSet *list, const char *listKey,
                                   const char *result) {
            Detaildata->addLookupField(QLatin1String(name), QLatin1String(key), list, QLatin1String(listKey),
                                       QLatin1String(result));
        };
        db::DataSet *products = lookup ? lookup->ADOCpda : nullptr;
        addLookup("ItemName", "item", products, "item", "pm");
        addLookup("dwbh", "item", products, "item", "dwdh");
        addLookup("dwmc", "dwbh", lookup ? lookup->ADODW : nullptr, "dh", "mc");
        addLookup("Ysmc", "ysdh", lookup ? lookup->ADOYS : nullptr, "dh", "mc");
        addLookup("cmmc", "cmdh", lookup ? lookup->ADOCM : nullptr, "dh", "mc");
    }
    widgets::DBGrid *grid = DetailGridDBTableView1;
    for (const char *name : LineColumns) {
        const QString column = QLatin1String(name);
        grid->addColumn(column);
        if (column == QLatin1String("item")) {
            grid->addColumn(QStringLiteral("ItemName"))->setWidth(140);
            grid->addColumn(QStringLiteral("dwbh"))->setWidth(70);
            grid->addColumn(QStringLiteral("dwmc"))->setWidth(44);
        } else if (column == QLatin1String("ysdh")) {
            grid->addColumn(QStringLiteral("Ysmc"))->setWidth(60);
        } else if (column == QLatin1String("cmdh")) {
            grid->addColumn(QStringLiteral("cmmc"))->setWidth(60);
        } else if (isSummed(column)) {
            grid->columnByField(column)->setFooterSum();
        }
    }
    grid->columnByField(QStringLiteral("jzdh"))->setVisible(false);
    grid->columnByField(QStringLiteral("xh"))->setWidth(44);
    grid->columnByField(QStringLiteral("item"))->setWidth(96);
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
    if (ExistsSql(QStringLiteral("select jzdh from jzzqbzb where ckdh=:ck and djrq=") + ClosingSqlDate(date)
                      + QStringLiteral(" and jzdh<>:jzdh"),
                  {{QStringLiteral("ck"), warehouse}, {QStringLiteral("jzdh"), documentNo()}}))
        throw forms::Refusal(QStringLiteral("仓库%1在%2已有结帐数据！")
                                 .arg(DMLookup ? TDMLookup::NameOfCode(DMLookup->ADOCK, warehouse) : warehouse,
                                      date.toString(QStringLiteral("yyyy-MM-dd"))));
    const db::Field *oldWarehouse = MastData->fieldByName(QStringLiteral("ckdh"));
    const db::Field *oldDate = MastData->fieldByName(QStringLiteral("djrq"));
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
    if (!m_savedWarehouse.isEmpty() && m_savedDate.isValid() && (m_savedWarehouse != warehouse || m_savedDate != date))
        WarehouseClosing::setDocumentStates(connection, m_savedWarehouse, m_savedDate, false);
    WarehouseClosing::setDocumentStates(connection, warehouse, date, true);
}

void Tfrmckjz::BeforeDeleteRecord()
{
    // Inside the delete's unit, after its question.
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    const QDate date = MastData->fieldByName(QStringLiteral("djrq"))->asDateTime().date();
    if (!warehouse.isEmpty() && date.isValid())
        WarehouseClosing::setDocumentStates(SharedConnection(), warehouse, date, false);
}

} // namespace vestra
