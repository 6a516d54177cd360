#include "warehouseclosing.h"
#include "openingstock.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace vestra {

using db::QuotedStr;

namespace {

QDate dateOfValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return db::Field::convert(value, db::FieldType::DateTime).toDateTime().date();
}

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString ClosingSqlDate(const QDate &date)
{
    return QuotedStr(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

QString WarehouseClosing::nextNumber(const QDate &date)
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Max(jzdh) as jzdh from jzzqbzb where djrq = ") + ClosingSqlDate(date));
    const QString largest = q.next() ? q.value(0).toString().trimmed() : QString();
    if (largest.isEmpty())
        return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001");
    bool ok = false;
    const qlonglong number = largest.toLongLong(&ok);
    if (!ok)
        throw db::DatabaseError(QStringLiteral("结帐单号%1不是数字，无法编号！").arg(largest));
    return QString::number(number + 1);
}

QDate WarehouseClosing::lastClosing(const QString &ckdh)
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select max(djrq) as djrq from jzzqbzb where ckdh=") + QuotedStr(ckdh));
    return q.next() ? dateOfValue(q.value(0)) : QDate();
}

QString WarehouseClosing::auditCheck(const QDate &start, const QDate &end)
{
    static const struct {
        const char *table;
        const char *word;
    } kinds[] = {{"rkdzb", "入库"}, {"xsdzb", "销售"}, {"dbdzb", "调拨"}, {"pdtzzb", "调整"}};
    const QString secondLine = QStringLiteral("\n请将结帐日期前的数据审核后再做结帐!");
    for (const auto &kind : kinds) {
        QString sql = QStringLiteral("select Top 1 * from %1 where checkflag = '1'").arg(QLatin1String(kind.table));
        if (start.isValid())
            sql += QStringLiteral(" and djrq>=") + ClosingSqlDate(start);
        sql += QStringLiteral(" and djrq < ") + ClosingSqlDate(end);
        if (!m_connection.exec(sql).next())
            continue;
        const QString word = QString::fromUtf8(kind.word);
        if (start.isValid())
            return QStringLiteral("上次结帐日期%1到结帐日期%2间的%3数据还有未审核，").arg(dayText(start), dayText(end), word)
                   + secondLine;
        return QStringLiteral("结帐日期%1前的%2数据还有未审核，").arg(dayText(end), word) + secondLine;
    }
    return {};
}

