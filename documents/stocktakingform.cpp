/*
 * Builds the window shared by the two stocktaking forms: header editors over pdzbzb, a line grid
 * over pdzbcb, a row of action buttons and a progress bar under the content. The constructor sets
 * the three datasets' statements before building the header and lines, and the counting flag
 * decides the extra tm column, the pdsl and yksl line columns and the calculated difference.
 * EditRecord and DeleteRecord first look up, through AdjustmentOfStocktaking, whether the current
 * stocktaking already has an adjustment, and stop there if it does. While derived windows set
 * BulkLines, ProductChosen and CheckLine skip the base checks. stepProgress and resetProgress
 * drive ProgressBar1 through a long run.
 */
#include "stocktakingform.h"
#include "common/dbhelpers.h"
#include "documents/stocktaking.h"
#include "framework/documentparts.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/progress.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

StocktakingForm::StocktakingForm(const QString &formName, bool counting, QWidget *parent)
    : TfrmOrdMulite(formName, parent), m_header(this)
{
    // Only the count window's master rows carry the extra empty tm column; the preparation window
    // selects the table as it is.
    MastData->setSql(counting ? QStringLiteral("select *,'' as tm from pdzbzb") : QStringLiteral("select * from pdzbzb"));
    OrdQuery->setSql(QStringLiteral("select pddh,djrq,ckdh,bz,checkflag from pdzbzb"));
    // The lines follow the current master through :pddh and come in xh order, so the grid shows
    // them in sequence.
    Detaildata->setSql(QStringLiteral("select * from pdzbcb where pddh=:pddh order by xh"));
    buildHeader(counting);
    buildLines(counting);

    ProgressBar1 = new QProgressBar(contentArea());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setValue(0);
    // The bar is placed only when the content area's layout is a QVBoxLayout; otherwise it is
    // parented but not laid out.
    if (auto *layout = qobject_cast<QVBoxLayout *>(contentArea()->layout()))
        layout->addWidget(ProgressBar1);
    resize(980, 620);
}

void StocktakingForm::buildHeader(bool counting)
{
    // With no lookup module the warehouse list is built with a null source.
    TDMLookup *lookup = DMLookup;
    const DocumentHeader &header = m_header;
    cxDBTextEdit1 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit1"), QStringLiteral("pddh"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBDateEdit1 = header.editor<widgets::DBDateEdit>(QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        header.codeList(QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr);
    cxDBMemo1 = header.memo(QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));

    header.place(QStringLiteral("Label1"), cxDBTextEdit1, 0, 0);
    header.place(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    header.place(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    // The count keeps the place beside the remark for its barcode box.
    header.place(QStringLiteral("Label4"), cxDBMemo1, 1, 0, counting ? 3 : 5);
    // Only the editor columns 1, 3 and 5 stretch, so the captions in columns 0, 2 and 4 keep their
    // width.
    for (int column : {1, 3, 5})
        header.layout()->setColumnStretch(column, 1);

    // The window's own buttons, in a row under the header's editors.
    m_buttonRow = new QWidget(headerArea());
    m_buttonRow->setObjectName(QStringLiteral("ActionButtons"));
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch stays the row's last item: addActionButton inserts before it, so the buttons sit
    // right-aligned in the order they are added.
    row->addStretch(1);
    // Row 2 under the editors, spanning every column (-1).
    header.layout()->addWidget(m_buttonRow, 2, 0, 1, -1);
}

QPushButton *StocktakingForm::addActionButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, m_buttonRow);
    button->setObjectName(name);
    auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
    // Inserting at count() − 1 puts the button before the trailing stretch: with two buttons
    // already, count() is 3 and the new one goes to index 2.
    row->insertWidget(row->count() - 1, button);
    return button;
}

