#include "ufrmkctzd.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "documents/stocktaking.h"
#include "framework/documentprint.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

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

} // namespace

TfrmKCTZD::TfrmKCTZD(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmKCTZD"), parent)
{
    setWindowTitle(QStringLiteral("调整单"));
    MastData->setSql(QStringLiteral("select * from pdtzzb"));
    OrdQuery->setSql(QStringLiteral("select tzdh,djrq,ckdh,pddh,bz,checkflag from pdtzzb"));
    Detaildata->setSql(QStringLiteral("select * from pdtzcb where tzdh=:tzdh order by xh"));
    // No line before the warehouse: the book quantities and the stock effect belong to it.
    Detaildata->beforeInsert.connect(this, [this](db::DataSet &) {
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
    QWidget *area = headerArea();
    auto *layout = new QGridLayout(area);
    layout->setContentsMargins(10, 8, 10, 4);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    const auto label = [&](const QString &name, QWidget *buddy, int row, int column) {
        auto *text = new QLabel(QStringLiteral("Label"), area);
        text->setObjectName(name);
        text->setBuddy(buddy);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(text, row, column);
        return text;
    };
    cxDBTextEdit1 = boundEditor<widgets::DBTextEdit>(area, MastDs, QStringLiteral("cxDBTextEdit1"), QStringLiteral("tzdh"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBLookupComboBox1 =
        boundEditor<widgets::DBLookupComboBox>(area, MastDs, QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"));
    cxDBLookupComboBox1->setListDataSet(lookup ? lookup->ADOCK : nullptr);
    cxDBLookupComboBox1->setKeyField(QStringLiteral("dh"));
    cxDBLookupComboBox1->setListField(QStringLiteral("mc"));
    cxDBDateEdit1 = boundEditor<widgets::DBDateEdit>(area, MastDs, QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBTextEdit2 = boundEditor<widgets::DBTextEdit>(area, MastDs, QStringLiteral("cxDBTextEdit2"), QStringLiteral("pddh"));
    cxDBMemo1 = boundEditor<widgets::DBMemo>(area, MastDs, QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    cxDBMemo1->setFixedHeight(46);
    cxDBMemo1->setTabChangesFocus(true);

    label(QStringLiteral("Label1"), cxDBTextEdit1, 0, 0);
    layout->addWidget(cxDBTextEdit1, 0, 1);
    label(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    layout->addWidget(cxDBDateEdit1, 0, 3);
    label(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    layout->addWidget(cxDBLookupComboBox1, 0, 5);
    label(QStringLiteral("Label4"), cxDBTextEdit2, 1, 0);
    layout->addWidget(cxDBTextEdit2, 1, 1);
    label(QStringLiteral("Label5"), cxDBMemo1, 1, 2)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(cxDBMemo1, 1, 3, 1, 3);
    for (int column : {1, 3, 5})
        layout->setColumnStretch(column, 1);
}

void TfrmKCTZD::buildLines()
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
        addLookup("pm", "item", products, "item", "pm");
        addLookup("dwdh", "item", products, "item", "dwdh");
        addLookup("dwmc", "dwdh", lookup ? lookup->ADODW : nullptr, "dh", "mc");
        addLookup("ysmc", "ysdh", lookup ? lookup->ADOYS : nullptr, "dh", "mc");
        addLookup("cmmc", "cmdh", lookup ? lookup->ADOCM : nullptr, "dh", "mc");
        addLookup("cplb", "item", products, "item", "cplb");
        addLookup("cplbmc", "cplb", lookup ? lookup->ADOCPLB : nullptr, "dh", "mc");
    }
    widgets::DBGrid *grid = DetailGridDBTableView1;
    for (const char *name : {"tzdh", "flag", "xh", "item", "pm", "dwdh", "dwmc", "ysdh", "ysmc", "cmdh", "cmmc", "kcsl",
                             "pdsl", "sl", "cbj", "je", "cplb", "cplbmc", "bz"})
        grid->addColumn(QLatin1String(name));
    for (const char *name : {"xh", "kcsl", "pdsl"})
        grid->columnByField(QLatin1String(name))->setReadOnly(true);
    for (const auto &[name, width] : {std::pair{"flag", 44}, {"xh", 44}, {"item", 100}, {"pm", 150}, {"dwmc", 44},
                                      {"ysmc", 60}, {"cmmc", 54}, {"kcsl", 76}, {"pdsl", 76}, {"sl", 76}, {"cbj", 76},
                                      {"je", 90}, {"cplbmc", 80}, {"bz", 200}})
        grid->columnByField(QLatin1String(name))->setWidth(width);
    for (const char *name : {"kcsl", "pdsl", "sl", "je"})
        grid->columnByField(QLatin1String(name))->setFooterSum();
    // The grid shows the lines by product category; the lines themselves
    // keep their order, in which a save numbers them.
    grid->setViewSort(QStringLiteral("cplb,xh"));
}

void TfrmKCTZD::FormCreate()
{
    TfrmOrdMulite::FormCreate();
    for (const char *name : {"tzdh", "dwdh", "ysdh", "cmdh", "cplb"}) {
        if (widgets::DBGridColumn *column = DetailGridDBTableView1->columnByField(QLatin1String(name)))
            column->setVisible(false);
    }
    // The book and counted quantities come from the stocktaking.
    for (const char *name : {"kcsl", "pdsl"}) {
        if (db::Field *field = Detaildata->findField(QLatin1String(name)))
            field->setReadOnly(true);
    }
    const auto caption = [this](const char *name, const char *text) {
        db::Field *field = Detaildata->findField(QLatin1String(name));
        if (field && (field->displayLabel().isEmpty() || field->displayLabel() == field->name()))
            field->setDisplayLabel(QString::fromUtf8(text));
    };
    caption("pm", "品名");
    caption("dwmc", "单位");
    caption("ysmc", "颜色");
    caption("cmmc", "尺码");
    caption("cplbmc", "类别");
    caption("flag", "索赔");
    caption("kcsl", "帐面数量");
    caption("pdsl", "盘点数量");
    caption("sl", "调整数量");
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
    if (!MastData->isActive() || MastData->isEmpty() || MastData->isEditing())
        return;
    const QString state = MastData->fieldByName(QStringLiteral("checkflag"))->asString().trimmed();
    if (state == QLatin1String("3")) {
        ShowInfo(QStringLiteral("本单已经结案，不能够被修改!"));
        return;
    }
    AuditPostFlag = state == QLatin1String("1");
    const QString number = documentNo();
    const bool changed = AuditAdjustment(SharedConnection(), number, AuditPostFlag);
    MastData->refresh();
    MastData->locate(KeyFieldName, number);
    UpdateButtons(this);
    if (!changed)
        ShowInfo(QStringLiteral("调整单%1的状态已被其他用户改变，请查看后再操作！").arg(number));
}

bool TfrmKCTZD::PrintRecord()
{
    if (!MastData->isActive() || MastData->isEmpty())
        return true;
    PrintWhere = QStringLiteral(" where tzdh=") + db::QuotedStr(documentNo());
    ShowDocumentReport(QStringLiteral("frmkctzd"), Rights && Rights->pother2, Rights && Rights->pother1);
    return false;
}

} // namespace vestra
