/*
 * Keeps a detail dataset showing the lines of the master's current record. Each afterScroll of the
 * master closes the detail, copies the master's values for the detail's parameter names into its
 * parameters, and reopens it. Each new detail record gets those key values filled in. save posts
 * the lines and aligns their keys, then writes the detail's batch and then the master inside one
 * Transaction.
 */
#include "masterdetail.h"
#include "connection.h"
#include "dataset.h"
#include "field.h"

namespace vestra::db {

MasterDetailLink::MasterDetailLink(DataSet *master, DataSet *detail, QObject *parent)
    : QObject(parent), m_master(master), m_detail(detail)
{
    Q_ASSERT(master && detail && master != detail);
    // In batch mode the lines stay pending locally until save writes them with updateBatch.
    if (m_detail->lockMode() != LockMode::Batch)
        m_detail->setLockMode(LockMode::Batch);
    // Every open and every move of the master ends with afterScroll.
    m_master->afterScroll.connect(this, [this](DataSet &) { follow(); });
    m_detail->onNewRecord.connect(this, [this](DataSet &detail) { fillKey(detail); });
}

MasterDetailLink::~MasterDetailLink()
{
    // The datasets may outlive the link (or go first, taking their listeners).
}

// Each parameter name of the detail is looked up as a field name in the master, and fillKey also
// looks it up in the detail.
QStringList MasterDetailLink::keyFields() const
{
    return m_detail->paramNames();
}

void MasterDetailLink::follow()
{
    refreshDetail();
}

void MasterDetailLink::refreshDetail()
{
    if (m_detail->isEditing())
        m_detail->cancel();
    // Moving the master without saving therefore loses the lines' pending edits.
    m_detail->close(); // drops the lines' pending changes of the record left
    if (!m_master->isActive())
        return;
    for (const QString &name : keyFields()) {
        const Field *key = m_master->findField(name);
        // A key missing from the master sets the parameter to NULL.
        m_detail->setParam(name, key ? key->value() : QVariant());
    }
    m_detail->open();
}

void MasterDetailLink::fillKey(DataSet &detail)
{
    if (!m_master->isActive())
        return;
    for (const QString &name : keyFields()) {
        const Field *key = m_master->findField(name);
        Field *line = detail.findField(name);
        if (!key || !line)
            continue;
        // Key fields may be read-only for the user, so the flag is lifted only for this one
        // setValue.
        const bool readOnly = line->isReadOnly();
        line->setReadOnly(false);
        line->setValue(key->value());
        line->setReadOnly(readOnly);
    }
}

// Re-keys every line that differs from the master. For example, after the master's number changes
// from A1 to A2, each line still holding A1 is edited and posted with A2. The current line is
// restored afterwards if it still exists.
void MasterDetailLink::syncKeys()
{
    if (!m_detail->isActive() || !m_master->isActive())
        return;
    if (m_detail->isEditing())
        m_detail->post();
    const Bookmark current = m_detail->bookmark();
    m_detail->disableControls();
    try {
        for (int row = 0; row < m_detail->recordCount(); ++row) {
            bool differs = false;
            for (const QString &name : keyFields()) {
                const Field *key = m_master->findField(name);
                const Field *line = m_detail->findField(name);
                if (key && line && m_detail->value(row, line->index()) != key->value())
                    differs = true;
            }
            if (!differs)
                continue;
            m_detail->setCurrentRow(row);
            m_detail->edit();
            fillKey(*m_detail);
            m_detail->post();
        }
    } catch (...) {
        m_detail->enableControls();
        throw;
    }
    if (current.isValid() && m_detail->bookmarkValid(current))
        m_detail->gotoBookmark(current);
    m_detail->enableControls();
}

void MasterDetailLink::save(const std::function<void()> &inUnit)
{
    Connection *connection = m_master->connection();
    if (!connection)
        throw DatabaseError(QStringLiteral("主表没有数据库连接，不能保存。"));
    if (m_detail->isActive()) {
        if (m_detail->isEditing())
            m_detail->post();
        syncKeys();
    }
    // The lines are posted and re-keyed before the unit opens. Inside it, inUnit runs first, then
    // the detail is written, then the master. commit is reached only when every step before it
    // returns.
    Transaction unit(*connection);
    if (inUnit)
        inUnit();
    if (m_detail->isActive())
        m_detail->updateBatch();
    if (m_master->isActive()) {
        if (m_master->lockMode() == LockMode::Batch)
            m_master->updateBatch();
        else if (m_master->isEditing())
            m_master->post();
    }
    unit.commit();
}

} // namespace vestra::db
