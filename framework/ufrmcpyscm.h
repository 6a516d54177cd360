#pragma once
#include "framework/stockrowpicker.h"
#include <QString>

namespace vestra {

// The stock rows of one product (产品库存资料), for choosing sizes, colours
// and quantities: the product's cpkc rows in one warehouse, or in every
// warehouse when none is given, picked as every stock-row picker picks
// (TStockRowPicker).
//
//   auto *picker = CreateForm<Tfrmcpyscm>();
//   picker->Setup("产品库存资料", item, warehouse);
//   forms::ShowModalForm(picker);
//   if (PickConfirmed && PickResult && !PickResult->isEmpty()) … add lines …
//
// Components: edtSearch, DBGrid1 over CpkcData / CpkcDs, BtnOK "确 定(&Y)",
// BtnCancel "取 消(&C)".
class Tfrmcpyscm : public TStockRowPicker {
    Q_OBJECT
public:
    explicit Tfrmcpyscm(QWidget *parent = nullptr);
    ~Tfrmcpyscm() override;

    // Sets the caption and opens the product's stock rows.
    void Setup(const QString &caption, const QString &item, const QString &warehouse);
    // The stock statement of the product in the warehouse (every warehouse
    // when it is blank).
    static QString StockSql(const QString &item, const QString &warehouse);
    // The stock rows that carry a barcode, in the warehouse (every warehouse
    // when it is blank): the choice when a scanned barcode matches several
    // products, sizes or colours.
    void SetupBarcode(const QString &caption, const QString &barcode, const QString &warehouse);
    static QString BarcodeSql(const QString &barcode, const QString &warehouse);
};

} // namespace vestra
