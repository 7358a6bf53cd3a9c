#pragma once

#include "DataSetModel.h"
#include "LookupCombo.h"

#include <QHash>
#include <exception>

namespace ui {

// The rows of a dataset as an editable table. Cells of data fields are editable unless the
// grid is read-only; a column with a look-up editor edits its look-up's data field instead of the
// field it shows. Writing a cell starts the edit by the source's AutoEdit rule and assigns the
// field; a refusal shows the standard error box and the cell keeps the field's value.
class DataGridModel : public DataSetModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    void setLookup(int column, const LookupSettings& settings);
    const LookupSettings* lookup(int column) const;
    // The field a cell of the column writes: the look-up's data field, else the shown field.
    db::Field* editFieldOf(int column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // As setData, but a refusal propagates to the caller.
    void writeCell(int row, int column, const QVariant& value);
    // Whether the last setData was refused, and why; the grid reports it once the editor's own
    // event is over (a box shown from inside it would take the focus from an editor still in use).
    bool lastWriteRefused() const { return refused_; }
    std::exception_ptr takeRefusal();
    void clearRefusal();
    // Records a refusal found before any write (an editor's text that names nothing), as setData does.
    void refuse(const QModelIndex& index, std::exception_ptr failure);

signals:
    void writeRefused();

private:
    bool readOnly_ = true;
    bool refused_ = false;
    std::exception_ptr failure_;
    QHash<int, LookupSettings> lookups_;
};

} // namespace ui