void StocktakingForm::buildLines(bool counting)
{
    AddProductLookupFields(Detaildata, LineLookupNames::StockColumns());
    // The difference is added only in counting mode and only when the lines have a connection.
    if (counting && Detaildata->connection()) {
        Detaildata->addCalculatedField(QStringLiteral("yksl"), db::FieldType::Decimal);
        // Missing or NULL quantities count as zero, so pdsl 12 with kcsl NULL gives yksl 12.
        Detaildata->onCalcFields.connect(this, [](db::DataSet &lines) {
            const db::Field *counted = lines.findField(QStringLiteral("pdsl"));
            const db::Field *book = lines.findField(QStringLiteral("kcsl"));
            db::Field *difference = lines.findField(QStringLiteral("yksl"));
            if (!difference)
                return;
            const db::Decimal pdsl = counted && !counted->isNull() ? counted->asDecimal() : db::Decimal();
            const db::Decimal kcsl = book && !book->isNull() ? book->asDecimal() : db::Decimal();
            difference->setAsDecimal(pdsl - kcsl);
        });
    }
    QStringList columns{"xh", "pddh", "item", "pm", "dwdh", "dwmc", "ysdh", "ysmc", "cmdh", "cmmc", "kcsl"};
    if (counting)
        columns << QStringLiteral("pdsl") << QStringLiteral("yksl");
    columns << QStringLiteral("bz") << QStringLiteral("cplb") << QStringLiteral("cplbmc") << QStringLiteral("pdflag");
    AddLineColumns(DetailGridDBTableView1, columns,
                   {{"item", 100}, {"pm", 150}, {"ysmc", 60}, {"cmmc", 54}, {"kcsl", 80}, {"pdsl", 80}, {"yksl", 80},
                    {"bz", 120}, {"cplbmc", 80}, {"pdflag", 50}});
    // The difference is derived from pdsl and kcsl, so it cannot be typed.
    if (counting)
        DetailGridDBTableView1->columnByField(QStringLiteral("yksl"))->setReadOnly(true);
}

void StocktakingForm::FormCreate()
{
    // The base set-up runs first; the hidden columns and captions are applied on top of it.
    TfrmOrdMulite::FormCreate();
    // Codes stand beside their names; the dictionary hides the codes.
    for (const char *name : {"pddh", "dwdh", "ysdh", "cmdh"}) {
        if (widgets::DBGridColumn *column = DetailGridDBTableView1->columnByField(QLatin1String(name)))
            column->setVisible(false);
    }
    DefaultLineCaptions(Detaildata, {{"pm", "品名"},
                                     {"dwmc", "单位"},
                                     {"ysmc", "颜色"},
                                     {"cmmc", "尺码"},
                                     {"kcsl", "帐面数量"},
                                     {"pdsl", "盘点数量"},
                                     {"yksl", "盈亏数量"},
                                     {"cplbmc", "类别"}});
    UpdateButtons(this);
}

db::Field *StocktakingForm::lineField(const char *name) const
{
    return Detaildata->findField(QLatin1String(name));
}

QString StocktakingForm::GeneratedAdjustmentNo() const
{
    // No open dataset or no current row means no query is made.
    if (!MastData->isActive() || MastData->isEmpty())
        return {};
    const QString number = documentNo();
    // An unsaved stocktaking has no number yet, so there is nothing to look up.
    if (number.isEmpty())
        return {};
    return AdjustmentOfStocktaking(SharedConnection(), number);
}

bool StocktakingForm::RefusedForAdjustment()
{
    const QString adjustment = GeneratedAdjustmentNo();
    if (adjustment.isEmpty())
        return false;
    ShowInfo(QStringLiteral("当前盘点准备单数据已经生成了调整单%1，不能再修改！").arg(adjustment));
    return true;
}

void StocktakingForm::EditRecord()
{
    // The check runs only when editing starts; a record already in edit mode goes straight to the
    // base call.
    if (MastData->isActive() && !MastData->isEditing() && RefusedForAdjustment())
        return;
    TfrmOrdMulite::EditRecord();
}

void StocktakingForm::DeleteRecord()
{
    if (MastData->isActive() && !MastData->isEditing() && RefusedForAdjustment())
        return;
    TfrmOrdMulite::DeleteRecord();
}

void StocktakingForm::ProductChosen(db::Field &field)
{
    // Bulk lines come from stock rows whose products exist, so the base check is skipped.
    if (!BulkLines)
        TfrmOrdMulite::ProductChosen(field);
}

void StocktakingForm::CheckLine()
{
    if (!BulkLines)
        TfrmOrdMulite::CheckLine();
}

void StocktakingForm::stepProgress(int done, int total)
{
    // qMax keeps the range from being 0..0, which QProgressBar shows as a busy indicator: a total
    // of 0 gives 0..1.
    if (ProgressBar1->maximum() != total)
        ProgressBar1->setRange(0, qMax(total, 1));
    ProgressBar1->setValue(done);
    // Painted and responsive on a long run, without handling user input.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StocktakingForm::resetProgress()
{
    // Every run steps to its total on its last row: one that got there is done.
    forms::EndProgress(ProgressBar1, ProgressBar1->maximum() > 0 && ProgressBar1->value() >= ProgressBar1->maximum());
}

} // namespace vestra
