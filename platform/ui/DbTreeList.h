#pragma once

#include "DbTreeModel.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QTreeView>
#include <QVariant>

namespace ui {

// A data-aware tree over a dataset with a key and a parent field. The focused node follows the
// dataset's current row; while navigation is on (the default) focusing a node moves the dataset
// to its row. With navigation off the tree never moves the dataset (windows switch it off while
// editing). Expansion and focus survive rebuilds where the keys do.
class DbTreeList : public QTreeView {
    Q_OBJECT
public:
    explicit DbTreeList(QWidget* parent = nullptr);
    DbTreeList(db::DataSource* source, const QString& keyField, const QString& parentField,
               const QList<GridColumn>& columns, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source) { model_->setDataSource(source); }
    db::DataSource* dataSource() const { return model_->dataSource(); }
    void setKeyField(const QString& name) { model_->setKeyField(name); }
    void setParentField(const QString& name) { model_->setParentField(name); }
    void setColumns(const QList<GridColumn>& columns);
    DbTreeModel* treeModel() const { return model_; }

    void setNavigation(bool on) { navigation_ = on; }
    bool navigation() const { return navigation_; }

    // The focused node and what lies below it (false and 0 when no node is focused).
    QModelIndex focusedNode() const;
    QVariant focusedKey() const;
    bool hasChildren() const { return childCount() > 0; }
    int childCount() const;

private:
    void followDataSet();
    void nodeChosen(const QModelIndex& current);
    void rememberExpansion();
    void restoreExpansion();
    void applyWidths();

    DbTreeModel* model_;
    bool navigation_ = true;
    bool following_ = false;
    QList<QString> expanded_; // keys of expanded nodes across a reset
};

} // namespace ui
