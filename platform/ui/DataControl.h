#pragma once

#include "FieldLink.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace ui {

// What a data-aware control offers: its binding, and the three things the link asks of it.
class DataControl {
public:
    virtual ~DataControl();

    void setDataSource(db::DataSource* source) { link_.setDataSource(source); }
    db::DataSource* dataSource() const { return link_.dataSource(); }
    QString dataField() const { return link_.fieldName(); }
    db::Field* field() const { return link_.field(); }
    FieldLink& link() { return link_; }
    const FieldLink& link() const { return link_; }

protected:
    explicit DataControl(QWidget* widget) : link_(widget, this) {}
    void bindTo(db::DataSource* source, const QString& field);

private:
    friend class FieldLink;
    // Shows the field's value; field is nullptr when there is nothing to show.
    virtual void showField(const db::Field* field) = 0;
    // The value to write into the field.
    virtual QVariant controlValue() const { return {}; }
    // Applies the effective read-only state.
    virtual void setEditable(bool) {}

    FieldLink link_;
};

} // namespace ui
