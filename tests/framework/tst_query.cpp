#include "common/captions.h"
#include "common/exportgrid.h"
#include "common/runtime.h"
#include "formfixtures.h"
#include "framework/uformregistry.h"
#include "framework/ufrmorderquery.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "platform/sheet/sheetreader.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/shareddatamodule.h"

#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestra;
using vestra::test::SharedDataModule;

namespace {

// Stock rows of two warehouses (quantities with decimals).
void addStock(db::Connection &c)
{
    c.exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','A1','999','999',10.5)");
    c.exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','A2','999','999',4)");
    c.exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('02','A1','999','999',7.25)");
}

// A stock report: warehouse, product, quantity, amount, price, and a second
// quantity whose caption is the same as the first.
const QString StockHead = "select ckdh as ckmc, item, cksl as xssl, cksl*10 as xsje, cksl as xsdj, cksl as cxsl from cpkc";

Tfrmorderquery *searchWindow(const QString &head, const QString &tail)
{
    auto *window = CreateForm<Tfrmorderquery>(QStringLiteral("frmcpkccx"));
    window->MemoMaster->setPlainText(head);
    window->SqlTail = tail;
    window->BtnSearchClick();
    return window;
}

void closeAndFree(TfrmBase *window)
{
    QVERIFY(window->closeWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<int> widths(const widgets::DBGrid &grid)
{
    QList<int> result;
    for (int column = 0; column < grid.columnCount(); ++column)
        result.append(grid.columnWidth(column));
    return result;
}

// A sales document window as the query needs it: its MastData holds numbers.
class FakeSalesWindow : public TfrmBase {
public:
    FakeSalesWindow() : TfrmBase(QStringLiteral("frmxsd"))
    {
        auto *data = new db::DataSet(nullptr, this);
        data->setObjectName("MastData");
        data->addField("xsdh", db::FieldType::String, 12);
        data->createDataSet();
        for (const char *number : {"202401010001", "A2", "202401010003"}) {
            data->append();
            data->fieldByName("xsdh")->setValue(QString(number));
            data->post();
        }
        data->first();
    }
};

} // namespace

class TestQuery : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<settings::ScopedRegistryFile> m_registry;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_registry = std::make_unique<settings::ScopedRegistryFile>(m_dir.filePath("registry.ini"));
    }
    // Each test's module resets the run-time values at its end.
    void init() { CurrentUserNo = "admin"; }

    void translatedSearch_data() { test::addBackendRows(); }

    // The search runs the translated head (and the tail), makes one column
    // per result column captioned in Chinese, and sums the decimal columns
    // that are not prices.
    void translatedSearch()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        VESTRA_TRY(addStock(data.connection()));
        forms::MessageScript messages;

