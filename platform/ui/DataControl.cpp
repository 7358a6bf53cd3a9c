/*
 * Out-of-line destructor, and bindTo, which sets the link's field name before its data source.
 */
#include "DataControl.h"

namespace ui {

DataControl::~DataControl() = default;

void DataControl::bindTo(db::DataSource* source, const QString& field)
{
    link_.setFieldName(field);
    link_.setDataSource(source);
}

} // namespace ui
