/*
 * Finds product movements for a date range, warehouse names, an item range and a category range.
 * Sales, receipts, transfers and adjustments are each shaped into the same columns, joined with
 * union all, and wrapped as the derived table M. BtnSearchClick puts the column list into
 * MemoMaster and the union plus conditions into SqlTail, then runs the base search. It also stores
 * the unfiltered union as the printed report's SQL and keeps the conditions in PrintWhere.
 * ExportClick uses ConditionCaption from the last search as the sheet heading.
 */
#include "ufrmcxgn.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "common/runtime.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "framework/conditionpicks.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vestra {

namespace {

// One kind of movement: its header and line tables and what it shows.
struct MovementPart {
    // number is the document-number column that joins header to lines and becomes cxdh. price is
    // the unit-price column of the lines, which is cbj for adjustments. inUseOnly adds "where
    // M.flag = 1".
    const char *header;
    const char *lines;
    const char *number;
    const char *price;     // cxdj
    const char16_t *kind; // cxzy
    bool inUseOnly;        // headers with flag 1 only
};
const MovementPart Sales = {"xsdzb", "xsdcb", "xsdh", "dj", u"出货", true};
const MovementPart Receipts = {"rkdzb", "rkdcb", "rkdh", "dj", u"入库", true};
const MovementPart Transfers = {"dbdzb", "dbdcb", "dbdh", "dj", u"调拨", true};
const MovementPart Adjustments = {"pdtzzb", "pdtzcb", "tzdh", "cbj", u"调整", false};

// The names come from joins on the code tables' keys (each code at most one
// row), not from sub-selects run once per line.
QString partSql(const MovementPart &part, const QString &warehouseName, const QString &warehouseJoins)
{
    // For Sales this builds "... D.dj as cxdj,(D.sl * D.dj) as cxje,K.mc as ckmc,'出货' as
    // cxzy,M.xsdh as cxdh from xsdzb M left outer join xsdcb D on M.xsdh = D.xsdh ...".
    // warehouseName is inserted as an expression and kind as a quoted literal. The warehouse joins
    // are appended before the flag condition because joins must precede where.
    return QStringLiteral("select C.cplb as cplb,M.djrq as cxrq,D.item,C.pm as pmgg,U.mc as dwmc,Y.mc as cxysmc,"
                          "Z.mc as cxcmmc,D.sl as cxsl,D.%1 as cxdj,(D.sl * D.%1) as cxje,%2 as ckmc,'%3' as cxzy,"
                          "M.%4 as cxdh from %5 M left outer join %6 D on M.%4 = D.%4 "
                          "left outer join cpda C on C.item=D.item left outer join dw U on U.dh=C.dwdh "
                          "left outer join ys Y on Y.dh=D.ysdh left outer join cm Z on Z.dh=D.cmdh ")
               .arg(QLatin1String(part.price), warehouseName, QString::fromUtf16(part.kind),
                    QLatin1String(part.number), QLatin1String(part.header), QLatin1String(part.lines))
           + warehouseJoins + (part.inUseOnly ? QStringLiteral(" where M.flag = 1") : QString());
}

} // namespace

