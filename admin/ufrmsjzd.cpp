/*
 * Edits the data dictionary as a master grid over sjzdzb and a detail grid over sjzdcb. The detail
 * is reopened for the master's current tablename whenever the master scrolls, opens, posts,
 * cancels or inserts. New detail rows take the master's table name, and posting or deleting a
 * detail row clears the caption cache. BtnReadStructureClick walks the connection's catalog and
 * appends master and detail rows for the tables and columns not yet present, matched
 * case-insensitively. FormCloseQuery posts any row still being edited.
 */
#include "ufrmsjzd.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/udmpublic.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/dbnavigator.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// These column names link master and detail, and they are the keys matched against the catalog.
const QString TableField = QStringLiteral("tablename");
const QString ColumnField = QStringLiteral("fieldname");

QToolButton *toolButton(QToolBar *bar, const QString &name, const QString &caption, const QString &icon)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    // Icons are read from the resource path :/icons/<name>.svg.
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

Tfrmsjzd::Tfrmsjzd(QWidget *parent) : TfrmBase(QStringLiteral("frmsjzd"), parent)
{
    setWindowTitle(QStringLiteral("数据字典维护"));
    resize(820, 560);
    // Both data sets share one connection; without DMPublic they get none.
    db::Connection *connection = DMPublic ? DMPublic->ADCNN : nullptr;

    QryMaster = new db::DataSet(connection, this);
    QryMaster->setObjectName(QStringLiteral("QryMaster"));
    QryMaster->setSql(QStringLiteral("select * from sjzdzb"));
    DsMaster = new db::DataSource(QryMaster, this);
    DsMaster->setObjectName(QStringLiteral("DsMaster"));
    QryDetail = new db::DataSet(connection, this);
    QryDetail->setObjectName(QStringLiteral("QryDetail"));
    QryDetail->setSql(QStringLiteral("select * from sjzdcb where tablename=:tablename"));
    DsDetail = new db::DataSource(QryDetail, this);
    DsDetail->setObjectName(QStringLiteral("DsDetail"));

    // Every master event that can change the current table reloads the detail. After an insert it
    // is reloaded for the new row's table name, which is still empty.
    QryMaster->afterScroll.connect(this, [this](db::DataSet &) { openDetail(); });
    QryMaster->afterOpen.connect(this, [this](db::DataSet &) { openDetail(); });
    QryMaster->afterPost.connect(this, [this](db::DataSet &) { openDetail(); });
    QryMaster->afterCancel.connect(this, [this](db::DataSet &) { openDetail(); });
    QryMaster->afterInsert.connect(this, [this](db::DataSet &) { openDetail(); });
    // A column row added takes the chosen table's name.
    QryDetail->onNewRecord.connect(this, [this](db::DataSet &detail) {
        // This check keeps tablename from being read off a closed or empty master.
        if (QryMaster->isActive() && !QryMaster->isEmpty())
            detail.fieldByName(TableField)->setValue(QryMaster->fieldByName(TableField)->value());
    });
    // Every window opened after an edit shows the new captions.
    for (db::DataSet::DataSetEvent *event : {&QryDetail->afterPost, &QryDetail->afterDelete})
        event->connect(this, [](db::DataSet &) { InvalidateCaptionCache(); });

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(18, 18));
    bar->setMovable(false);
    BtnReadStructure = toolButton(bar, QStringLiteral("BtnReadStructure"), QStringLiteral("抓表结构[&R]"), QStringLiteral("search"));
    BtnExit = toolButton(bar, QStringLiteral("BtnExit"), QStringLiteral("退出[&C]"), QStringLiteral("close"));
    bar->addSeparator();
    DBNavigator1 = new widgets::DBNavigator(bar);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(DsMaster);
    bar->addWidget(DBNavigator1);
    connect(BtnReadStructure, &QToolButton::clicked, this, [this] { forms::runGuarded([this] { BtnReadStructureClick(); }); });
    connect(BtnExit, &QToolButton::clicked, this, [this] { forms::runGuarded([this] { BtnExitClick(); }); });

    DBGrid1 = new widgets::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DsMaster);
    DBGrid1->setReadOnly(false);
    DBGrid1->addColumn(TableField)->setWidth(180);
    DBGrid1->addColumn(QStringLiteral("tablecaption"))->setWidth(200);
    DBGrid1->addColumn(QStringLiteral("bz"))->setWidth(200);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    DBNavigator2 = new widgets::DBNavigator(this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setDataSource(DsDetail);

    DBGrid2 = new widgets::DBGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(DsDetail);
    DBGrid2->setReadOnly(false);
    DBGrid2->addColumn(ColumnField)->setWidth(120);
    DBGrid2->addColumn(QStringLiteral("fieldtype"))->setWidth(70);
    DBGrid2->addColumn(QStringLiteral("fieldlength"))->setWidth(50);
    DBGrid2->addColumn(QStringLiteral("dcompontcaption"))->setWidth(120);
    DBGrid2->addColumn(QStringLiteral("Tcompontcaption"))->setWidth(120);
    DBGrid2->addColumn(QStringLiteral("Ecompontcaption"))->setWidth(120);
    DBGrid2->addColumn(QStringLiteral("bz"))->setWidth(100);
    DBGrid2->addColumn(QStringLiteral("flag"))->setWidth(60);
    // The column grid shows every column of its rows, whatever their flag.
    for (widgets::DBGridColumn *column : DBGrid2->columns())
        column->setVisible(true);
    DBGrid2->addColumn(TableField)->setVisible(false);

    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(2);
    lowerLayout->addWidget(DBNavigator2);
    lowerLayout->addWidget(DBGrid2, 1);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(DBGrid1);
    splitter->addWidget(lower);
    splitter->setSizes({240, 280});
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
}

