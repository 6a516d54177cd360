#include "stocktakingform.h"
#include "common/dbhelpers.h"
#include "documents/stocktaking.h"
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
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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

StocktakingForm::StocktakingForm(const QString &formName, bool counting, QWidget *parent)
    : TfrmOrdMulite(formName, parent)
{
    MastData->setSql(counting ? QStringLiteral("select *,'' as tm from pdzbzb") : QStringLiteral("select * from pdzbzb"));
    OrdQuery->setSql(QStringLiteral("select pddh,djrq,ckdh,bz,checkflag from pdzbzb"));
    Detaildata->setSql(QStringLiteral("select * from pdzbcb where pddh=:pddh order by xh"));
    buildHeader(counting);
    buildLines(counting);

    ProgressBar1 = new QProgressBar(contentArea());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setValue(0);
    if (auto *layout = qobject_cast<QVBoxLayout *>(contentArea()->layout()))
        layout->addWidget(ProgressBar1);
    resize(980, 620);
}

void StocktakingForm::buildHeader(bool counting)
{
    TDMLookup *lookup = DMLookup;
    QWidget *area = headerArea();
    auto *outer = new QVBoxLayout(area);
    outer->setContentsMargins(10, 8, 10, 4);
    outer->setSpacing(6);
    m_headerLayout = new QGridLayout;
    m_headerLayout->setHorizontalSpacing(8);
    m_headerLayout->setVerticalSpacing(6);
    outer->addLayout(m_headerLayout);
    const auto label = [&](const QString &name, QWidget *buddy, int row, int column) {
        auto *text = new QLabel(QStringLiteral("Label"), area);
        text->setObjectName(name);
        text->setBuddy(buddy);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_headerLayout->addWidget(text, row, column);
        return text;
    };
    cxDBTextEdit1 = boundEditor<widgets::DBTextEdit>(area, MastDs, QStringLiteral("cxDBTextEdit1"), QStringLiteral("pddh"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBDateEdit1 = boundEditor<widgets::DBDateEdit>(area, MastDs, QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        boundEditor<widgets::DBLookupComboBox>(area, MastDs, QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"));
    cxDBLookupComboBox1->setListDataSet(lookup ? lookup->ADOCK : nullptr);
    cxDBLookupComboBox1->setKeyField(QStringLiteral("dh"));
    cxDBLookupComboBox1->setListField(QStringLiteral("mc"));
    cxDBMemo1 = boundEditor<widgets::DBMemo>(area, MastDs, QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    cxDBMemo1->setFixedHeight(46);
    cxDBMemo1->setTabChangesFocus(true);

    label(QStringLiteral("Label1"), cxDBTextEdit1, 0, 0);
    m_headerLayout->addWidget(cxDBTextEdit1, 0, 1);
    label(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    m_headerLayout->addWidget(cxDBDateEdit1, 0, 3);
    label(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    m_headerLayout->addWidget(cxDBLookupComboBox1, 0, 5);
    label(QStringLiteral("Label4"), cxDBMemo1, 1, 0)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_headerLayout->addWidget(cxDBMemo1, 1, 1, 1, counting ? 3 : 5);
    for (int column : {1, 3, 5})
        m_headerLayout->setColumnStretch(column, 1);

    m_buttonRow = new QWidget(area);
    m_buttonRow->setObjectName(QStringLiteral("ActionButtons"));
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    outer->addWidget(m_buttonRow);
}

QPushButton *StocktakingForm::addActionButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, m_buttonRow);
    button->setObjectName(name);
    auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
    row->insertWidget(row->count() - 1, button);
    return button;
}

void StocktakingForm::buildLines(bool counting)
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
        if (counting) {
            Detaildata->addCalculatedField(QStringLiteral("yksl"), db::FieldType::Decimal);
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
    }
    widgets::DBGrid *grid = DetailGridDBTableView1;
    QStringList columns{"xh", "pddh", "item", "pm", "dwdh", "dwmc", "ysdh", "ysmc", "cmdh", "cmmc", "kcsl"};
    if (counting)
        columns << QStringLiteral("pdsl") << QStringLiteral("yksl");
    columns << QStringLiteral("bz") << QStringLiteral("cplb") << QStringLiteral("cplbmc") << QStringLiteral("pdflag");
    for (const QString &name : columns)
        grid->addColumn(name);
    grid->columnByField(QStringLiteral("xh"))->setReadOnly(true);
    for (const auto &[name, width] : {std::pair{"xh", 44}, {"item", 100}, {"pm", 150}, {"dwmc", 44}, {"ysmc", 60},
                                      {"cmmc", 54}, {"kcsl", 80}, {"bz", 120}, {"cplbmc", 80}, {"pdflag", 50}})
        grid->columnByField(QLatin1String(name))->setWidth(width);
    grid->columnByField(QStringLiteral("kcsl"))->setFooterSum();
    if (counting) {
        grid->columnByField(QStringLiteral("pdsl"))->setWidth(80);
        grid->columnByField(QStringLiteral("yksl"))->setWidth(80);
        grid->columnByField(QStringLiteral("yksl"))->setReadOnly(true);
        grid->columnByField(QStringLiteral("pdsl"))->setFooterSum();
        grid->columnByField(QStringLiteral("yksl"))->setFooterSum();
    }
}

void StocktakingForm::FormCreate()
{
    TfrmOrdMulite::FormCreate();
    // Codes stand beside their names; the dictionary hides the codes.
    for (const char *name : {"pddh", "dwdh", "ysdh", "cmdh"}) {
        if (widgets::DBGridColumn *column = DetailGridDBTableView1->columnByField(QLatin1String(name)))
            column->setVisible(false);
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
    caption("kcsl", "帐面数量");
    caption("pdsl", "盘点数量");
    caption("yksl", "盈亏数量");
    caption("cplbmc", "类别");
    UpdateButtons(this);
}

db::Field *StocktakingForm::lineField(const char *name) const
{
    return Detaildata->findField(QLatin1String(name));
}

QString StocktakingForm::GeneratedAdjustmentNo() const
{
    if (!MastData->isActive() || MastData->isEmpty())
        return {};
    const QString number = documentNo();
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
