#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace db {

class DataSet;
class Field;

// Links controls (and detail datasets) to a dataset and relays its state and data changes.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(DataSet* set = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(DataSet* set);
    DataSet* dataSet() const;

    // With AutoEdit off, typing into a control never starts an edit.
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on);

    // A control registers the routine that writes its text into its field; the dataset runs every
    // such routine before it posts or leaves the row. Exceptions (a refused value) propagate.
    void addEditor(QObject* control, std::function<void()> writeBack);
    void removeEditor(QObject* control);
    void updateRecord();

    // Puts the dataset into edit if AutoEdit allows; returns whether it is editing afterwards.
    bool edit();

signals:
    void stateChanged();
    void dataChanged(db::Field* field); // nullptr: the row moved or the set was (re)opened
    // A dataset reading in slices took in count more rows at the end, from first on.
    void rowsAppended(int first, int count);
    // ... and has read its last row, or stopped early on an error (DataSet::readError()).
    void readFinished();

private:
    friend class DataSet;
    QPointer<DataSet> set_;
    bool autoEdit_ = true;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> editors_;
};

} // namespace db