void Tfrmsjzd::FormCreate()
{
    ApplyQueryCaptions(*QryMaster);
    ApplyQueryCaptions(*QryDetail);
    // The dictionary's own flags must not hide what is edited here.
    for (db::DataSet *data : {QryMaster, QryDetail}) {
        for (db::Field *field : data->fields())
            field->setVisible(true);
    }
    // The sorts are set before open: tables by bz, columns by dcompontcaption.
    QryMaster->setSort(QStringLiteral("bz"));
    QryDetail->setSort(QStringLiteral("dcompontcaption"));
    QryMaster->open();
    QryMaster->first();
    TfrmBase::FormCreate();
}

void Tfrmsjzd::openDetail()
{
    // An unposted edit in the detail is discarded, not written, before the detail is reloaded for
    // another table.
    if (QryDetail->isEditing())
        QryDetail->cancel();
    const bool onTable = QryMaster->isActive() && !QryMaster->isEmpty();
    // With no master row the parameter is an empty string, so only column rows with an empty
    // tablename can match.
    QryDetail->setParam(TableField, onTable ? QryMaster->fieldByName(TableField)->value() : QVariant(QString()));
    // Closing and then opening makes the new parameter take effect even when the data set is
    // already open.
    QryDetail->close();
    QryDetail->open();
}

int Tfrmsjzd::BtnReadStructureClick()
{
    // Pending edits are posted first, so the append and locate calls below never meet a row that
    // is in edit mode.
    if (QryMaster->isEditing())
        QryMaster->post();
    if (QryDetail->isEditing())
        QryDetail->post();
    const QList<db::CatalogTable> tables = SharedConnection().catalog();

    // There is no cancel text, so no cancel button is shown. The dialog appears only if the run
    // lasts over 500 ms, and it advances one step per table.
    QProgressDialog progress(QStringLiteral("正在读取表结构…"), QString(), 0, int(tables.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    int added = 0;
    for (const db::CatalogTable &table : tables) {
        progress.setValue(progress.value() + 1);
        // A table already in sjzdzb, in any letter case, is not added again. locate also moves the
        // master onto that table, which reloads the detail through afterScroll.
        if (!QryMaster->locate(TableField, table.name, db::LocateOption::CaseInsensitive)) {
            QryMaster->append();
            QryMaster->fieldByName(TableField)->setValue(table.name);
            QryMaster->post();
            ++added;
            // Locating again makes sure the master is on the new table, and through it the detail,
            // whatever row the post left current under the bz sort.
            QryMaster->locate(TableField, table.name, db::LocateOption::CaseInsensitive);
        }
        // The master is on the table now, and the detail on its columns.
        QryDetail->disableControls();
        const auto enable = qScopeGuard([this] { QryDetail->enableControls(); });
        for (const db::ColumnInfo &column : table.columns) {
            // Column names are matched case-insensitively, and only against the detail rows of
            // this table.
            if (QryDetail->locate(ColumnField, column.name, db::LocateOption::CaseInsensitive))
                continue;
            QryDetail->append();
            // tablename is set here explicitly as well as by onNewRecord.
            QryDetail->fieldByName(TableField)->setValue(QryMaster->fieldByName(TableField)->value());
            QryDetail->fieldByName(ColumnField)->setValue(column.name);
            QryDetail->fieldByName(QStringLiteral("fieldtype"))->setValue(column.type);
            QryDetail->fieldByName(QStringLiteral("fieldlength"))->setValue(column.storedLength);
            QryDetail->post();
            ++added;
        }
    }
    // The count covers tables and columns: one new table with five new columns returns 6.
    return added;
}

void Tfrmsjzd::BtnExitClick()
{
    close();
}

void Tfrmsjzd::FormCloseQuery(bool &canClose)
{
    // What is typed into a row is written as the row is left; a row still
    // being typed into is written on closing too.
    canClose = true;
    for (db::DataSet *data : {QryMaster, QryDetail}) {
        // Only a data set that is open and in edit mode is posted; a closed one is skipped.
        if (data->isActive() && data->isEditing())
            data->post();
    }
}

} // namespace vestra
