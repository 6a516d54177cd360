#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

namespace vestra::db {

class DataSet;

// Ties a detail dataset (the lines of a document) to a master (its header).
// Each `:name` parameter of the detail's statement takes the master's field
// of the same name: the detail is read again whenever the master opens or
// moves to another record, and while a new master record is being added it
// shows no lines. A new detail row gets the master's key values, and
// syncKeys() carries a changed master key (a renumbered document) into every
// line. The detail works in batch mode: its changes stay in the client until
// save() writes header, lines and whatever the caller adds in one unit of
// work. When that unit fails, nothing is written, the header is back in its
// editing state and the lines' changes are pending again.
class MasterDetailLink : public QObject {
    Q_OBJECT

public:
    MasterDetailLink(DataSet *master, DataSet *detail, QObject *parent = nullptr);
    ~MasterDetailLink() override;

    DataSet *master() const { return m_master; }
    DataSet *detail() const { return m_detail; }
    // The detail's parameters, in order: the key it shares with the master.
    QStringList keyFields() const;

    // Reads the detail for the master's current record.
    void refreshDetail();
    // Gives every line the master's current key values.
    void syncKeys();
    // One unit of work: inUnit (stock and the like), then the lines, then
    // the header. Throws what failed, after the unit has rolled back.
    void save(const std::function<void()> &inUnit = {});

private:
    void follow();
    void fillKey(DataSet &detail);

    DataSet *m_master;
    DataSet *m_detail;
};

} // namespace vestra::db
