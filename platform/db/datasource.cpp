/*
 * Connects data-aware controls to a dataset through the Link observer, which the source registers
 * on whichever dataset it currently points to. Link turns dataset notifications into the source's
 * Qt signals, and nothing is emitted while the source is disabled. setDataSet moves the observer
 * between datasets and announces the new state. The destructor unregisters it, and a dataset that
 * is destroyed first clears the source's pointer through dataSetDestroyed.
 */
#include "datasource.h"

namespace vestra::db {

// Hears the dataset and turns what concerns controls into signals.
class DataSource::Link : public DataSetObserver {
public:
    explicit Link(DataSource &source) : m_source(source) {}

    void stateChanged(DataSetState state) override
    {
        if (m_source.m_enabled)
            Q_EMIT m_source.stateChanged(state);
    }
    void rowChanged(int row, const Field *field) override
    {
        // Changes to rows other than the current one are ignored. A negative row means the whole
        // record changed, so the field is sent as null.
        if (!m_source.m_enabled || (row >= 0 && row != m_source.m_dataSet->currentRow()))
            return;
        Q_EMIT m_source.dataChanged(row < 0 ? nullptr : const_cast<Field *>(field));
    }
    void currentRowChanged(int) override { recordChanged(); }
    void dataSetReset() override { recordChanged(); }
    void aboutToPost() override
    {
        if (m_source.m_enabled)
            Q_EMIT m_source.updateData();
    }
    void dataSetDestroyed() override
    {
        // The pointer is cleared first, so signal handlers see no dataset and state() reports
        // Inactive.
        m_source.m_dataSet = nullptr;
        recordChanged();
        if (m_source.m_enabled)
            Q_EMIT m_source.stateChanged(DataSetState::Inactive);
    }

private:
    void recordChanged()
    {
        if (m_source.m_enabled)
            Q_EMIT m_source.dataChanged(nullptr);
    }

    DataSource &m_source;
};

// m_link must exist before setDataSet registers it as an observer.
DataSource::DataSource(DataSet *dataSet, QObject *parent) : QObject(parent), m_link(std::make_unique<Link>(*this))
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->removeObserver(m_link.get());
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeObserver(m_link.get());
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(m_link.get());
    if (m_enabled) {
        Q_EMIT stateChanged(state());
        Q_EMIT dataChanged(nullptr);
    }
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // This emits even when disabling, so bound controls clear what they show.
    Q_EMIT stateChanged(state());
    Q_EMIT dataChanged(nullptr);
}

DataSetState DataSource::state() const
{
    return m_dataSet && m_enabled ? m_dataSet->state() : DataSetState::Inactive;
}

bool DataSource::edit()
{
    if (!m_dataSet || !m_enabled || !m_dataSet->isActive())
        return false;
    // Only a browsing dataset is switched into Edit. A dataset already in Edit or Insert already
    // takes changes.
    if (m_autoEdit && m_dataSet->state() == DataSetState::Browse)
        m_dataSet->edit();
    return m_dataSet->isEditing();
}

} // namespace vestra::db