QString WarehouseClosing::linesStatement(const QString &number, const QString &ckdh, const QDate &previous,
                                         const QDate &start, const QDate &date) const
{
    const bool sqlite = m_connection.backend() == db::Backend::SQLite;
    // SQLite sums floating values: they are taken as the four-place decimals
    // they stand for. PostgreSQL sums numeric values exactly.
    const auto fix = [sqlite](const QString &expression) -> QString {
        return sqlite ? QStringLiteral("round(") + expression + QStringLiteral(",4)") : expression;
    };
    // Prices are rounded halves to the even neighbour, 0 for a quantity of 0.
    const auto price = [this](const QString &amount, const QString &quantity, int places) -> QString {
        return DivideEvenSql(m_connection.backend(), amount, quantity, places);
    };
    const QString w = QuotedStr(ckdh);
    QString period = QStringLiteral(" and M.djrq<") + ClosingSqlDate(date);
    if (start.isValid())
        period = QStringLiteral(" and M.djrq>=") + ClosingSqlDate(start) + period;

    // One grouped pass over the six kinds of movement, each a branch giving
    // its own columns and 0 for the others.
    static const QStringList columns = {QStringLiteral("rksl"), QStringLiteral("rkje"), QStringLiteral("xssl"),
                                        QStringLiteral("xsje"), QStringLiteral("xscb"), QStringLiteral("tzsl"),
                                        QStringLiteral("tzje"), QStringLiteral("tjsl"), QStringLiteral("tjje"),
                                        QStringLiteral("dcsl"), QStringLiteral("dcje"), QStringLiteral("dccb"),
                                        QStringLiteral("drsl"), QStringLiteral("drje"), QStringLiteral("drcb")};
    const auto branch = [&](const QString &lines, const QString &head, const QString &key, const QString &warehouse,
                            const QMap<QString, QString> &values, const QString &condition) -> QString {
        QStringList cells;
        for (const QString &column : columns)
            cells.append(values.value(column, QStringLiteral("0")) + QStringLiteral(" as ") + column);
        return QStringLiteral("select D.item,D.ysdh,D.cmdh,") + cells.join(QLatin1Char(','))
               + QStringLiteral(" from %1 D join %2 M on D.%3=M.%3 where M.%4=").arg(lines, head, key, warehouse) + w
               + period + condition;
    };
    const QString sl = QStringLiteral("coalesce(D.sl,0)");
    const QString je = QStringLiteral("coalesce(D.je,0)");
    const QString cost = QStringLiteral("coalesce(D.sl,0)*coalesce(D.cbj,0)");
    const QString movements =
        branch(QStringLiteral("rkdcb"), QStringLiteral("rkdzb"), QStringLiteral("rkdh"), QStringLiteral("ckdh"),
               {{QStringLiteral("rksl"), sl}, {QStringLiteral("rkje"), je}}, {})
        + QStringLiteral(" union all ")
        + branch(QStringLiteral("xsdcb"), QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("ckdh"),
                 {{QStringLiteral("xssl"), sl}, {QStringLiteral("xsje"), je}, {QStringLiteral("xscb"), cost}}, {})
        + QStringLiteral(" union all ")
        + branch(QStringLiteral("pdtzcb"), QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("ckdh"),
                 {{QStringLiteral("tzsl"), QStringLiteral("case when D.sl>0 then D.sl else 0 end")},
                  {QStringLiteral("tzje"), QStringLiteral("case when D.sl>0 then coalesce(D.je,0) else 0 end")},
                  {QStringLiteral("tjsl"), QStringLiteral("case when D.sl<0 then D.sl else 0 end")},
                  {QStringLiteral("tjje"), QStringLiteral("case when D.sl<0 then coalesce(D.je,0) else 0 end")}},
                 QStringLiteral(" and D.sl<>0"))
        + QStringLiteral(" union all ")
        + branch(QStringLiteral("dbdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdh"), QStringLiteral("ckdh1"),
                 {{QStringLiteral("dcsl"), sl}, {QStringLiteral("dcje"), je}, {QStringLiteral("dccb"), cost}}, {})
        + QStringLiteral(" union all ")
        + branch(QStringLiteral("dbdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdh"), QStringLiteral("ckdh2"),
                 {{QStringLiteral("drsl"), sl}, {QStringLiteral("drje"), je}, {QStringLiteral("drcb"), cost}}, {});
    QStringList sums;
    for (const QString &column : columns) {
        if (column == QLatin1String("xscb"))
            sums.append(QStringLiteral("round(sum(xscb),2) as xscb"));
        else
            sums.append(fix(QStringLiteral("sum(%1)").arg(column)) + QStringLiteral(" as ") + column);
    }
    const QString grouped = QStringLiteral("(select item,ysdh,cmdh,") + sums.join(QLatin1Char(','))
                            + QStringLiteral(" from (") + movements + QStringLiteral(") U group by item,ysdh,cmdh) V");

    const QString previousLines =
        previous.isValid()
            ? QStringLiteral("(select D.item,D.ysdh,D.cmdh,coalesce(D.qmkcsl,0) as qmsl,coalesce(D.qmkcpjj,0) as qmj,"
                             "coalesce(D.qmkcje,0) as qmje from jzzqbcb D join jzzqbzb M on D.jzdh=M.jzdh where M.ckdh=")
                  + w + QStringLiteral(" and M.djrq=") + ClosingSqlDate(previous) + QStringLiteral(")")
            : QStringLiteral("(select item,ysdh,cmdh,qckcsl as qmsl,qckcsl as qmj,qckcsl as qmje from cpkc where 1=0)");
    const auto key = [](const QString &alias) {
        return QStringLiteral(" on %1.item=K.item and %1.ysdh=K.ysdh and %1.cmdh=K.cmdh").arg(alias);
    };
    QStringList moved;
    for (const QString &column : columns)
        moved.append(QStringLiteral("coalesce(V.%1,0) as %1").arg(column));
    // A key without a previous line opens from its opening stock.
    const QString joined =
        QStringLiteral("select K.item,K.ysdh,K.cmdh,"
                       "case when P.item is null then K.qcsl else P.qmsl end as qc,"
                       "case when P.item is null then K.qcj else P.qmj end as qcj,"
                       "case when P.item is null then K.qcje else P.qmje end as qcje,")
        + moved.join(QLatin1Char(',')) + QStringLiteral(" from ")
        + OpeningStockSql(m_connection.backend(), QStringLiteral("ckdh=") + w, 3) + QStringLiteral(" K left join ")
        + previousLines + QStringLiteral(" P") + key(QStringLiteral("P"))
        + QStringLiteral(" left join ") + grouped + key(QStringLiteral("V"));
    const QString closing = QStringLiteral("select B.*,") + fix(QStringLiteral("qc+rksl-xssl+tzsl+tjsl+drsl-dcsl"))
                            + QStringLiteral(" as qm,") + fix(QStringLiteral("qcje+rkje-xscb+tzje+tjje+drcb-dccb"))
                            + QStringLiteral(" as qmje from (") + joined + QStringLiteral(") B");
    const QString rkpjj = price(QStringLiteral("rkje"), QStringLiteral("rksl"), 2);
    return QStringLiteral("insert into jzzqbcb(jzdh,xh,item,ysdh,cmdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,"
                          "bqxssl,bqxsje,bqxspjj,bqxscbje,bqtzzjsl,bqtzzjje,bqtzzjcbj,bqtzjssl,bqtzjsje,bqtzjscbj,"
                          "bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,bqdbrksl,bqdbrkje,bqdbrkpjj,bqdbrkcbje,qmkcsl,qmkcpjj,"
                          "qmkcje) select ")
           + QuotedStr(number)
           + QStringLiteral(",row_number() over (order by item,ysdh,cmdh),item,ysdh,cmdh,qc,qcj,qcje,rksl,rkje,") + rkpjj
           + QLatin1Char(',') + QStringLiteral("xssl,xsje,") + price(QStringLiteral("xsje"), QStringLiteral("xssl"), 2)
           + QStringLiteral(",xscb,tzsl,tzje,") + price(QStringLiteral("tzje"), QStringLiteral("tzsl"), 2)
           + QStringLiteral(",tjsl,tjje,") + price(QStringLiteral("tjje"), QStringLiteral("tjsl"), 2)
           + QStringLiteral(",dcsl,dcje,") + price(QStringLiteral("dcje"), QStringLiteral("dcsl"), 2)
           + QStringLiteral(",dccb,drsl,drje,") + price(QStringLiteral("drje"), QStringLiteral("drsl"), 2)
           + QStringLiteral(",drcb,qm,case when qm=0 then ") + rkpjj + QStringLiteral(" else ") + price(QStringLiteral("qmje"), QStringLiteral("qm"), 3) + QStringLiteral(" end,qmje from (")
           + closing + QStringLiteral(") C");
}

