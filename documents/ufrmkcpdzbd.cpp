/*
 * Fills the lines of a stocktaking preparation with one warehouse's book quantities. The
 * constructor adds two buttons that both call ImportBookStock: false reads current stock from
 * cpkc, and true reads the latest month-end closing from cpykc. UpdateButtons enables these
 * buttons only while the master record is being edited, the same state ImportBookStock requires
 * before it does anything. ImportBookStock asks the registered TfrmCPGL filter form for a product
 * condition and deletes every existing line. It then appends one line per returned stock row and
 * leaves storing to the base form.
 */
#include "ufrmkcpdzbd.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "framework/uformregistry.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace vestra {

TfrmKCPDZBD::TfrmKCPDZBD(QWidget *parent) : StocktakingForm(QStringLiteral("frmKCPDZBD"), false, parent)
{
    setWindowTitle(QStringLiteral("盘点准备单"));
    BtnIMPort = addActionButton(QStringLiteral("BtnIMPort"), QStringLiteral("导入选中仓库货品帐面数据"));
    BtnDRCHSJ = addActionButton(QStringLiteral("BtnDRCHSJ"), QStringLiteral("导入选中仓库货品月结数据"));
    connect(BtnIMPort, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { ImportBookStock(false); }); });
    connect(BtnDRCHSJ, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { ImportBookStock(true); }); });
}

void TfrmKCPDZBD::UpdateButtons(QObject *sender)
{
    StocktakingForm::UpdateButtons(sender);
    const bool editing = MastData->isActive() && MastData->isEditing();
    if (BtnIMPort)
        BtnIMPort->setEnabled(editing);
    if (BtnDRCHSJ)
        BtnDRCHSJ->setEnabled(editing);
}

void TfrmKCPDZBD::ImportBookStock(bool closingData)
{
    // Importing into a document that is not in edit mode is ignored silently; UpdateButtons keeps
    // both buttons disabled in that state.
    if (!MastData->isActive() || !MastData->isEditing())
        return;
    db::Field *warehouseField = MastData->fieldByName(QStringLiteral("ckdh"));
    const QString warehouse = warehouseField->asString().trimmed();
    if (warehouse.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择仓库!"));
        return;
    }
    // The filter form is found at run time by its registered class name; when nothing is
    // registered under it, the user is told the function is not provided and nothing changes.
    const FormFactory factory = FindFormClass(QStringLiteral("TfrmCPGL"));
    if (!factory) {
        ShowInfo(QStringLiteral("该功能尚未提供。"));
        return;
    }
    // QPointer turns null if the form is destroyed while shown modally, which the check after
    // ShowModalForm relies on; the scope guard frees it on every exit path.
    QPointer<TfrmBase> filter = factory(nullptr);
    const auto free = qScopeGuard([&filter] {
        if (filter)
            filter->deleteLater();
    });
    filter->setProperty("WarehouseCode", warehouse);
    filter->setProperty("WarehouseName", DMLookup ? TDMLookup::NameOfCode(DMLookup->ADOCK, warehouse) : warehouse);
    forms::ShowModalForm(filter);
    if (!filter)
        return;
    const QString condition = filter->property("ConditionText").toString();
    // An empty ConditionText means the filter was closed without confirming, so the existing lines
    // stay.
    if (condition.trimmed().isEmpty())
        return; // left without confirming
    const bool skipZero = filter->property("FilterZero").toBool();
    const QString chosen = filter->property("WarehouseCode").toString().trimmed();
    // The user may pick another warehouse inside the filter; it is written into the header before
    // ckdh is read back, so the query and the header agree.
    if (!chosen.isEmpty() && chosen != warehouse)
        warehouseField->setAsString(chosen);
    const QString ckdh = warehouseField->asString().trimmed();
    // Edit mode is checked again because the modal filter ran in between.
    if (!MastData->isEditing() || ckdh.isEmpty())
        return;
    if (RefusedForAdjustment())
        return;

    if (Detaildata->isEditing())
        Detaildata->cancel();
    // The loop deletes the current record until the set is empty; disableControls spares the grid
    // a repaint per deletion, and the guard re-enables it even if a delete throws.
    if (!Detaildata->isEmpty()) {
        ShowInfo(QStringLiteral("系统将删除本单原有的数据！"));
        Detaildata->disableControls();
        const auto enable = qScopeGuard([this] { Detaildata->enableControls(); });
        Detaildata->first();
        while (!Detaildata->isEmpty())
            Detaildata->deleteRecord();
    }

    // The closing data of the warehouse's latest closed month: a warehouse
    // closed several times has a row per month and stock key.
    // The lines come in the order the counters walk the shelves: by product,
    // colour and size, on every backend.
    const QString statement =
        (closingData
             ? QStringLiteral("select K.item,K.cmdh,K.ysdh,K.qmkcsl as cksl from cpykc K left outer join cpda C "
                              "on K.item=C.item where K.ckdh=:ckdh and K.ny=(select max(ny) from cpykc where ckdh=:ckdh) and ")
                   + condition + (skipZero ? QStringLiteral(" and K.qmkcsl <> 0 ") : QString())
             : QStringLiteral("select K.item,K.cmdh,K.ysdh,K.cksl from cpkc K left outer join cpda C on K.item=C.item "
                              "where K.ckdh=:ckdh and ")
                   + condition + (skipZero ? QStringLiteral(" and K.cksl <> 0 ") : QString()))
        + QStringLiteral(" order by K.item,K.ysdh,K.cmdh");
    // ckdh is bound once as a parameter, and the closing query uses it twice, the second time to
    // find the warehouse's latest month.
    const auto rows = OpenSql(statement, {{QStringLiteral("ckdh"), ckdh}});
    // No matching stock leaves the document with no lines at all, since the old ones are already
    // deleted by now.
    if (rows->isEmpty())
        return;
    ShowInfo(QStringLiteral("系统将向本单添加新的数据！"));
    // Progress is stepped every 500 rows and at the last; with 1234 rows stepProgress runs at 500,
    // 1000 and 1234.
    const int total = rows->recordCount();
    db::Field *item = rows->field(0);
    db::Field *size = rows->field(1);
    db::Field *colour = rows->field(2);
    db::Field *quantity = rows->field(3);
    // BulkLines stays true for the whole append loop and, together with the control updates and
    // the progress bar, is reset by the guard however the loop ends.
    BulkLines = true;
    Detaildata->disableControls();
    const auto done = qScopeGuard([this] {
        BulkLines = false;
        Detaildata->enableControls();
        resetProgress();
    });
    int count = 0;
    for (rows->first(); !rows->eof(); rows->next()) {
        Detaildata->append();
        lineField("item")->setAsString(item->asString());
        setLineField(lineField("cmdh"), size->asString());
        setLineField(lineField("ysdh"), colour->asString());
        // A null book quantity is written as a default db::Decimal; the counted quantity pdsl
        // starts at the same default and the remark empty, for the counters to fill in.
        setLineField(lineField("kcsl"), quantity->isNull() ? db::Decimal().toVariant() : quantity->asDecimal().toVariant());
        setLineField(lineField("pdsl"), db::Decimal().toVariant());
        setLineField(lineField("bz"), QString());
        Detaildata->post();
        if (++count % 500 == 0 || count == total)
            stepProgress(count, total);
    }
    // Moves the cursor back to the first imported line, since the loop left it on the last.
    Detaildata->first();
}

} // namespace vestra
