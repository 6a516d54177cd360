#pragma once
#include "connection.h"
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace vestra::db {

// A statement ready for the driver: the text plus values for its `?` marks.
struct BoundStatement {
    QString sql;
    QVariantList values;
};

// What differs between backends: statement translation, value literals,
// per-connection setup and the DDL of the schema.
class Dialect {
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(Backend backend);

    virtual Backend backend() const = 0;

    // Rewrites a statement written for SQL Server into this backend's SQL.
    // Text inside string literals is never changed.
    virtual QString translate(const QString &sql) const = 0;

    // Replaces `:name` parameters (outside literals) by `?` marks and lists
    // their values in order. Throws DatabaseError for a parameter not given.
    BoundStatement bind(const QString &sql, const QVariantMap &params) const;

    // Called once after the connection opened, and before every statement.
    virtual void prepareConnection(Connection &connection) const = 0;
    virtual void beforeStatement(Connection &connection) const { (void)connection; }
};

} // namespace vestra::db