QString WarehouseClosing::closeWarehouse(const QString &ckdh, const QString &name, const QDate &date)
{
    db::Transaction unit(m_connection);
    const QString w = QuotedStr(ckdh);
    const QString refusedDate = QStringLiteral("仓库:%1的结帐日期不能小于上次结帐日期！").arg(name);
    const QDate last = lastClosing(ckdh);
    if (last.isValid() && last >= date)
        throw ClosingRefused(refusedDate);
    const bool hasKeys = m_connection.exec(QStringLiteral("select Top 1 item from cpkc where ckdh=") + w).next();
    // A previous run without lines closes like a first one.
    QDate previous;
    if (last.isValid()
        && m_connection
               .exec(QStringLiteral("select Top 1 D.item from jzzqbcb D join jzzqbzb M on D.jzdh=M.jzdh where M.ckdh=") + w
                     + QStringLiteral(" and M.djrq=") + ClosingSqlDate(last))
               .next())
        previous = last;
    if (hasKeys) {
        const QString refusal = auditCheck(previous, date);
        if (!refusal.isEmpty())
            throw ClosingRefused(refusal);
    }
    // The unique keys decide between workstations: the same warehouse and
    // date is refused, a number taken meanwhile gives way to the next.
    QString number;
    for (int attempt = 0;; ++attempt) {
        number = nextNumber(date);
        try {
            m_connection.exec(QStringLiteral("insert into jzzqbzb(jzdh,ckdh,djrq,checkflag,bz) values(") + QuotedStr(number)
                              + QLatin1Char(',') + w + QLatin1Char(',') + ClosingSqlDate(date)
                              + QStringLiteral(",'2','')"));
            break;
        } catch (const db::DatabaseError &error) {
            if (error.category() != db::ErrorCategory::DuplicateKey)
                throw;
            if (m_connection
                    .exec(QStringLiteral("select Top 1 jzdh from jzzqbzb where ckdh=") + w + QStringLiteral(" and djrq=")
                          + ClosingSqlDate(date))
                    .next()
                || lastClosing(ckdh) >= date)
                throw ClosingRefused(refusedDate);
            if (attempt >= 20)
                throw;
        }
    }
    if (hasKeys)
        m_connection.execNative(linesStatement(number, ckdh, previous, previous, date));
    unit.commit();
    return number;
}

