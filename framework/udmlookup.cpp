/*
 * Keeps the master-table datasets that all windows share, as one global module. The constructor
 * creates the datasets and data sources on a connection without opening them. createDMLookup
 * replaces the global module and opens every dataset except the stock table. Afterwards the
 * datasets are read again through RefreshForDocument, LookupTableWritten, EnsureOpen and Reread.
 * Static helpers convert codes to names and back, and add partner-name lookup fields.
 */
#include "udmlookup.h"
#include "lookupwrites.h"
#include "common/sqltext.h"
#include "common/udmpublic.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include <QVariant>

namespace vestra {

TDMLookup *DMLookup = nullptr;

namespace {

// Both helpers parent what they create to the module, so deleting the module deletes its datasets
// and sources.
db::DataSet *makeDataSet(TDMLookup *module, db::Connection *connection, const char *name, const QString &sql)
{
    auto *dataSet = new db::DataSet(connection, module);
    dataSet->setObjectName(QLatin1String(name));
    dataSet->setSql(sql);
    return dataSet;
}

db::DataSource *makeSource(TDMLookup *module, db::DataSet *dataSet, const char *name)
{
    auto *source = new db::DataSource(dataSet, module);
    source->setObjectName(QLatin1String(name));
    return source;
}

} // namespace

TDMLookup::TDMLookup(db::Connection *connection, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DMLookup"));
    // With no connection given, DMPublic's is used; when both are missing the datasets have a null
    // connection.
    if (!connection && DMPublic)
        connection = DMPublic->ADCNN;

    // Every code table shares the columns dh, mc and flag, which CodeOfName and NameOfCode rely
    // on.
    const auto codeTable = [&](const char *name, const char *table) {
        return makeDataSet(this, connection, name, QStringLiteral("select dh,mc,flag from ") + QLatin1String(table));
    };
    ADODW = codeTable("ADODW", "dw");
    ADOYS = codeTable("ADOYS", "ys");
    ADOCM = codeTable("ADOCM", "cm");
    ADOCK = codeTable("ADOCK", "ck");
    ADOFktj = codeTable("ADOFktj", "fktj");
    ADOXsfs = codeTable("ADOXsfs", "xsfs");
    ADOKhcs = makeDataSet(this, connection, "ADOKhcs", QStringLiteral("select khcsdh,khcsflag,mc,jc,flag from khcsda"));
    ADOCPLB = makeDataSet(this, connection, "ADOCPLB", QStringLiteral("select dh,mc,cs,flag from cplb"));
    ADOCMZ = makeDataSet(this, connection, "ADOCMZ", QStringLiteral("select * from cmyszzb where Flag='1'"));
    ADOYSZ = makeDataSet(this, connection, "ADOYSZ", QStringLiteral("select * from cmyszzb where Flag='2'"));
    ADOCpda = makeDataSet(this, connection, "ADOCpda",
                          QStringLiteral("select item,pm,dwdh,cbj,lsj,zk,zj,gysdh,cplb,flag,tm,selflag,selqty from cpda"));
    ADOYGDA = makeDataSet(this, connection, "ADOYGDA",
                          QStringLiteral("SELECT DH,MC,BMDH,GROUPNO,flag,czyflag,ywyflag FROM YGDA"));
    ADOGroup = makeDataSet(this, connection, "ADOGroup", QStringLiteral("select * from groupinfo"));
    ADOFORMINFO = makeDataSet(this, connection, "ADOFORMINFO",
                              QStringLiteral("SELECT FORMNO,NAME,FUNCNO,MENU_ORDER FROM  FORMINFO"));
    ADOCPKC = makeDataSet(this, connection, "ADOCPKC", QStringLiteral("select * from cpkc"));

    // Only these ten datasets get data sources; the others have none.
    DsDW = makeSource(this, ADODW, "DsDW");
    DataYS = makeSource(this, ADOYS, "DataYS");
    DSCm = makeSource(this, ADOCM, "DSCm");
    DSCK = makeSource(this, ADOCK, "DSCK");
    DsFktj = makeSource(this, ADOFktj, "DsFktj");
    DsXsfs = makeSource(this, ADOXsfs, "DsXsfs");
    DsCPLB = makeSource(this, ADOCPLB, "DsCPLB");
    DsCMZ = makeSource(this, ADOCMZ, "DsCMZ");
    DsYSZ = makeSource(this, ADOYSZ, "DsYSZ");
    DSGroup = makeSource(this, ADOGroup, "DSGroup");
}

TDMLookup::~TDMLookup()
{
    // Deleting a module other than the global one leaves DMLookup untouched.
    if (DMLookup == this)
        DMLookup = nullptr;
}

db::Field *TDMLookup::AddPartnerNameField(db::DataSet *dataSet, const QString &name, const QString &codeField,
                                          Partner kind, const TDMLookup *module)
{
    db::Field *field = dataSet->addLookupField(name, codeField, module ? module->ADOKhcs : nullptr,
                                               QStringLiteral("khcsdh"), QStringLiteral("mc"));
    // The khcsflag condition keeps the lookup to one partner kind, so a code used by both a
    // customer and a supplier shows the right name.
    field->addLookupCondition(QStringLiteral("khcsflag"), PartnerFlag(kind));
    return field;
}

QList<db::DataSet *> TDMLookup::dataSets() const
{
    // This order is also the order DataModuleCreate opens them in.
    return {ADODW, ADOYS, ADOCM, ADOCK, ADOFktj, ADOXsfs, ADOKhcs, ADOCPLB,
            ADOCMZ, ADOYSZ, ADOCpda, ADOYGDA, ADOGroup, ADOFORMINFO, ADOCPKC};
}

void TDMLookup::DataModuleCreate()
{
    for (db::DataSet *dataSet : dataSets()) {
        // The whole stock table runs to millions of rows in a chain of shops:
        // reading it at every login would freeze the login. The windows that
        // look up barcodes open it when they need it (EnsureOpen).
        if (dataSet == ADOCPKC)
            continue;
        // A std::exception from one dataset is swallowed so the remaining datasets still open.
        try {
            dataSet->open();
        } catch (const std::exception &) {
            // A missing or damaged table leaves its lookup closed; the
            // windows that need it open it again (EnsureOpen) and see why.
        }
    }
}

void TDMLookup::RefreshForDocument()
{
    // ADOCpda is read anew even when open; ADOCM, ADOYS and ADODW are refreshed when open and
    // opened when closed.
    ADOCpda->close();
    ADOCpda->open();
    for (db::DataSet *dataSet : {ADOCM, ADOYS, ADODW}) {
        if (dataSet->isActive())
            dataSet->refresh();
        else
            dataSet->open();
    }
    // The rest of the master data, as other workstations may have changed it
    // since the login (a new 销售方式, salesperson or warehouse). The whole
    // stock table is read only where it is needed; the window catalogue
    // changes with the program, not with the shop.
    for (db::DataSet *dataSet : dataSets()) {
        // Datasets handled above, the stock table and the window catalogue are skipped; closed
        // ones stay closed.
        if (dataSet->isActive() && dataSet != ADOCpda && dataSet != ADOCPKC && dataSet != ADOFORMINFO
            && dataSet != ADOCM && dataSet != ADOYS && dataSet != ADODW)
            dataSet->refresh();
    }
}

void LookupTableWritten(const QString &table)
{
    if (!DMLookup || table.isEmpty())
        return;
    for (db::DataSet *dataSet : DMLookup->dataSets()) {
        // Every open dataset whose statement's table matches, ignoring case, is refreshed, so a
        // table behind several datasets refreshes each of them.
        if (dataSet->isActive() && TableOfSql(dataSet->sql()).compare(table, Qt::CaseInsensitive) == 0)
            dataSet->refresh();
    }
}

void TDMLookup::EnsureOpen(db::DataSet *dataSet)
{
    // A null dataset is ignored; open errors reach the caller.
    if (dataSet && !dataSet->isActive())
        dataSet->open();
}

void TDMLookup::Reread(db::DataSet *dataSet)
{
    if (!dataSet)
        return;
    if (dataSet->isActive())
        dataSet->refresh();
    else
        dataSet->open();
}

QString TDMLookup::CodeOfName(const db::DataSet *dataSet, const QString &name)
{
    // A null or closed dataset yields an empty string instead of being opened.
    if (!dataSet || !dataSet->isActive())
        return {};
    return dataSet->lookup(QStringLiteral("mc"), name, QStringLiteral("dh")).toString();
}

QString TDMLookup::NameOfCode(const db::DataSet *dataSet, const QString &code)
{
    if (!dataSet || !dataSet->isActive())
        return {};
    return dataSet->lookup(QStringLiteral("dh"), code, QStringLiteral("mc")).toString();
}

void createDMLookup()
{
    // The old module is deleted first, so DMLookup never points at a deleted module while the new
    // one is built.
    destroyDMLookup();
    DMLookup = new TDMLookup(DMPublic ? DMPublic->ADCNN : nullptr);
    DMLookup->DataModuleCreate();
}

void destroyDMLookup()
{
    // Deleting null does nothing, so this is harmless with no module.
    delete DMLookup;
    DMLookup = nullptr;
}

} // namespace vestra
