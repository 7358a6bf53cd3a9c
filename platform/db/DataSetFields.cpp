/*
 * Finds fields by name, adds calculated and look-up fields before open, and routes every field
 * read and write to one of three places: the values being computed (calcRow_), the edit buffer, or
 * the cursor's store row. computeValues() fills look-up values and runs onCalcFields with calcRow_
 * pointed at the values and the state set to CalcFields, so field access inside the handler
 * reaches that row. computeStoreRow() writes the results back into a store row and marks it
 * computed.
 */
#include "DataSet.h"

namespace db {

Field* DataSet::findField(const QString& name) const
{
    // Names compare case-insensitively; the first field in list order wins, and null comes back
    // when none matches.
    for (const auto& f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::field(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw Exception(QStringLiteral("字段不存在：%1").arg(name));
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size, int scale)
{
    // Fields change only while closed; the new field's index is the current count.
    if (isActive())
        throw Exception(QStringLiteral("数据集打开时不能增加字段：%1").arg(name));
    ColumnInfo c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.scale = scale;
    // Cached indexes of name lists would be stale once a field is added.
    indexesOf_.clear();
    fields_.push_back(std::make_unique<Field>(this, int(fields_.size()), c, FieldKind::Calculated));
    return *fields_.back();
}

Field& DataSet::addLookupField(const QString& name, DataSet* lookupSet, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& resultField)
{
    if (isActive())
        throw Exception(QStringLiteral("数据集打开时不能增加字段：%1").arg(name));
    ColumnInfo c;
    c.name = name;
    c.type = FieldType::Unknown;
    indexesOf_.clear();
    fields_.push_back(std::make_unique<Field>(this, int(fields_.size()), c, FieldKind::Lookup));
    Field& f = *fields_.back();
    f.lookupDataSet = lookupSet;
    f.keyFields = keyFields;
    f.lookupKeyFields = lookupKeyFields;
    f.lookupResultField = resultField;
    return f;
}

QVariant DataSet::currentValue(int fieldIndex) const
{
    // During a computation every field reads the row being computed, even while editing.
    if (calcRow_)
        return calcRow_->value(fieldIndex);
    if (isEditing())
        return editValues_.value(fieldIndex);
    // No current row reads as a null variant; QVector::value() likewise gives null for an index
    // out of range.
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return QVariant();
    return cell(rows_[size_t(cur_)], fieldIndex);
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    // The row being edited or inserted shows the edit buffer, not its store row.
    if (row == cur_ && isEditing())
        return editValues_.value(fieldIndex);
    if (row < 0 || row >= int(rows_.size()))
        return QVariant();
    return cell(rows_[size_t(row)], fieldIndex);
}

void DataSet::storeValue(int fieldIndex, const QVariant& value)
{
    // Outside a computation writes go to the edit buffer; after post() or cancel() it is empty, so
    // the index check drops the value.
    Values& values = calcRow_ ? *calcRow_ : editValues_;
    if (fieldIndex >= 0 && fieldIndex < values.size())
        values[fieldIndex] = value;
}

void DataSet::fieldChanged(Field& field)
{
    // Any assignment marks the edit modified, so checkBrowseMode() posts rather than cancels.
    modified_ = true;
    if (field.onChange)
        field.onChange(field);
    computeCurrent();
    notifyData(&field);
    link_.masterChanged(&field);
}

bool DataSet::hasComputedFields() const
{
    // Calculated fields without onCalcFields need no computing; any look-up field does.
    if (onCalcFields)
        return true;
    for (const auto& f : fields_)
        if (f->kind() == FieldKind::Lookup)
            return true;
    return false;
}

// A stored row's computed fields, written back into its store row.
void DataSet::computeStoreRow(quint32 storeRow)
{
    // Marked computed before computing, so a read of this row through cell() inside onCalcFields
    // does not start a second computation.
    store_->setComputed(storeRow);
    Values values;
    if (onCalcFields) {
        values = store_->values(storeRow);
    } else {
        // Only look-ups to compute: their keys are all they read.
        values.resize(fieldCount());
        for (const auto& f : fields_)
            if (f->kind() == FieldKind::Lookup && f->lookupDataSet)
                for (int k : indexesOf(f->keyFields))
                    values[k] = store_->value(storeRow, k);
    }
    computeValues(values);
    for (const auto& f : fields_)
        if (f->kind() != FieldKind::Data)
            store_->set(storeRow, f->index(), values[f->index()]);
}

void DataSet::computeValues(Values& row)
{
    // The previous calcRow_ and state are restored afterwards, also when a handler throws, so a
    // computation started inside another one, such as a read of another row's computed field,
    // returns to the outer one.
    Values* saved = calcRow_;
    const DataSetState savedState = state_;
    calcRow_ = &row;
    state_ = DataSetState::CalcFields;
    try {
        for (const auto& f : fields_) {
            if (f->kind() != FieldKind::Lookup || !f->lookupDataSet)
                continue;
            QVariantList keys;
            for (int k : indexesOf(f->keyFields))
                keys << row.value(k);
            // A look-up into a closed dataset yields null.
            row[f->index()] = f->lookupDataSet->isActive()
                                         ? f->lookupDataSet->lookup(f->lookupKeyFields, keys, f->lookupResultField)
                                         : QVariant();
        }
        if (onCalcFields)
            onCalcFields(*this);
    } catch (...) {
        calcRow_ = saved;
        state_ = savedState;
        throw;
    }
    calcRow_ = saved;
    state_ = savedState;
}

void DataSet::computeCurrent()
{
    if (!hasComputedFields())
        return;
    // While editing, the buffer is computed; otherwise the cursor's stored row is.
    if (isEditing())
        computeValues(editValues_);
    else if (cur_ >= 0 && cur_ < int(rows_.size()))
        computeRow(rows_[size_t(cur_)]);
}

UpdateStatus DataSet::updateStatus() const
{
    // Without a current row the status is Unmodified.
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return UpdateStatus::Unmodified;
    return rows_[size_t(cur_)].status;
}

} // namespace db