Tfrmcxgn::Tfrmcxgn(QWidget *parent) : Tfrmorderquery(QStringLiteral("frmcxgn"), parent)
{
    setWindowTitle(QStringLiteral("产品进出查询"));
    auto *conditions = new QWidget(Panel2);
    auto *grid = new QGridLayout(conditions);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Each date box holds yyyy-MM-dd text. It starts 30 days back for the start date and today for
    // the end date.
    const auto dateBox = [&](const char *name, const QString &caption, int row, const QDate &date) {
        auto *label = new QLabel(caption, conditions);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *box = new QLineEdit(date.toString(QStringLiteral("yyyy-MM-dd")), conditions);
        box->setObjectName(QLatin1String(name));
        box->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    const QDate today = QDate::currentDate();
    DateKS = dateBox("DateKS", QStringLiteral("起始日期"), 0, today.addDays(-30));
    DateZZ = dateBox("DateZZ", QStringLiteral("终止日期"), 1, today);
    // Takes the address of the member pointer because edtCK1 and edtCK2 are assigned only after
    // AddPickBox returns. The picker dereferences the pointer at click time. It writes the
    // warehouse name, not the code, because the search matches M.ckmc by name.
    const auto warehouseInto = [](QLineEdit **box) {
        return [box] {
            if (const auto picked = PickWarehouse())
                (*box)->setText(picked->name);
        };
    };
    edtCK1 = AddPickBox(grid, 0, 2, QStringLiteral("仓库1"), "edtCK1", warehouseInto(&edtCK1));
    edtCK2 = AddPickBox(grid, 1, 2, QStringLiteral("仓库2"), "edtCK2", warehouseInto(&edtCK2));
    edtHH1 = AddPickBox(grid, 0, 4, QStringLiteral("货号从"), "edtHH1", [this] {
        if (const auto code = PickProductCode())
            edtHH1->setText(*code);
    });
    edtHH2 = AddPickBox(grid, 1, 4, QStringLiteral("到"), "edtHH2", [this] {
        if (const auto code = PickProductCode())
            edtHH2->setText(*code);
    });
    edtlb1 = AddPickBox(grid, 0, 6, QStringLiteral("类别从"), "edtlb1", [this] {
        if (const auto picked = PickCategoryCode()) {
            edtlb1->setText(picked->name);
            CategoryCode1 = picked->code;
        }
    }, false);
    edtlb2 = AddPickBox(grid, 1, 6, QStringLiteral("到"), "edtlb2", [this] {
        if (const auto picked = PickCategoryCode()) {
            edtlb2->setText(picked->name);
            CategoryCode2 = picked->code;
        }
    }, false);
    // Category boxes show names but cannot be typed in, and the picked codes are kept aside.
    // Clearing a box with its clear button also clears its code, so a stale code cannot filter the
    // search.
    for (auto [box, code] : {std::pair{edtlb1, &CategoryCode1}, std::pair{edtlb2, &CategoryCode2}}) {
        box->setReadOnly(true);
        box->setClearButtonEnabled(true);
        connect(box, &QLineEdit::textChanged, this, [code](const QString &text) {
            if (text.isEmpty())
                code->clear();
        });
    }
    auto *kinds = new QHBoxLayout;
    const auto kindBox = [&](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, conditions);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        kinds->addWidget(box);
        return box;
    };
    chkCH = kindBox("chkCH", QStringLiteral("销售"));
    chkRK = kindBox("chkRK", QStringLiteral("入库"));
    chkDB = kindBox("chkDB", QStringLiteral("调拨"));
    ChkTZ = kindBox("ChkTZ", QStringLiteral("调整"));
    grid->addLayout(kinds, 2, 0, 1, 4);
    btnecceporttoexcel = new QPushButton(QStringLiteral("导出到EXCEL"), conditions);
    btnecceporttoexcel->setObjectName(QStringLiteral("btnecceporttoexcel"));
    grid->addWidget(btnecceporttoexcel, 2, 5);
    static_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(0, conditions);
    // Hidden from view, but BtnSearchClick still writes the head statement into it.
    MemoMaster->hide();
    resize(1000, 500);

    connect(btnecceporttoexcel, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { ExportClick(); }); });
}

Tfrmcxgn::~Tfrmcxgn() = default;

// SQL Server joins text with "+" and other backends use "||". This is needed for the "from-到-to"
// warehouse name given to transfers. If no kind is checked, the result is empty and BtnSearchClick
// refuses the search.
QString Tfrmcxgn::MovementUnion() const
{
    // Text joined as the backend joins it.
    const bool plus = SharedConnection().backend() == db::Backend::SqlServer;
    const QString join = plus ? QStringLiteral("+") : QStringLiteral("||");
    const QString warehouse = QStringLiteral("K.mc");
    const QString warehouseJoin = QStringLiteral("left outer join ck K on K.dh=M.ckdh");
    const QString transfer = QStringLiteral("K1.mc") + join + QStringLiteral("'-到-'") + join + QStringLiteral("K2.mc");
    const QString transferJoins =
        QStringLiteral("left outer join ck K1 on K1.dh=M.ckdh1 left outer join ck K2 on K2.dh=M.ckdh2");
    QStringList parts;
    if (chkCH->isChecked())
        parts << partSql(Sales, warehouse, warehouseJoin);
    if (chkRK->isChecked())
        parts << partSql(Receipts, warehouse, warehouseJoin);
    if (chkDB->isChecked())
        parts << partSql(Transfers, transfer, transferJoins);
    if (ChkTZ->isChecked())
        parts << partSql(Adjustments, warehouse, warehouseJoin);
    // "union all": two equal lines of one document are two movements.
    return parts.join(QStringLiteral(" union all "));
}

