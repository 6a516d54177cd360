/*
 * Runs free-form statements: a tool bar with a search and a close button sits above a horizontal
 * splitter, with an empty tree on the left and, on the right, a vertical splitter of two statement
 * memos, each above its own grid. Each grid is fed by its own dataset on the shared connection
 * through a data source. A search runs each memo's text in its dataset and rebuilds that grid's
 * columns from the fields of the result, so a grid shows whatever columns its statement returns.
 */
#include "ufrmordersearch.h"
#include "common/udmpublic.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

namespace {

void runInto(db::DataSet *dataSet, widgets::DBGrid *grid, const QString &statement)
{
    // A statement of blanks returns before the close, so the grid keeps its last result instead of
    // going empty.
    if (statement.trimmed().isEmpty())
        return;
    // The dataset is closed before its statement is replaced; open then runs the new statement,
    // and the grid drops its old columns for those of the new fields.
    dataSet->close();
    dataSet->setSql(statement);
    dataSet->open();
    grid->createColumnsFromFields();
}

} // namespace

TfrmOrderSearch::TfrmOrderSearch(QWidget *parent)
    : TfrmBase(QStringLiteral("frmOrderSearch"), parent)
{
    resize(760, 520);
    setWindowTitle(QStringLiteral("单据查询"));

    // The window prints nothing, so it has no 预览 or 打印.
    auto *tools = new QHBoxLayout;
    // Names and texts pair up by index: 0 is the search button and 1 the close button, which the
    // connections at the end rely on.
    QPushButton *buttons[2];
    const char *names[] = {"BtnSearch", "BtnClose"};
    const QString texts[] = {QStringLiteral("查询[&S]"), QStringLiteral("退出[&C]")};
    tools->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new QPushButton(texts[i], this);
        buttons[i]->setObjectName(QLatin1String(names[i]));
        tools->addWidget(buttons[i]);
    }

    auto *tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->header()->hide();

    const auto makeGrid = [this](const char *gridName, const char *dataName, db::DataSet *&dataSet) {
        // When DMPublic is not set, the dataset is created with a null connection.
        dataSet = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
        dataSet->setObjectName(QLatin1String(dataName));
        auto *grid = new widgets::DBGrid(this);
        grid->setObjectName(QLatin1String(gridName));
        grid->setDataSource(new db::DataSource(dataSet, this));
        return grid;
    };
    m_masterGrid = makeGrid("GridMaster", "MasterData", MasterData);
    m_detailGrid = makeGrid("GridDetail", "DetailData", DetailData);
    MemoMaster = new QPlainTextEdit(this);
    MemoMaster->setObjectName(QStringLiteral("MemoMaster"));
    MemoDetail = new QPlainTextEdit(this);
    MemoDetail->setObjectName(QStringLiteral("MemoDetail"));
    MemoMaster->setAccessibleName(QStringLiteral("单据头查询语句"));
    MemoDetail->setAccessibleName(QStringLiteral("明细查询语句"));

    auto *right = new QSplitter(Qt::Vertical, this);
    // The order of addition is the top-to-bottom order: header memo, header grid, detail memo,
    // detail grid.
    for (QWidget *part : {static_cast<QWidget *>(MemoMaster), static_cast<QWidget *>(m_masterGrid),
                          static_cast<QWidget *>(MemoDetail), static_cast<QWidget *>(m_detailGrid)})
        right->addWidget(part);
    auto *body = new QSplitter(Qt::Horizontal, this);
    body->addWidget(tree);
    body->addWidget(right);
    // Index 1 is the right-hand splitter, so extra width goes to the memos and grids, not to the
    // tree.
    body->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(body, 1);

    connect(buttons[0], &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSearchClick(); }); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnCloseClick(); }); });
}

TfrmOrderSearch::~TfrmOrderSearch() = default;

void TfrmOrderSearch::BtnSearchClick()
{
    // Header first, then detail; the two runs are independent, so one blank memo does not stop the
    // other from running.
    runInto(MasterData, m_masterGrid, MemoMaster->toPlainText());
    runInto(DetailData, m_detailGrid, MemoDetail->toPlainText());
}

void TfrmOrderSearch::BtnCloseClick()
{
    closeWindow();
}

} // namespace vestra
