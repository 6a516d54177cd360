/*
 * Lists the stock rows whose stored cksl differs from the quantity recomputed from documents, and
 * writes the recomputed quantity back on request. BtnCheckClick runs runCheck, which clears the
 * list and m_checked, fetches StockDiscrepancies, drops rows without a stock row or with a NULL
 * cksl, fills AdoCheck for the grid and keeps the rows in m_rows. BtnUpdateClick needs a completed
 * check, writes m_rows in one transaction with a compare-and-set update, reports how many were
 * skipped, then checks again and returns to the previous row position. Warehouse, colour, size and
 * product names are read anew on each fill and matched by lower-cased code.
 */
#include "ufrmcheckcpkc.h"
#include "common/numberformats.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/forms/progress.h"
#include "platform/widgets/dbgrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vestra {

namespace {

// The listed columns: field, title ("group|title" for the two-level ones), width.
struct CheckColumn {
    const char *field;
    const char16_t *title;
    int width;
    // quantity picks a Decimal field with the quantity format; otherwise the field is text of
    // length 60.
    bool quantity;
};
// This order is both AdoCheck's field order, after the three hidden codes, and the grid's column
// order.
const CheckColumn CheckColumns[] = {
    {"ckmc", u"仓库", 80, false},          {"item", u"货品型号", 90, false},
    {"pm", u"品名规格", 120, false},        {"dwmc", u"单位", 40, false},
    {"ysmc", u"颜色", 60, false},           {"cmmc", u"尺码", 50, false},
    {"qckcsl", u"存货数量|期初", 60, true},  {"rksl", u"存货数量|入库", 60, true},
    {"dcsl", u"存货数量|调出", 60, true},    {"dlsl", u"存货数量|调入", 60, true},
    {"xssl", u"存货数量|销售", 60, true},    {"tzsl", u"存货数量|调整", 60, true},
    {"sjcksl", u"存货数量|实际库存量", 84, true}, {"cksl", u"存货数量|现仓库数量", 84, true},
    {"cplbmc", u"品牌", 80, false},         {"csmc", u"厂商", 140, false},
};

// code (lower case) -> name, of a code table.
QHash<QString, QString> namesOf(const QString &statement)
{
    // Keys are lower-cased so stock codes match regardless of case; when two codes differ only in
    // case, the later row wins.
    QHash<QString, QString> names;
    QSqlQuery query = SharedConnection().exec(statement);
    while (query.next())
        names.insert(query.value(0).toString().toLower(), query.value(1).toString());
    return names;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    // A minimum width keeps the three toolbar buttons of even size.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(96);
    return b;
}

} // namespace

