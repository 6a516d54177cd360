/*
 * Holds the statements the print window runs for each document kind and locates the template
 * files. FindDocumentReportKind searches a fixed table, ReportTemplateFileName builds the file
 * name, and ReportFolder creates the data folder's reports directory and seeds it from the shipped
 * templates before returning it. FindReportTemplate goes through ReportFolder, so each lookup also
 * creates and seeds the folder before it matches file names without regard to case.
 */
#include "reportkinds.h"
#include "common/programfolder.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace vestra {

namespace {

// The statements as the print window runs them; the templates address the
// columns by these aliases. A partner code may be used once as a customer and
// once as a supplier, so every join on khcsda names the kind: without it such
// a document would print its header twice and every line twice.
const DocumentReportKind kinds[] = {
    {QStringLiteral("frmxsd"),
     QStringLiteral("select M.xsdh as 销售单号,C.mc as 仓库,K.mc as 客户名称,M.djrq as 单据日期,F.mc as 付款条件,M.bz as 备注,M.czy as 操作员,M.checkflag as 审核标识,(select sum(isnull(sl,0)) from xsdcb where xsdh=M.xsdh) as 总数量,(select sum(isnull(je,0)) from xsdcb where xsdh=M.xsdh) as 总金额 from xsdzb M left outer join ck C on M.ckdh=C.dh left outer join khcsda K on M.khcsdh=K.khcsdh and K.khcsflag='1' left outer join fktj F on M.fktj=F.dh"),
     QStringLiteral("select xsdh as 销售单号,xh as 序号,D.item as 货号,C.pm  as 品名规格,W.mc as 单位,L.mc as 品牌,K.mc as 厂商,Y.mc as 颜色,M.mc as 尺码,sl as 数量,D.lsj as 零售价,D.zk as 折扣率,dj as 单价,je as 金额,D.bz as 备注 from xsdcb D left outer join cpda C on D.item=C.item left outer join dw W on C.dwdh=W.dh left outer join cplb L on C.cplb=L.dh left outer join khcsda K on C.gysdh=K.khcsdh and K.khcsflag='2' left outer join ys Y on D.ysdh=Y.dh left outer join cm M on D.cmdh=M.dh where xsdh=:xsdh order by xh"),
     QStringLiteral("xsdh"), QStringLiteral("销售单号")},
    {QStringLiteral("frmrkd"),
     QStringLiteral("select M.rkdh as 入库单号,C.mc as 仓库,K.mc as 厂商名称,M.djrq as 单据日期,F.mc as 付款条件,M.bz as 备注,M.czy as 操作员,M.checkflag as 审核标识,(select sum(isnull(sl,0)) from rkdcb where rkdh=M.rkdh) as 总数量, (select sum(isnull(je,0)) from rkdcb where rkdh=M.rkdh) as 总金额 from rkdzb M left outer join ck C on M.ckdh=C.dh left outer join khcsda K on M.khcsdh=K.khcsdh and K.khcsflag='2' left outer join fktj F on M.fktj=F.dh "),
     QStringLiteral("select rkdh as 入库单号,xh as 序号,D.item as 货号,C.pm  as 品名规格,W.mc as 单位,L.mc as 品牌,K.mc as 厂商,Y.mc as 颜色,M.mc as 尺码,sl as 数量,lsj as 零售价,zk as 折扣率,dj as 单价,je as 金额,D.bz as 备注 from rkdcb D left outer join cpda C on D.item=C.item left outer join dw W on C.dwdh=W.dh left outer join cplb L on C.cplb=L.dh left outer join khcsda K on C.gysdh=K.khcsdh and K.khcsflag='2' left outer join ys Y on D.ysdh=Y.dh left outer join cm M on D.cmdh=M.dh where rkdh=:rkdh order by xh"),
     QStringLiteral("rkdh"), QStringLiteral("入库单号")},
    {QStringLiteral("frmdbd"),
     QStringLiteral("select dbdh as 调拨单号,(select mc from ck where dh=ckdh1) as 调出仓库,(select mc from ck where dh=ckdh2) as 调入仓库 ,djrq as 单据日期,dbyy as 调拨原因,(select sum(isnull(sl,0)) from dbdcb where dbdh=M.dbdh) as 总数量,(select sum(isnull(je,0)) from dbdcb where dbdh=M.dbdh) as 总金额,(select mc from ygda where dh=czy) as 操作员,checkflag as 审核标志,bz as 备注 from dbdzb M "),
     QStringLiteral("select dbdh as 调拨单号,xh as 序号,item as 货号,(select pm from cpda where item=D.item)  as 品名规格,(select mc from dw where dh=(select dwdh from cpda where item=D.item)) as 单位,(select mc from cplb where dh=(select cplb from cpda where item=D.item)) as 品牌,(select mc from khcsda where khcsflag=2 and khcsdh=(select gysdh from cpda where item=D.item)) as 厂商,(select mc from ys where dh=D.ysdh) as 颜色,(select mc from cm where dh=D.cmdh) as 尺码,sl as 数量,lsj as 零售价,zk as 折扣率,dj as 单价,je as 金额,bz as 备注 from dbdcb D where dbdh=:dbdh order by xh"),
     QStringLiteral("dbdh"), QStringLiteral("调拨单号")},
    {QStringLiteral("frmkcpdd"),
     QStringLiteral("select M.pddh as 盘点单号,C.mc as 仓库,M.djrq as 单据日期,M.bz as 备注,M.checkflag as 审核标识,(select sum(isnull(kcsl,0)) from pdzbcb where pddh=M.pddh) as 帐面总数量,(select sum(isnull(pdsl,0)) from pdzbcb where pddh=M.pddh) as 盘点总数量,(select sum(isnull(pdsl,0)-isnull(kcsl,0)) from pdzbcb where pddh=M.pddh) as 盈亏总数量 from pdzbzb M left outer join ck C on M.ckdh=C.dh "),
     QStringLiteral("select pddh as 盘点单号,xh as 序号,D.item as 货号,C.pm  as 品名规格,W.mc as 单位,L.mc as 品牌,K.mc as 厂商,Y.mc as 颜色,M.mc as 尺码,kcsl as 帐面数量,pdsl as 盘点数量,isnull(pdsl,0)-isnull(kcsl,0) as 盈亏数量,D.bz as 备注 from pdzbcb D left outer join cpda C on D.item=C.item left outer join dw W on C.dwdh=W.dh left outer join cplb L on C.cplb=L.dh left outer join khcsda K on C.gysdh=K.khcsdh and K.khcsflag='2' left outer join ys Y on D.ysdh=Y.dh left outer join cm M on D.cmdh=M.dh where pddh=:pddh order by xh"),
     QStringLiteral("pddh"), QStringLiteral("盘点单号")},
    {QStringLiteral("frmkctzd"),
     QStringLiteral("select M.tzdh as 调整单号,M.pddh as 盘点单号,C.mc as 仓库,M.djrq as 单据日期,M.bz as 备注,M.checkflag as 审核标识,(select sum(isnull(sl,0)) from pdtzcb where tzdh=M.tzdh) as 调整总数量 from pdtzzb M left outer join ck C on M.ckdh=C.dh "),
     QStringLiteral("select tzdh as 调整单号,xh as 序号,D.item as 货号,C.pm  as 品名规格,W.mc as 单位,L.mc as 品牌,K.mc as 厂商,Y.mc as 颜色,M.mc as 尺码,sl as 调整数量,D.bz as 备注 from pdtzcb D left outer join cpda C on D.item=C.item left outer join dw W on C.dwdh=W.dh left outer join cplb L on C.cplb=L.dh left outer join khcsda K on C.gysdh=K.khcsdh and K.khcsflag='2' left outer join ys Y on D.ysdh=Y.dh left outer join cm M on D.cmdh=M.dh where tzdh=:tzdh order by xh "),
     QStringLiteral("tzdh"), QStringLiteral("调整单号")},
};

// The templates shipped with the program: in a reports folder beside it, or
// where the Debian package puts them (../share/vestra/reports from /usr/bin).
QDir shippedTemplates()
{
    // applicationDirPath is the folder that holds the executable, so the lookup does not depend on
    // the working directory.
    const QDir program(QCoreApplication::applicationDirPath());
    const QDir beside(program.filePath(QStringLiteral("reports")));
    // A reports folder next to the executable wins; otherwise the installed path is returned even
    // when it does not exist, and the caller checks for that.
    if (beside.exists())
        return beside;
    return QDir(program.filePath(QStringLiteral("../share/vestra/reports")));
}

// Copies the templates shipped with the program that the data folder's
// reports folder lacks (by name, without regard to case).
void seedFromProgramFolder(const QString &folder)
{
    const QDir shipped = shippedTemplates();
    // Nothing is copied when no shipped folder exists, or when it resolves to the data folder
    // itself, as when the data folder is the program's own folder. Canonical paths see through
    // symlinks and relative parts such as "..".
    if (!shipped.exists() || QFileInfo(shipped.path()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath())
        return;
    QDir target(folder);
    // The data folder is listed once. A shipped *.vrpt file is copied only when no file there has
    // the same name ignoring case, so an edited copy is never replaced.
    const QStringList present = target.entryList(QDir::Files);
    for (const QString &name : shipped.entryList({QStringLiteral("*.vrpt")}, QDir::Files)) {
        const bool have = std::any_of(present.cbegin(), present.cend(),
                                      [&](const QString &file) { return file.compare(name, Qt::CaseInsensitive) == 0; });
        if (!have)
            QFile::copy(shipped.filePath(name), target.filePath(name));
    }
}

} // namespace

const DocumentReportKind *FindDocumentReportKind(const QString &kind)
{
    // A linear scan of the five entries with a case-sensitive match. The pointer refers to the
    // static table and stays valid while the program runs.
    for (const DocumentReportKind &entry : kinds)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

QString ReportTemplateFileName(const QString &kind)
{
    // The kind's case is kept: frmxsd gives Rptfrmxsd.vrpt, and FindReportTemplate still finds a
    // file spelt RPTFRMXSD.vrpt.
    return QStringLiteral("Rpt") + kind + QStringLiteral(".vrpt");
}

QString ReportFolder()
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // repeated calls do no harm.
    const QString folder = programDataFilePath(QStringLiteral("reports"));
    QDir().mkpath(folder);
    // Seeding runs on every call, so a shipped template deleted from the data folder comes back
    // the next time the folder is asked for.
    seedFromProgramFolder(folder);
    return folder;
}

QString FindReportTemplate(const QString &fileName)
{
    const QDir folder(ReportFolder());
    // The whole name is compared, extension included. The path returned uses the spelling of the
    // file on disk, not the spelling asked for.
    for (const QString &name : folder.entryList(QDir::Files))
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return {};
}

} // namespace vestra
