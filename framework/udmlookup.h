#pragma once
#include "common/dbhelpers.h"
#include <QObject>
#include <QString>

namespace vestra::db {
class Connection;
class DataSet;
class DataSource;
class Field;
}

namespace vestra {

class TDMLookup;
// The one instance of the run (null before the first connection).
extern TDMLookup *DMLookup;

// The lookup data module: one open dataset per master table, read once and
// shared by every window for names in grids, drop-down lists and
// name-to-code conversions. The datasets are not filtered by `flag`, so the
// names of codes no longer in use still resolve.
//
// Refresh rules: a window that writes a master table says so
// (LookupTableWritten), and the open datasets on that table are read again
// at once. What other workstations write is read when a document window is
// created (RefreshForDocument); windows that need the warehouses call
// EnsureOpen(ADOCK). The login recreates the whole module (createDMLookup).
class TDMLookup : public QObject {
    Q_OBJECT
public:
    // Datasets on the connection (DMPublic's ADCNN when null), not yet open.
    explicit TDMLookup(db::Connection *connection = nullptr, QObject *parent = nullptr);
    ~TDMLookup() override;

    // Datasets (object names as here) and their data sources.
    db::DataSet *ADODW = nullptr;      // select dh,mc,flag from dw
    db::DataSet *ADOYS = nullptr;      // select dh,mc,flag from ys
    db::DataSet *ADOCM = nullptr;      // select dh,mc,flag from cm
    db::DataSet *ADOCK = nullptr;      // select dh,mc,flag from ck
    db::DataSet *ADOFktj = nullptr;    // select dh,mc,flag from fktj
    db::DataSet *ADOXsfs = nullptr;    // select dh,mc,flag from xsfs
    db::DataSet *ADOKhcs = nullptr;    // select khcsdh,khcsflag,mc,jc,flag from khcsda
    db::DataSet *ADOCPLB = nullptr;    // select dh,mc,cs,flag from cplb
    db::DataSet *ADOCMZ = nullptr;     // size groups: cmyszzb where flag='1'
    db::DataSet *ADOYSZ = nullptr;     // colour groups: cmyszzb where flag='2'
    db::DataSet *ADOCpda = nullptr;    // products
    db::DataSet *ADOYGDA = nullptr;    // employees
    db::DataSet *ADOGroup = nullptr;   // groupinfo
    db::DataSet *ADOFORMINFO = nullptr; // window catalogue
    db::DataSet *ADOCPKC = nullptr;    // the whole stock table; opened on demand (EnsureOpen), not at login

    db::DataSource *DsDW = nullptr;
    db::DataSource *DataYS = nullptr;
    db::DataSource *DSCm = nullptr;
    db::DataSource *DSCK = nullptr;
    db::DataSource *DsFktj = nullptr;
    db::DataSource *DsXsfs = nullptr;
    db::DataSource *DsCPLB = nullptr;
    db::DataSource *DsCMZ = nullptr;
    db::DataSource *DsYSZ = nullptr;
    db::DataSource *DSGroup = nullptr;

    // Opens every dataset; one that fails to open is left closed and the
    // next is opened.
    void DataModuleCreate();

    // What a document window does when it is created: reopens ADOCpda and
    // refreshes ADOCM, ADOYS and ADODW.
    void RefreshForDocument();
    // Opens the dataset when it is closed (errors go to the caller).
    static void EnsureOpen(db::DataSet *dataSet);
    // Opens the dataset or reads it again, so rows added since it was read
    // (a new supplier, warehouse or category) resolve too.
    static void Reread(db::DataSet *dataSet);

    // Name to code: the `dh` of the first row whose `mc` equals the name
    // exactly (ADOCM, ADOYS, …); empty when none. The position is kept.
    static QString CodeOfName(const db::DataSet *dataSet, const QString &name);
    // Code to name: the `mc` of the row whose `dh` equals the code; empty when none.
    static QString NameOfCode(const db::DataSet *dataSet, const QString &code);

    // Adds to dataSet (closed) a lookup field `name` showing the name of the
    // partner of the kind whose code is in codeField, read from ADOKhcs of the
    // module (none when it is null): ADOKhcs holds both kinds, and a code may
    // be a customer's and a supplier's.
    static db::Field *AddPartnerNameField(db::DataSet *dataSet, const QString &name, const QString &codeField,
                                          Partner kind, const TDMLookup *module = DMLookup);

    // Every dataset of the module, in the order they are opened.
    QList<db::DataSet *> dataSets() const;
};

// Replaces DMLookup with a new module on DMPublic's connection and opens it.
void createDMLookup();
void destroyDMLookup();

} // namespace vestra