QList<ClosingOutcome> WarehouseClosing::generate(const QList<Warehouse> &warehouses, const QDate &date,
                                                 const Progress &progress)
{
    QList<ClosingOutcome> outcomes;
    int index = 0;
    for (const Warehouse &warehouse : warehouses) {
        if (progress)
            progress(warehouse.name, index, static_cast<int>(warehouses.size()));
        ++index;
        ClosingOutcome outcome;
        outcome.ckdh = warehouse.ckdh;
        outcome.name = warehouse.name;
        try {
            outcome.number = closeWarehouse(warehouse.ckdh, warehouse.name, date);
            outcome.result = ClosingOutcome::Result::Closed;
            QSqlQuery q = m_connection.exec(QStringLiteral("select count(*) from jzzqbcb where jzdh=") + QuotedStr(outcome.number));
            outcome.lines = q.next() ? q.value(0).toInt() : 0;
        } catch (const ClosingRefused &refused) {
            outcome.result = ClosingOutcome::Result::Refused;
            outcome.message = refused.message();
        } catch (const db::DatabaseError &error) {
            outcome.result = ClosingOutcome::Result::Failed;
            outcome.message = error.serverText().isEmpty() ? error.message() : error.serverText();
            outcome.connectionLost = error.category() == db::ErrorCategory::ConnectionLost;
            appendFailureLog(date, warehouse.name, outcome.message);
        }
        outcomes.append(outcome);
    }
    return outcomes;
}

bool WarehouseClosing::deletableDate(const QDate &date)
{
    return date.isValid() && date > QDate(2004, 1, 2);
}

bool WarehouseClosing::hasLaterRun(const QDate &date)
{
    return m_connection.exec(QStringLiteral("select Top 1 jzdh from jzzqbzb where djrq>") + ClosingSqlDate(date)).next();
}

int WarehouseClosing::deleteRuns(const QDate &date, const QString &ckdh)
{
    db::Transaction unit(m_connection);
    if (hasLaterRun(date))
        throw ClosingRefused(QStringLiteral("请从最近一个结帐月开始删除数据！"));
    QString runs = QStringLiteral("djrq=") + ClosingSqlDate(date);
    if (!ckdh.isEmpty())
        runs += QStringLiteral(" and ckdh=") + QuotedStr(ckdh);
    m_connection.exec(QStringLiteral("delete from jzzqbcb where jzdh in (select jzdh from jzzqbzb where ") + runs
                      + QLatin1Char(')'));
    const int deleted = m_connection.execAffected(QStringLiteral("delete from jzzqbzb where ") + runs);
    unit.commit();
    return deleted;
}

void WarehouseClosing::setDocumentStates(db::Connection &connection, const QString &ckdh, const QDate &date, bool closed)
{
    const QString w = QuotedStr(ckdh);
    const QString before = QStringLiteral(" and djrq<") + ClosingSqlDate(date);
    const QString state = closed ? QStringLiteral("'3'") : QStringLiteral("'2'");
    const QString from = closed ? QString() : QStringLiteral(" and checkflag='3'");
    db::Transaction unit(connection);
    for (const char *table : {"rkdzb", "xsdzb", "pdzbzb"})
        connection.exec(QStringLiteral("update %1 set checkflag=").arg(QLatin1String(table)) + state
                        + QStringLiteral(" where ckdh=") + w + before + from);
    connection.exec(QStringLiteral("update pdtzzb set checkflag=") + state + QStringLiteral(" where ckdh=") + w + before
                    + (closed ? QStringLiteral(" and checkflag='2'") : from));
    connection.exec(QStringLiteral("update dbdzb set checkflag=") + state + QStringLiteral(" where (ckdh1=") + w
                    + QStringLiteral(" or ckdh2=") + w + QStringLiteral(")") + before + from);
    unit.commit();
}

QString WarehouseClosing::failureLogPath(const QDate &date)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("结帐日期") + date.toString(QStringLiteral("yyyy-MM-dd"))
                                 + QStringLiteral("结帐失败的数据.txt"));
}

void WarehouseClosing::appendFailureLog(const QDate &date, const QString &name, const QString &reason)
{
    const QString path = failureLogPath(date);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return; // the window reports the failure all the same
    QTextStream out(&file);
    out << QStringLiteral("仓库:") << name << QStringLiteral("　结帐日期：") << date.toString(QStringLiteral("yyyy-MM-dd"))
        << QStringLiteral("　结帐作业失败！") << QStringLiteral("　") << QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '))
        << '\n';
}

} // namespace vestra
