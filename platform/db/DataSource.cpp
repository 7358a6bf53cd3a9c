/*
 * Keeps a DataSource registered with at most one DataSet: setDataSet moves the registration and
 * the destructor drops it. Each change of set emits stateChanged and dataChanged. Controls
 * register write-back routines that updateRecord runs in turn, and edit() starts an edit only when
 * AutoEdit allows it.
 */
#include "DataSource.h"

#include "DataSet.h"

namespace db {

DataSource::DataSource(DataSet* set, QObject* parent) : QObject(parent)
{
    setDataSet(set);
}

DataSource::~DataSource()
{
    if (set_)
        set_->removeSource(this);
}

void DataSource::setDataSet(DataSet* set)
{
    if (set_ == set)
        return;
    if (set_)
        set_->removeSource(this);
    set_ = set;
    if (set_)
        set_->addSource(this);
    emit stateChanged();
    emit dataChanged(nullptr);
}

DataSet* DataSource::dataSet() const
{
    return set_.data();
}

void DataSource::setAutoEdit(bool on)
{
    if (autoEdit_ == on)
        return;
    autoEdit_ = on;
    emit stateChanged(); // controls recompute whether typing may start an edit
}

void DataSource::addEditor(QObject* control, std::function<void()> writeBack)
{
    // Registering a control again replaces its earlier routine rather than adding a second one.
    removeEditor(control);
    editors_.emplace_back(control, std::move(writeBack));
    connect(control, &QObject::destroyed, this, [this, control] { removeEditor(control); });
}

void DataSource::removeEditor(QObject* control)
{
    // Also prunes entries whose control has already been destroyed.
    std::erase_if(editors_, [control](const auto& e) { return e.first.isNull() || e.first.data() == control; });
}

void DataSource::updateRecord()
{
    // Iterates a copy, so a write-back that adds or removes editors cannot disturb the loop.
    const auto editors = editors_;
    for (const auto& [control, writeBack] : editors)
        if (control && writeBack)
            writeBack();
}

bool DataSource::edit()
{
    if (!set_ || !set_->isActive())
        return false;
    if (!set_->isEditing() && autoEdit_)
        set_->edit();
    return set_->isEditing();
}

} // namespace db