Tfrmcheckcpkc::Tfrmcheckcpkc(QWidget *parent) : TfrmBase(QStringLiteral("frmcheckcpkc"), parent)
{
    setWindowTitle(QStringLiteral("检测库存"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFrameShape(QFrame::StyledPanel);
    auto *tools = new QHBoxLayout(top);
    tools->setContentsMargins(10, 6, 10, 6);
    auto *countCaption = new QLabel(QStringLiteral("总记录数："), top);
    LBCount = new QLabel(QStringLiteral("0"), top);
    LBCount->setObjectName(QStringLiteral("LBCount"));
    LBCount->setMinimumWidth(80);
    BtnCheck = button(top, "BtnCheck", QStringLiteral("执行检测[&C]"));
    BtnUpdate = button(top, "BtnUpdate", QStringLiteral("更新差异[&U]"));
    BtnExit = button(top, "BtnExit", QStringLiteral("退出[&Q]"));
    tools->addWidget(countCaption);
    tools->addWidget(LBCount);
    tools->addStretch(1);
    tools->addWidget(BtnCheck);
    tools->addWidget(BtnUpdate);
    tools->addWidget(BtnExit);
    outer->addWidget(top);

    AdoCheck = new db::DataSet(nullptr, this);
    AdoCheck->setObjectName(QStringLiteral("AdoCheck"));
    // The codes ride along in each row for reference but get no grid column, since the grid only
    // shows CheckColumns.
    for (const char *key : {"ckdh", "ysdh", "cmdh"})
        AdoCheck->addField(QLatin1String(key), db::FieldType::String, 20)->setVisible(false);
    for (const CheckColumn &column : CheckColumns) {
        // A quantity field gets size 0, a text field 60.
        db::Field *field = AdoCheck->addField(QLatin1String(column.field),
                                              column.quantity ? db::FieldType::Decimal : db::FieldType::String,
                                              column.quantity ? 0 : 60);
        // The grid's titles show two levels as two lines.
        field->setDisplayLabel(QString::fromUtf16(column.title).replace(QLatin1Char('|'), QLatin1Char('\n')));
        if (column.quantity)
            field->setDisplayFormat(QuantityFormat);
    }
    AdoCheck->createDataSet();
    DSCheck = new db::DataSource(AdoCheck, this);

    DBGridEh1 = new widgets::DBGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(DSCheck);
    for (const CheckColumn &column : CheckColumns) {
        widgets::DBGridColumn *gridColumn = DBGridEh1->addColumn(QLatin1String(column.field));
        gridColumn->setWidth(column.width);
    }
    DBGridEh1->setSortsByTitleClick(true);
    outer->addWidget(DBGridEh1, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(16);
    outer->addWidget(ProgressBar1);

    resize(980, 520);

    // Check and update run through forms::runGuarded; the exit button simply closes the window.
    const auto guarded = [this](void (Tfrmcheckcpkc::*handler)()) {
        return [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(BtnCheck, &QPushButton::clicked, this, guarded(&Tfrmcheckcpkc::BtnCheckClick));
    connect(BtnUpdate, &QPushButton::clicked, this, guarded(&Tfrmcheckcpkc::BtnUpdateClick));
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });
}

Tfrmcheckcpkc::~Tfrmcheckcpkc() = default;

void Tfrmcheckcpkc::FormCreate()
{
    TfrmBase::FormCreate();
    restoreGridLayout(DBGridEh1);
}

void Tfrmcheckcpkc::runCheck()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when StockDiscrepancies throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // A 0..0 range shows the bar as busy, because the database call reports no progress.
    ProgressBar1->setRange(0, 0); // busy while the database works
    bool completed = false;
    // completed stays false when an exception leaves early, so EndProgress learns the check did
    // not finish.
    const auto idle = qScopeGuard([this, &completed] { forms::EndProgress(ProgressBar1, completed); });
    // Until this check has completed, nothing is listed and there is nothing
    // to repair: a check that fails leaves no rows the user did not see.
    m_checked = false;
    m_rows.clear();
    // An empty list clears the grid without reading the code tables.
    fillList();
    QList<StockDiscrepancy> rows = StockDiscrepancies(SharedConnection());
    // Only stock rows whose quantity is known are listed.
    rows.removeIf([](const StockDiscrepancy &row) { return row.rowMissing || row.ckslNull; });
    fillList(rows);
    // m_rows is set only after the grid is filled, in the same order, so the update writes what
    // was listed.
    m_rows = rows;
    m_checked = true;
    completed = true;
}

void Tfrmcheckcpkc::fillList(const QList<StockDiscrepancy> &listed)
{
    QHash<QString, QString> warehouses, colours, sizes;
    struct Product {
        QString name, unit, category, supplier;
    };
    QHash<QString, Product> products;
    // The code tables are read only when there is something to show.
    if (!listed.isEmpty()) {
        warehouses = namesOf(QStringLiteral("select dh,mc from ck"));
        colours = namesOf(QStringLiteral("select dh,mc from ys"));
        sizes = namesOf(QStringLiteral("select dh,mc from cm"));
        // A product missing from cpda yields a default Product, so its name, unit, category and
        // supplier cells stay empty.
        QSqlQuery query = SharedConnection().exec(
            QStringLiteral("select P.item,P.pm,(select mc from dw where dh=P.dwdh),(select mc from cplb where dh=P.cplb),")
            + PartnerNameSql(QStringLiteral("P.gysdh"), Partner::Supplier) + QStringLiteral(" from cpda P"));
        while (query.next())
            products.insert(query.value(0).toString().toLower(),
                            {query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                             query.value(4).toString()});
    }
    // Controls are re-enabled by the guard even when filling throws.
    AdoCheck->disableControls();
    const auto enable = qScopeGuard([this] { AdoCheck->enableControls(); });
    // The title-click sort is cleared before the dataset is recreated, so the rows are shown in
    // list order.
    AdoCheck->setSort(QString());
    AdoCheck->close();
    AdoCheck->createDataSet();
    for (const StockDiscrepancy &row : listed) {
        const Product product = products.value(row.key.item.toLower());
        AdoCheck->append();
        const auto set = [this](const char *field, const QVariant &value) {
            AdoCheck->fieldByName(QLatin1String(field))->setValue(value);
        };
        set("ckdh", row.key.ckdh);
        set("item", row.key.item);
        set("ysdh", row.key.ysdh);
        set("cmdh", row.key.cmdh);
        set("ckmc", warehouses.value(row.key.ckdh.toLower()));
        set("pm", product.name);
        set("dwmc", product.unit);
        set("ysmc", colours.value(row.key.ysdh.toLower()));
        set("cmmc", sizes.value(row.key.cmdh.toLower()));
        set("qckcsl", row.qckcsl.toVariant());
        set("rksl", row.received.toVariant());
        set("dcsl", row.out.toVariant());
        set("dlsl", row.in.toVariant());
        set("xssl", row.sold.toVariant());
        set("tzsl", row.adjusted.toVariant());
        set("sjcksl", row.expected.toVariant());
        set("cksl", row.cksl.toVariant());
        set("cplbmc", product.category);
        set("csmc", product.supplier);
        AdoCheck->post();
    }
    AdoCheck->first();
    LBCount->setText(QString::number(listed.size()));
}

void Tfrmcheckcpkc::BtnCheckClick()
{
    runCheck();
    // The message appears only when runCheck returns normally.
    ShowInfo(QStringLiteral("已完成库存检测！"));
}

void Tfrmcheckcpkc::BtnUpdateClick()
{
    // A failed check also leaves m_checked false, because runCheck clears it before querying.
    if (!m_checked) {
        ShowInfo(QStringLiteral("请先执行检测！"));
        return;
    }
    // With no differences there is nothing to write, and no message is shown.
    if (m_rows.isEmpty())
        return;
    if (!forms::confirm(QStringLiteral("确实要更新差异数据!")))
        return;
    // The row position is remembered so it can be restored after the check that follows the
    // update.
    const int current = AdoCheck->isEmpty() ? 0 : AdoCheck->recNo();

    // The grid may be sorted: the rows are written in the order listed.
    const QList<StockDiscrepancy> rows = m_rows;
    int written = 0;
    db::Connection &connection = SharedConnection();
    // One step per listed row; the guard reports done only when the value has reached this
    // maximum.
    ProgressBar1->setRange(0, int(rows.size()));
    const auto idle = qScopeGuard([this] {
        forms::EndProgress(ProgressBar1, ProgressBar1->maximum() > 0 && ProgressBar1->value() >= ProgressBar1->maximum());
    });
    try {
        // The commit is reached only after every row; a DatabaseError skips it, and the message
        // says no quantity changed.
        db::Transaction unit(connection);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // execAffected counts the rows the update touched: listed 10 with cksl now 9 gives
            // abs(9 − 10) = 1, not below 0.005, so 0 is added.
            const StockDiscrepancy &row = rows.at(i);
            // Only while cksl still holds what the check listed (within the
            // half hundredth the check compares with).
            written += connection.execAffected(
                QStringLiteral("update cpkc set cksl=:sjcksl where ckdh=:ckdh and item=:item and ysdh=:ysdh "
                               "and cmdh=:cmdh and abs(cksl-:listed)<0.005"),
                {{QStringLiteral("sjcksl"), row.expected.toVariant()},
                 {QStringLiteral("ckdh"), row.key.ckdh},
                 {QStringLiteral("item"), row.key.item},
                 {QStringLiteral("ysdh"), row.key.ysdh},
                 {QStringLiteral("cmdh"), row.key.cmdh},
                 {QStringLiteral("listed"), row.cksl.toVariant()}});
            // The bar repaints at i = 0, 64, 128, … and on the last row; for 130 rows that is 0,
            // 64, 128 and 129.
            if (i % 64 == 0 || i + 1 == rows.size()) {
                ProgressBar1->setValue(int(i + 1));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        }
        unit.commit();
    } catch (const db::DatabaseError &e) {
        forms::showError(QStringLiteral("更新差异时出错，库存数量没有修改。\n") + e.message());
        return;
    }
    // Rows not written are those whose cksl changed since the check: 50 listed and 47 written
    // gives 3 skipped.
    const qsizetype skipped = rows.size() - written;
    if (skipped == 0)
        ShowInfo(QStringLiteral("更新操作成功!"));
    else
        ShowInfo(QStringLiteral("更新操作成功!\n已更新 %1 条；另有 %2 条的库存在检测后已变动，没有更新，"
                                "请查看重新检测的结果。")
                     .arg(written)
                     .arg(skipped));
    // The check that follows drops the written rows and lists the skipped ones again.
    runCheck();
    // The position is capped at the new count: row 40 before and 12 rows now lands on row 12.
    if (!AdoCheck->isEmpty())
        AdoCheck->setRecNo(qMin(current, AdoCheck->recordCount()));
}

} // namespace vestra
