#include "dialect.h"

namespace vestra::db {

namespace {

class SqliteDialect : public Dialect {
public:
    Backend backend() const override { return Backend::SQLite; }
    QString translate(const QString &sql) const override { return sql; }
    void prepareConnection(Connection &) const override {}
};

class PostgresDialect : public Dialect {
public:
    Backend backend() const override { return Backend::PostgreSQL; }
    QString translate(const QString &sql) const override { return sql; }
    void prepareConnection(Connection &) const override {}
};

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

std::unique_ptr<Dialect> Dialect::create(Backend backend)
{
    switch (backend) {
    case Backend::SQLite:
        return std::make_unique<SqliteDialect>();
    case Backend::PostgreSQL:
        return std::make_unique<PostgresDialect>();
    case Backend::SqlServer:
        break;
    }
    throw DatabaseError(QStringLiteral("SQL Server connections (Provider=SQLOLEDB) are not supported here."));
}

BoundStatement Dialect::bind(const QString &sql, const QVariantMap &params) const
{
    BoundStatement out;
    if (params.isEmpty()) {
        out.sql = sql;
        return out;
    }
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Copy the literal or quoted name whole; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.sql += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))
            && (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            auto it = params.constFind(name);
            if (it == params.constEnd()) {
                for (auto k = params.constBegin(); k != params.constEnd(); ++k) {
                    if (k.key().compare(name, Qt::CaseInsensitive) == 0) {
                        it = k;
                        break;
                    }
                }
            }
            if (it == params.constEnd())
                throw DatabaseError(QStringLiteral("No value given for the parameter :%1.").arg(name), sql);
            out.sql += QLatin1Char('?');
            out.values.append(it.value());
            i = j - 1;
            continue;
        }
        out.sql += c;
    }
    return out;
}

} // namespace vestra::db
