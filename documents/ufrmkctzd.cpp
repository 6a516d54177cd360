/*
 * Stock adjustment document form over pdtzzb (header) and pdtzcb (lines). The constructor sets the
 * SQL, blocks line inserts until a warehouse is chosen, and builds the header editors and the line
 * grid. FormCreate then hides the code columns, locks the stocktaking quantities and applies the
 * captions. CheckRecord is the audit action: it reads the stored checkflag, calls AuditAdjustment
 * on the shared connection, and rereads the record to show the outcome.
 */
#include "ufrmkctzd.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "documents/stocktaking.h"
#include "framework/documentparts.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>

namespace vestra {

TfrmKCTZD::TfrmKCTZD(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmKCTZD"), parent)
{
    setWindowTitle(QStringLiteral("调整单"));
    MastData->setSql(QStringLiteral("select * from pdtzzb"));
    OrdQuery->setSql(QStringLiteral("select tzdh,djrq,ckdh,pddh,bz,checkflag from pdtzzb"));
    // Lines are loaded per header through the :tzdh parameter and kept in xh order.
    Detaildata->setSql(QStringLiteral("select * from pdtzcb where tzdh=:tzdh order by xh"));
    // No line before the warehouse: the book quantities and the stock effect belong to it.
    Detaildata->beforeInsert.connect(this, [this](db::DataSet &) {
        // A missing ckdh field is refused the same way as an empty one; the thrown Refusal stops
        // the insert before a line is added.
        const db::Field *warehouse = MastData->findField(QStringLiteral("ckdh"));
        if (!warehouse || warehouse->asString().trimmed().isEmpty())
            throw forms::Refusal(QStringLiteral("请先选择要调整的仓库！"));
    });
    buildHeader();
    buildLines();
    resize(980, 560);
}

void TfrmKCTZD::buildHeader()
{
    TDMLookup *lookup = DMLookup;
    const DocumentHeader header(this);
    // The document number is shown but cannot be typed into.
    cxDBTextEdit1 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit1"), QStringLiteral("tzdh"));
    cxDBTextEdit1->setReadOnly(true);
    // Without DMLookup, the warehouse list gets no lookup data set.
    cxDBLookupComboBox1 =
        header.codeList(QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr);
    cxDBDateEdit1 = header.editor<widgets::DBDateEdit>(QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBTextEdit2 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit2"), QStringLiteral("pddh"));
    cxDBMemo1 = header.memo(QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));

    // Labels sit in the even columns with their editors to the right; the memo on the second row
    // starts at column 2.
    header.place(QStringLiteral("Label1"), cxDBTextEdit1, 0, 0);
    header.place(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    header.place(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    header.place(QStringLiteral("Label4"), cxDBTextEdit2, 1, 0);
    header.place(QStringLiteral("Label5"), cxDBMemo1, 1, 2, 3);
    // Only the editor columns 1, 3 and 5 take the extra width.
    for (int column : {1, 3, 5})
        header.layout()->setColumnStretch(column, 1);
}

void TfrmKCTZD::buildLines()
{
    AddProductLookupFields(Detaildata, LineLookupNames::StockColumns());
    widgets::DBGrid *grid = DetailGridDBTableView1;
    AddLineColumns(grid,
                   {"tzdh", "flag", "xh", "item", "pm", "dwdh", "dwmc", "ysdh", "ysmc", "cmdh", "cmmc", "kcsl", "pdsl",
                    "sl", "cbj", "je", "cplb", "cplbmc", "bz"},
                   {{"item", 100}, {"pm", 150}, {"ysmc", 60}, {"cmmc", 54}, {"kcsl", 76}, {"pdsl", 76}, {"sl", 76},
                    {"cbj", 76}, {"je", 90}, {"cplbmc", 80}, {"bz", 200}});
    // The book and counted quantities are locked in the grid here, and on the fields themselves in
    // FormCreate.
    for (const char *name : {"kcsl", "pdsl"})
        grid->columnByField(QLatin1String(name))->setReadOnly(true);
    // The grid shows the lines by product category; the lines themselves
    // keep their order, in which a save numbers them.
    grid->setViewSort(QStringLiteral("cplb,xh"));
}

void TfrmKCTZD::FormCreate()
{
    TfrmOrdMulite::FormCreate();
    // A name with no grid column is skipped.
    for (const char *name : {"tzdh", "dwdh", "ysdh", "cmdh", "cplb"}) {
        if (widgets::DBGridColumn *column = DetailGridDBTableView1->columnByField(QLatin1String(name)))
            column->setVisible(false);
    }
    // The book and counted quantities come from the stocktaking.
    for (const char *name : {"kcsl", "pdsl"}) {
        // A name with no field in the line set is skipped.
        if (db::Field *field = Detaildata->findField(QLatin1String(name)))
            field->setReadOnly(true);
    }
    DefaultLineCaptions(Detaildata, {{"pm", "品名"},
                                     {"dwmc", "单位"},
                                     {"ysmc", "颜色"},
                                     {"cmmc", "尺码"},
                                     {"cplbmc", "类别"},
                                     {"flag", "索赔"},
                                     {"kcsl", "帐面数量"},
                                     {"pdsl", "盘点数量"},
                                     {"sl", "调整数量"}});
    // Refreshes the button states once the form is fully built.
    UpdateButtons(this);
}

void TfrmKCTZD::UpdateButtons(QObject *sender)
{
    TfrmOrdMulite::UpdateButtons(sender);
    // The warehouse of a stored adjustment stays: its audit posts there.
    if (cxDBLookupComboBox1)
        cxDBLookupComboBox1->setEnabled(MastData->isActive() && MastData->state() == db::DataSetState::Insert);
}

void TfrmKCTZD::CheckRecord()
{
    // Nothing happens for an inactive or empty set or while the header has unsaved edits, so the
    // audit acts on the stored record.
    if (!MastData->isActive() || MastData->isEmpty() || MastData->isEditing())
        return;
    const QString state = MastData->fieldByName(QStringLiteral("checkflag"))->asString().trimmed();
    if (state == QLatin1String("3")) {
        ShowInfo(QStringLiteral("本单已经结案，不能够被修改!"));
        return;
    }
    // Any state other than "1" that gets past the closed check is sent as a take-back.
    AuditPostFlag = state == QLatin1String("1");
    // The number is read before the refresh because the refresh may move the cursor; locate then
    // brings it back to the same document.
    const QString number = documentNo();
    const bool changed = AuditAdjustment(SharedConnection(), number, AuditPostFlag);
    // The record is reread whether or not AuditAdjustment changed anything, so the window shows
    // the state now stored.
    MastData->refresh();
    MastData->locate(KeyFieldName, number);
    UpdateButtons(this);
    // A false result is reported to the user as another user having changed the state first.
    if (!changed)
        ShowInfo(QStringLiteral("调整单%1的状态已被其他用户改变，请查看后再操作！").arg(number));
}

bool TfrmKCTZD::PrintRecord()
{
    // Previews the report registered as frmkctzd.
    return PreviewDocument(QStringLiteral("frmkctzd"));
}

} // namespace vestra
