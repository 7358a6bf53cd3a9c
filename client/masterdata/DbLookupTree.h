#pragma once

#include "DbControls.h"
#include "LookupTreeView.h"

#include <functional>

// The look-up tree bound to a field of the record: it shows the node whose assign field holds the
// field's value, and picking a node while the record is being edited writes that node's assign
// field (its key unless set otherwise) into the field at once.
class DbLookupTree : public ui::LookupTreeView, public ui::DataControl {
    Q_OBJECT
public:
    DbLookupTree(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    // The list column whose value is written into the field; empty: the key field.
    void setAssignField(const QString& field) { assignField_ = field; }
    void setKeyField(const QString& field)
    {
        keyField_ = field;
        ui::LookupTreeView::setKeyField(field);
    }
    // Asked before the tree drops down; false keeps it closed.
    std::function<bool()> onDropDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A record shown before its list was open is shown again once the list is there.
    void listStateChanged() override;

private:
    void showField(const db::Field* field) override;
    QVariant controlValue() const override;
    void nodePicked(const QVariant& key);
    QString assignField() const { return assignField_.isEmpty() ? keyField_ : assignField_; }
    bool mayDropDown() const;

    QString keyField_;
    QString assignField_;
    QVariant assigned_;
    bool showing_ = false;
};
