#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include <QSqlQuery>
#include "tests/support/shareddatamodule.h"

#include <QtTest>

using namespace vestra;
using vestra::test::SharedDataModule;

class TestLookup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsEveryDataSet_data() { test::addBackendRows(); }

    // Creating the module opens one dataset per master table, names of codes
    // no longer in use included; a table that cannot be read leaves only its
    // own dataset closed.
    void loadsEveryDataSet()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        db::Connection &c = data.connection();
        VESTRA_TRY(c.exec("insert into ys (dh,mc,flag) values ('001','黑色',1)"));
        VESTRA_TRY(c.exec("insert into ys (dh,mc,flag) values ('002','旧白',0)"));
        VESTRA_TRY(c.exec("insert into cmyszzb (zdh,zmc,flag) values ('01','女装尺码','1')"));
        VESTRA_TRY(c.exec("insert into cmyszzb (zdh,zmc,flag) values ('02','基本色','2')"));
        createDMLookup();
        QVERIFY(DMLookup);
        for (db::DataSet *dataSet : DMLookup->dataSets())
            if (dataSet != DMLookup->ADOCPKC)
                QVERIFY2(dataSet->isActive(), qPrintable(dataSet->objectName()));
        // The stock table is not read at login (millions of rows); on demand it opens.
        QVERIFY(!DMLookup->ADOCPKC->isActive());
        TDMLookup::EnsureOpen(DMLookup->ADOCPKC);
        QVERIFY(DMLookup->ADOCPKC->isActive());
        QCOMPARE(DMLookup->findChild<db::DataSet *>("ADOYS"), DMLookup->ADOYS);
        QCOMPARE(DMLookup->DataYS->dataSet(), DMLookup->ADOYS);
        QCOMPARE(DMLookup->ADOYS->recordCount(), 2);
        QCOMPARE(DMLookup->ADODW->recordCount(), 8);
        QCOMPARE(DMLookup->ADOCMZ->recordCount(), 1);
        QCOMPARE(DMLookup->ADOCMZ->fieldByName("zmc")->asString(), QString("女装尺码"));
        QCOMPARE(DMLookup->ADOYSZ->fieldByName("zmc")->asString(), QString("基本色"));

        // Name to code and back, on the unused colour too.
        QCOMPARE(TDMLookup::CodeOfName(DMLookup->ADOYS, "旧白"), QString("002"));
        QCOMPARE(TDMLookup::NameOfCode(DMLookup->ADOYS, "002"), QString("旧白"));
        QCOMPARE(TDMLookup::CodeOfName(DMLookup->ADOYS, "没有这种颜色"), QString());

        VESTRA_TRY(c.exec("drop table cpkc"));
        createDMLookup();
        QVERIFY(!DMLookup->ADOCPKC->isActive());
        QVERIFY(DMLookup->ADOCpda->isActive());
        QVERIFY(DMLookup->ADOYGDA->isActive());
        destroyDMLookup();
        QVERIFY(!DMLookup);
    }

    void refreshRules_data() { test::addBackendRows(); }

    // The module does not see master data written elsewhere until a
    // document window refreshes it, which reads every master table again
    // (not the stock table); a closed dataset is opened on demand.
    void refreshRules()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        db::Connection &c = data.connection();
        createDMLookup();
        VESTRA_TRY(c.exec("insert into ys (dh,mc,flag) values ('Z01','藏青',1)"));
        VESTRA_TRY(c.exec("insert into cpda (item,pm) values ('NEW1','新款')"));
        VESTRA_TRY(c.exec("insert into ck (dh,mc,flag) values ('Z9','新仓',1)"));
        QCOMPARE(TDMLookup::CodeOfName(DMLookup->ADOYS, "藏青"), QString());

        DMLookup->RefreshForDocument();
        QCOMPARE(TDMLookup::CodeOfName(DMLookup->ADOYS, "藏青"), QString("Z01"));
        QVERIFY(DMLookup->ADOCpda->locate("item", "NEW1"));
        QCOMPARE(TDMLookup::NameOfCode(DMLookup->ADOCK, "Z9"), QString("新仓"));
        QVERIFY(!DMLookup->ADOCPKC->isActive());

        VESTRA_TRY(c.exec("insert into ck (dh,mc,flag) values ('Z8','后仓',1)"));
        DMLookup->ADOCK->close();
        TDMLookup::EnsureOpen(DMLookup->ADOCK);
        QCOMPARE(TDMLookup::NameOfCode(DMLookup->ADOCK, "Z8"), QString("后仓"));
        destroyDMLookup();
    }
};

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
