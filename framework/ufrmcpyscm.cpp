/*
 * Builds the picker that lists the stock rows (cpkc) of one product, or of one barcode, for
 * choosing sizes, colours and quantities. The constructor lays out a search box over a grid with
 * the pick flag and chosen quantity. Setup and SetupBarcode set the caption and then open the rows
 * from the statement built by StockSql or BarcodeSql. Both statements quote their values with
 * db::QuotedStr and drop the warehouse condition when the warehouse is blank.
 */
#include "ufrmcpyscm.h"
#include "platform/db/connection.h"
#include "platform/widgets/dbgrid.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vestra {

Tfrmcpyscm::Tfrmcpyscm(QWidget *parent) : TStockRowPicker(QStringLiteral("frmcpyscm"), parent)
{
    // The grid shows these fields in this order, from the pick flag selflag to the chosen quantity
    // selqty. The search box gets the barcode, size or colour hint and the tm column.
    buildRows({QStringLiteral("selflag"), QStringLiteral("tm"), QStringLiteral("item"), QStringLiteral("pm"),
               QStringLiteral("dwmc"), QStringLiteral("ysmc"), QStringLiteral("cmmc"), QStringLiteral("cksl"),
               QStringLiteral("selqty")},
              QStringLiteral("条码、尺码或颜色"), {QStringLiteral("tm")});
    auto *search = new QHBoxLayout;
    addSearchBox(search, edtSearch);
    addListColumn(new QVBoxLayout(this), search, DBGrid1);
    resize(720, 360);
}

Tfrmcpyscm::~Tfrmcpyscm() = default;

QString Tfrmcpyscm::StockSql(const QString &item, const QString &warehouse)
{
    // Each row carries its product's category, read by a subquery from cpda on the row's own item.
    QString sql = QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                 "selflag,selqty from cpkc K where K.item=")
                  + db::QuotedStr(item);
    // A warehouse made only of spaces counts as blank, so every warehouse's rows are read.
    if (!warehouse.trimmed().isEmpty())
        sql += QStringLiteral(" and K.ckdh=") + db::QuotedStr(warehouse);
    return sql;
}

QString Tfrmcpyscm::BarcodeSql(const QString &barcode, const QString &warehouse)
{
    QString sql = QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                 "selflag,selqty from cpkc K where K.tm=")
                  + db::QuotedStr(barcode);
    if (!warehouse.trimmed().isEmpty())
        sql += QStringLiteral(" and K.ckdh=") + db::QuotedStr(warehouse);
    // One barcode can match several products, sizes or colours, so these rows are sorted by
    // product, size, colour and warehouse. The product statement has no order.
    return sql + QStringLiteral(" order by item,cmdh,ysdh,ckdh");
}

void Tfrmcpyscm::Setup(const QString &caption, const QString &item, const QString &warehouse)
{
    setWindowTitle(caption);
    openRows(StockSql(item, warehouse));
}

void Tfrmcpyscm::SetupBarcode(const QString &caption, const QString &barcode, const QString &warehouse)
{
    setWindowTitle(caption);
    openRows(BarcodeSql(barcode, warehouse));
}

} // namespace vestra
