#pragma once
#include "dataset.h"
#include <QObject>
#include <memory>

namespace vestra::db {

// Binds data-aware controls to a dataset: tells them when the state or the
// data changed, and starts editing when a bound control is edited (auto-edit).
class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(DataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

    // When on (the default), edit() puts a browsing dataset into Edit.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // A disabled source sends nothing (controls show no data).
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    DataSetState state() const;
    // A bound control calls this before it changes its field. Returns
    // whether the dataset now takes changes (Edit or Insert).
    bool edit();

Q_SIGNALS:
    void stateChanged(vestra::db::DataSetState state);
    // field is null when the whole record changed (scrolling, post, cancel, reopening).
    void dataChanged(vestra::db::Field *field);
    // Before a post: bound controls store what was typed.
    void updateData();

private:
    class Link;
    friend class Link;

    DataSet *m_dataSet = nullptr;
    std::unique_ptr<Link> m_link;
    bool m_autoEdit = true;
    bool m_enabled = true;
};

} // namespace vestra::db
