/*
 * Writes documents for the print window straight into the tables, then drives that window and
 * reads its PDF output back as text. seedPrintMasters must run first, because insertDocument's
 * lines name the products HP0001… and the warehouse, partner and staff codes it writes. printLine
 * derives each line's figures from its number alone, so a test can recompute what a page should
 * show. printDocument sets the global PrintWhere and queues a modal driver before opening the
 * report window.
 */
#include "printdata.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/documentprint.h"
#include "platform/db/connection.h"
#include "platform/forms/messages.h"
#include "reports/reportkinds.h"
#include "reports/ufrmfrpreport.h"
#include "tests/support/appfixture.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace vestra::test {

namespace {

// Quotes text for pasting into SQL; the statements below build every text value through this and
// every number through n.
QString q(const QString &text)
{
    return db::QuotedStr(text);
}

QString n(db::Decimal value)
{
    return value.toString();
}

} // namespace

void seedPrintMasters(int products)
{
    exec(QStringLiteral("insert into ck (dh,mc,flag) values ('001','总仓',1)"));
    exec(QStringLiteral("insert into ck (dh,mc,flag) values ('002','中山路店',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','1','王府井百货商场',1)"));
    // The same code once more as a supplier.
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','2','王府井供货部',1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','衬衫',1,1)"));
    exec(QStringLiteral("insert into ys (dh,mc,flag) values ('01','藏青',1)"));
    exec(QStringLiteral("insert into cm (dh,mc,flag) values ('01','XL',1)"));
    exec(QStringLiteral("insert into ygda (dh,mc,flag,checkflag) values ('Y01','李会计',1,'1')"));
    // All product rows commit together in one transaction on the shared connection.
    db::Transaction unit(SharedConnection());
    for (int i = 1; i <= products; ++i)
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,lsj,zk,flag,checkflag) "
                            "values ('HP%1','男式纯棉衬衫 %1','001','S01','001',199,95,1,'1')")
                 .arg(i, 4, 10, QLatin1Char('0')));
    unit.commit();
}

PrintLine printLine(int number)
{
    PrintLine line;
    line.xh = number;
    line.item = QStringLiteral("HP%1").arg(number, 4, 10, QLatin1Char('0'));
    line.sl = db::Decimal(number % 7 + 1);
    line.dj = db::Decimal(20) + db::Decimal::fromRaw(25000) * db::Decimal(number % 5); // 20, 22.5, 25, …
    line.je = line.sl * line.dj;
    return line;
}

void insertDocument(const QString &kind, const QString &number, int lines)
{
    const QString remark = q(QStringLiteral("备注 ") + number);
    const QString date = QStringLiteral("'2026-12-01 00:00:00'");
    QString header, lineSql;
    // Every header takes number, date and remark as %1–%3. Every line takes number, index, product
    // and quantity as %1–%4, and only the priced kinds add %5 and %6 for dj and je. Any unmatched
    // kind, frmkctzd included, becomes an adjustment.
    if (kind == QLatin1String("frmxsd")) {
        header = QStringLiteral("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,fktj,czy,bz,checkflag) values (%1,'001','C01',%2,'003','Y01',%3,'0')");
        lineSql = QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,lsj,zk,dj,je,bz) values (%1,%2,%3,'01','01',%4,199,95,%5,%6,null)");
    } else if (kind == QLatin1String("frmrkd")) {
        header = QStringLiteral("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,fktj,czy,bz,checkflag) values (%1,'001','S01',%2,'003','Y01',%3,'0')");
        lineSql = QStringLiteral("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je,bz) values (%1,%2,%3,'01','01',%4,%5,%6,null)");
    } else if (kind == QLatin1String("frmdbd")) {
        header = QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,dbyy,czy,bz,checkflag) values (%1,'001','002',%2,'门店补货','Y01',%3,'0')");
        lineSql = QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,lsj,zk,dj,je,bz) values (%1,%2,%3,'01','01',%4,199,95,%5,%6,null)");
    } else if (kind == QLatin1String("frmkcpdd")) {
        header = QStringLiteral("insert into pdzbzb (pddh,ckdh,djrq,bz,checkflag) values (%1,'001',%2,%3,'0')");
        // kcsl = sl, pdsl = sl + 1: every line one more than the books.
        lineSql = QStringLiteral("insert into pdzbcb (pddh,xh,item,cmdh,ysdh,kcsl,pdsl,bz) values (%1,%2,%3,'01','01',%4,%4+1,null)");
    } else {
        header = QStringLiteral("insert into pdtzzb (tzdh,pddh,ckdh,djrq,bz,checkflag) values (%1,'PD0001','001',%2,%3,'0')");
        lineSql = QStringLiteral("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,bz) values (%1,%2,%3,'01','01',%4,null)");
    }
    db::Transaction unit(SharedConnection());
    exec(header.arg(q(number), date, remark));
    for (int i = 1; i <= lines; ++i) {
        const PrintLine line = printLine(i);
        QString statement = lineSql.arg(q(number), QString::number(line.xh), q(line.item), n(line.sl));
        // The four-argument arg fills every occurrence of %1–%4, so the stocktaking's %4+1 becomes
        // sl+1, and leaves %5 and %6 for this second call.
        if (statement.contains(QLatin1String("%5")))
            statement = statement.arg(n(line.dj), n(line.je));
        exec(statement);
    }
    unit.commit();
}

QString printWhereFor(const QString &kind, const QString &number)
{
    const DocumentReportKind *statements = FindDocumentReportKind(kind);
    return QStringLiteral(" where ") + statements->parameter + QStringLiteral("=") + q(number);
}

void installTemplates()
{
    const QDir shipped(QStringLiteral(VESTRA_TEMPLATE_DIR));
    const QDir folder(ReportFolder());
    // Old copies are removed first because QFile::copy does not overwrite an existing file. Each
    // copy is then made owner-readable and owner-writable.
    for (const QString &name : shipped.entryList({QStringLiteral("*.vrpt")}, QDir::Files)) {
        QFile::remove(folder.filePath(name));
        QFile::copy(shipped.filePath(name), folder.filePath(name));
        QFile(folder.filePath(name)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

QStringList pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    // Returns an empty list if pdftotext fails or runs past 60 seconds. Pages split on form feeds,
    // and a blank chunk after the last one is dropped.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (QString &page : pages)
        page.replace(blanks, QStringLiteral(" "));
    return pages;
}

bool printDocument(AppFixture &app, const QString &kind, const QString &number, bool design, bool price,
                   const std::function<void(TfrmFRPreport &)> &whileShown)
{
    // ShowDocumentReport reads this global, so it must be set before the call; it is not cleared
    // afterwards.
    PrintWhere = printWhereFor(kind, number);
    bool shown = false;
    // QVERIFY only leaves this lambda, so shown stays true even when no report window is found.
    // The window is closed unless whileShown already started closing it.
    auto driver = [&](QDialog &dialog) {
        shown = true;
        auto *window = dialog.findChild<TfrmFRPreport *>();
        QVERIFY(window);
        if (whileShown)
            whileShown(*window);
        if (!window->isClosing())
            window->closeWindow();
    };
    // The driver is queued before the report opens, since the modal dialog holds
    // ShowDocumentReport until it closes.
    app.messages().onModal(driver);
    ShowDocumentReport(kind, design, price);
    AppFixture::processEvents();
    return shown;
}

} // namespace vestra::test