void Tfrmcxgn::BtnSearchClick()
{
    QString conditions;
    // An empty date box means no bound on that side. Text that DateOfText cannot read stops the
    // search with a message.
    if (!DateKS->text().trimmed().isEmpty()) {
        const auto start = DateOfText(DateKS->text());
        if (!start)
            throw forms::Refusal(QStringLiteral("开始日期输入错误！"));
        conditions += QStringLiteral(" and M.cxrq >= ") + db::QuotedStr(DateValue(*start));
    }
    if (!DateZZ->text().trimmed().isEmpty()) {
        const auto end = DateOfText(DateZZ->text());
        if (!end)
            throw forms::Refusal(QStringLiteral("终止日期输入错误！"));
        conditions += QStringLiteral(" and M.cxrq <= ") + db::QuotedStr(DateValue(*end));
    }
    conditions += PairCondition(QStringLiteral("M.ckmc"), edtCK1->text(), edtCK2->text(), QStringLiteral("like"),
                                QStringLiteral("%"));
    conditions += PairCondition(QStringLiteral("M.item"), edtHH1->text(), edtHH2->text());
    // A category code is used only while its box still shows a name.
    conditions += PairCondition(QStringLiteral("M.cplb"), edtlb1->text().trimmed().isEmpty() ? QString() : CategoryCode1,
                                edtlb2->text().trimmed().isEmpty() ? QString() : CategoryCode2, QStringLiteral("like"),
                                QStringLiteral("%"));
    const QString movements = MovementUnion();
    if (movements.isEmpty())
        throw forms::Refusal(QStringLiteral("请选择要查询的类别：出货、入库、调拨、调整中的一种或多种"));

    ConditionCaption = QStringLiteral("起始日期：%1　终止日期：%2  仓库1：%3　仓库2：%4  货号从：%5  到　%6 %7 %8 %9")
                           .arg(DateKS->text(), DateZZ->text(), CaptionText(edtCK1->text()),
                                CaptionText(edtCK2->text()), CaptionText(edtHH1->text()), CaptionText(edtHH2->text()),
                                chkCH->isChecked() ? QStringLiteral("出货") : QString(),
                                chkRK->isChecked() ? QStringLiteral("入库") : QString(),
                                chkDB->isChecked() ? QStringLiteral("调拨") : QString());

    MemoMaster->setPlainText(
        QStringLiteral("select cxrq,item,pmgg,dwmc,cxysmc,cxcmmc,cxsl,cxdj,cxje,ckmc,cxzy,cxdh from "));
    // The tail becomes " (<union>) as M where 1=1 and …  order by M.cxrq,M.cxdh". "where 1=1" lets
    // every condition begin with " and", even when there are none.
    SqlTail = QStringLiteral(" (") + movements + QStringLiteral(") as M where 1=1 ") + conditions
              + QStringLiteral(" order by M.cxrq,M.cxdh");

    // The printed report follows the search; a failure to write it does not
    // stop the search.
    try {
        db::Connection &connection = SharedConnection();
        // The report statement holds the union without the conditions. PrintWhere below carries
        // the conditions separately.
        const QString report =
            CaptionSelect(QStringLiteral("select cxrq,item,pmgg,dwmc,cxsl,cxdj,cxje,ckmc,cxzy,cxdh from "))
            + QStringLiteral(" (") + movements + QStringLiteral(") as M");
        db::Transaction unit(connection);
        connection.exec(QStringLiteral("update reportset set master_sql=:sql where report_name=:name"),
                        {{QStringLiteral("sql"), report}, {QStringLiteral("name"), QStringLiteral("产品进出报表")}});
        unit.commit();
    } catch (const db::DatabaseError &) {
    }
    PrintWhere = QStringLiteral(" where 1=1 ") + conditions;

    // Runs only after MemoMaster, SqlTail and PrintWhere are set for this search.
    Tfrmorderquery::BtnSearchClick();
}

void Tfrmcxgn::ExportClick()
{
    // The sheet heading is the window caption plus ConditionCaption from the last search.
    ExportGridToExcel(DefaultExportFileName, QStringLiteral("产品进出查询") + QLatin1Char('\n') + ConditionCaption,
                      DGmasterDBTableView1);
}

} // namespace vestra