        Tfrmorderquery *window = searchWindow(StockHead, "where ckdh='01'");
        QCOMPARE(window->MemoMaster->toPlainText(), CaptionSelect(StockHead) + " where ckdh='01'");
        QCOMPARE(window->MasterQuery->recordCount(), 2);
        widgets::DBGrid *grid = window->DGmasterDBTableView1;
        QCOMPARE(grid->columns().size(), 6);
        const QStringList captions = {"仓库", FieldCaption("item"), "数量", "销售额", "销售价", "数量"};
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(grid->column(column)->caption(), captions[column]);
            QCOMPARE(grid->columnWidth(column), 90);
        }

        using Footer = widgets::DBGridColumn::Footer;
        QCOMPARE(grid->column(0)->footer(), Footer::None); // text
        QCOMPARE(grid->column(1)->footer(), Footer::None);
        QCOMPARE(grid->column(2)->footer(), Footer::Sum); // quantity
        QCOMPARE(grid->footerValue(2), *db::Decimal::parse(u"14.5"));
        QCOMPARE(grid->footerText(2), QString("14.50")); // the one total format
        QCOMPARE(grid->column(3)->footer(), Footer::Sum); // amount
        QCOMPARE(grid->footerValue(3), db::Decimal(145));
        QCOMPARE(grid->column(4)->footer(), Footer::None); // a price is never summed

        // Without a tail exactly the translated head runs.
        window->MemoMaster->setPlainText(StockHead);
        window->SqlTail = "  ";
        window->BtnSearchClick();
        QCOMPARE(window->MemoMaster->toPlainText(), CaptionSelect(StockHead));
        QCOMPARE(window->MasterQuery->recordCount(), 3);

        // A statement the server rejects stops the search with the query closed.
        window->MemoMaster->setPlainText("select nosuchcolumn from cpkc");
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, window->BtnSearchClick());
        QVERIFY(!window->MasterQuery->isActive());
        QCOMPARE(grid->model()->rowCount(), 0);
        QVERIFY(messages.shown().isEmpty());
        closeAndFree(window);
    }

    void layoutComesBack_data() { test::addBackendRows(); }

    // Columns have distinct names even when two captions are the same, and
    // the widths and order the user left come back on the next search of
    // the same window, with other conditions too.
    void layoutComesBack()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        VESTRA_TRY(addStock(data.connection()));
        VESTRA_TRY(data.connection().exec("alter table UserFormGridSet add GridItemIndex int"));
        forms::MessageScript messages;

        Tfrmorderquery *window = searchWindow(StockHead, "where ckdh='01'");
        widgets::DBGrid *grid = window->DGmasterDBTableView1;
        QStringList names;
        for (int column = 0; column < grid->columnCount(); ++column)
            names.append(grid->columnName(column));
        QCOMPARE(names[5], names[2] + "_2");
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 6);
        QVERIFY(names[0].startsWith("TcxGDBCum"));

        grid->setColumnWidth(0, 150);
        grid->setColumnWidth(5, 44);
        grid->moveColumn(3, 0);
        closeAndFree(window);

        window = searchWindow(StockHead, "where ckdh='02'");
        grid = window->DGmasterDBTableView1;
        QCOMPARE(widths(*grid), QList<int>({150, 90, 90, 90, 90, 44}));
        QCOMPARE(grid->columnPosition(3), 0);
        QCOMPARE(grid->columnPosition(0), 1);
        closeAndFree(window);

        // Another user starts from the plain layout.
        CurrentUserNo = "other";
        window = searchWindow(StockHead, QString());
        QCOMPARE(widths(*window->DGmasterDBTableView1), QList<int>({90, 90, 90, 90, 90, 90}));
        closeAndFree(window);
        CurrentUserNo = "admin";
        QVERIFY(messages.shown().isEmpty());
    }

    // A double-click shows the sales document of the row's number modally,
    // moved to that number, and frees it; a number whose document window is
    // not part of the build opens nothing.
    void doubleClickOpensDocument()
    {
        SharedDataModule data("sqlite");
        forms::MessageScript messages;
        MdiFrame frame;
        VESTRA_TRY(data.connection().exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','A2','999','999',1)"));
        QPointer<TfrmBase> document;
        RegisterFormClass("Tfrmxsd", [&](QWidget *) -> TfrmBase * {
            document = CreateForm<FakeSalesWindow>();
            return document;
        });
        QString shownNumber;
        messages.onModal([&](QDialog &dialog) {
            auto *sales = dialog.findChild<FakeSalesWindow *>();
            QVERIFY(sales);
            shownNumber = sales->findChild<db::DataSet *>("MastData")->fieldByName("xsdh")->asString();
            dialog.reject();
        });

        Tfrmorderquery *window = searchWindow("select ckdh as ckmc, item as cxxsdh from cpkc", QString());
        window->DGmasterDBTableView1DblClick();
        QCOMPARE(messages.modalRuns().size(), 1);
        QCOMPARE(shownNumber, QString("A2"));
        QVERIFY(!forms::FindMdiChild("frmxsd")); // shown modally, never as a child window
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!document); // freed after the modal run

        // A receipt number: no receipt window in this build, nothing opens.
        window->MemoMaster->setPlainText("select item as rkdh from cpkc");
        window->BtnSearchClick();
        window->DGmasterDBTableView1DblClick();
        QCOMPARE(messages.modalRuns().size(), 1);
        QVERIFY(messages.shown().isEmpty());
        ClearFormClasses();
        closeAndFree(window);
    }

    void exportReadsBack_data() { test::addBackendRows(); }

    // The export writes the title, the visible columns' captions in the order
    // shown, and one row per record with numbers as numbers.
    void exportReadsBack()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        VESTRA_TRY(addStock(data.connection()));
        forms::MessageScript messages;
        QStringList opened;
        OpenExportedFile = [&](const QString &path) { opened.append(path); };

        Tfrmorderquery *window = searchWindow(StockHead, "where ckdh='01' order by item");
        widgets::DBGrid *grid = window->DGmasterDBTableView1;
        grid->column(4)->setVisible(false); // the price
        grid->column(5)->setVisible(false);
        grid->moveColumn(2, 0);              // quantity first
        QVERIFY(ExportGridToExcel(DefaultExportFileName, "仓库 01 的库存", grid));
        const QString path = ExportFilePath(DefaultExportFileName);
        QCOMPARE(opened, QStringList({path}));
        QVERIFY(path.endsWith("/DBGRIDDATA.xlsx"));

        const sheet::SheetData sheet = sheet::ReadSheet(path);
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.cell(0, 0), QVariant("仓库 01 的库存"));
        QCOMPARE(sheet.rows[1], QVariantList({"数量", "仓库", FieldCaption("item"), "销售额"}));
        QCOMPARE(sheet.cell(2, 0), QVariant(10.5));
        QCOMPARE(sheet.cell(2, 1), QVariant("01")); // a code stays text
        QCOMPARE(sheet.cell(2, 2), QVariant("A1"));
        QCOMPARE(sheet.cell(2, 3), QVariant(105.0));
        QCOMPARE(sheet.cell(3, 0), QVariant(4.0));
        QCOMPARE(sheet.cell(3, 4), QVariant());

        // A file that cannot be written: the message, and nothing opened.
        QVERIFY(!ExportGridToExcel(m_dir.filePath("registry.ini/x.xlsx"), "t", grid));
        QCOMPARE(messages.texts(), QStringList({"在导出数据过程中出错！"}));
        QCOMPARE(opened.size(), 1);
        OpenExportedFile = nullptr;
        QFile::remove(path);
        closeAndFree(window);
    }
};

QTEST_MAIN(TestQuery)
#include "tst_query.moc"
