/*
 * Builds the transfer window on TfrmOrdMulite. The constructor sets the master, list and line
 * queries, then buildHeader binds editors to the master's fields and buildLines sets up the line
 * grid. Before the base class handles them, CheckLine refuses a line whose quantity is not above
 * zero, and BtnSaveClick refuses a save whose two warehouse codes match. Printing previews the
 * report frmdbd.
 */
#include "ufrmdbd.h"
#include "common/dbhelpers.h"
#include "framework/documentparts.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vestra {

Tfrmdbd::Tfrmdbd(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmdbd"), parent)
{
    setWindowTitle(QStringLiteral("调拨单"));
    MastData->setSql(QStringLiteral("select *,'' as tm from dbdzb"));
    OrdQuery->setSql(QStringLiteral("select dbdh,djrq,ckdh1,ckdh2,dbyy,bz,czy,checkflag,flag from dbdzb"));
    // The barcode of each line is that of its stock rows (not stored with the line).
    Detaildata->setSql(QStringLiteral("select D.*,(select max(K.tm) from cpkc K where K.item=D.item and K.cmdh=D.cmdh "
                                      "and K.ysdh=D.ysdh) as tm from dbdcb D where dbdh=:dbdh order by xh"));
    buildHeader();
    buildLines();
    resize(1000, 560);
}

Tfrmdbd::~Tfrmdbd() = default;

void Tfrmdbd::buildHeader()
{
    TDMLookup *lookup = DMLookup;
    // Field definitions are fetched only when the dataset has a connection; without one, the
    // header is built without them.
    if (MastData->connection())
        MastData->fetchFields();
    const DocumentHeader header(this);
    cxDBTextEdit2 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit2"), QStringLiteral("dbdh"));
    cxDBTextEdit2->setReadOnly(true);
    // Both warehouse pickers draw on the same ADOCK list; when there is no DMLookup, they get no
    // list.
    cxDBLookupComboBox1 =
        header.codeList(QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh1"), lookup ? lookup->ADOCK : nullptr);
    cxDBLookupComboBox2 =
        header.codeList(QStringLiteral("cxDBLookupComboBox2"), QStringLiteral("ckdh2"), lookup ? lookup->ADOCK : nullptr);
    cxDBDateEdit1 = header.editor<widgets::DBDateEdit>(QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    // The today action takes its date from ServerNow, not from the local clock.
    cxDBDateEdit1->setToday([] { return ServerNow().date(); });
    cxDBMemo1 = header.memo(QStringLiteral("cxDBMemo1"), QStringLiteral("dbyy"));
    cxDBMemo2 = header.memo(QStringLiteral("cxDBMemo2"), QStringLiteral("bz"));
    cxDBTextEdit3 = header.barcodeBox(QStringLiteral("cxDBTextEdit3"));
    m_barcodeBox = new BarcodeBox(this, cxDBTextEdit3);

    header.place(QStringLiteral("Label1"), cxDBTextEdit2, 0, 0);
    header.place(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    header.place(QStringLiteral("Label7"), cxDBTextEdit3, 0, 4)->setText(QStringLiteral("条码"));
    header.place(QStringLiteral("Label3"), cxDBLookupComboBox1, 1, 0);
    header.place(QStringLiteral("Label4"), cxDBLookupComboBox2, 1, 2);
    header.place(QStringLiteral("Label5"), cxDBMemo1, 2, 0);
    header.place(QStringLiteral("Label6"), cxDBMemo2, 2, 2, 3);
    // Columns 1, 3 and 5 share the spare width equally; the other columns keep their natural
    // width.
    for (int column : {1, 3, 5})
        header.layout()->setColumnStretch(column, 1);
}

void Tfrmdbd::buildLines()
{
    AddProductLookupFields(Detaildata, {.supplierName = QStringLiteral("csmc")});
    AddLineColumns(DetailGridDBTableView1,
                   {"xh", "dbdh", "tm", "item", "ItemName", "dwbh", "dwmc", "ysdh", "Ysmc", "cmdh", "cmmc", "sl", "lsj",
                    "zk", "dj", "je", "bz", "flag", "cbj", "csmc", "cplbmc"});
    // The retail price is the product's: discount and price are what change.
    DetailGridDBTableView1->columnByField(QStringLiteral("lsj"))->setReadOnly(true);
}

void Tfrmdbd::BarcodeBoxEnter()
{
    // The box made in buildHeader does the work; this method only forwards the Enter to it.
    m_barcodeBox->Enter();
}

void Tfrmdbd::CheckLine()
{
    const db::Field *quantity = Detaildata->findField(QStringLiteral("sl"));
    // A null quantity counts as zero, so a line with no quantity is refused just like 0 or -2. The
    // base checks run only after this one passes.
    if (quantity && (quantity->isNull() ? db::Decimal() : quantity->asDecimal()) <= db::Decimal())
        throw forms::Refusal(QStringLiteral("数量小于等于0"));
    TfrmOrdMulite::CheckLine();
}

void Tfrmdbd::BtnSaveClick()
{
    if (MastData->isActive() && MastData->isEditing()) {
        const auto code = [this](const char *name) {
            return MastData->fieldByName(QLatin1String(name))->asString().trimmed();
        };
        // Codes are trimmed and compared without regard to case, so "A01" and " a01 " count as one
        // warehouse, and the save stops before the base class writes anything. The check runs only
        // while the master is being edited.
        if (code("ckdh1").compare(code("ckdh2"), Qt::CaseInsensitive) == 0) {
            ShowInfo(QStringLiteral("调出仓库与调入仓库不能是同一个仓库"));
            return;
        }
    }
    TfrmOrdMulite::BtnSaveClick();
}

bool Tfrmdbd::PrintRecord()
{
    return PreviewDocument(QStringLiteral("frmdbd"));
}

} // namespace vestra
