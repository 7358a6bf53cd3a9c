#pragma once

#include "DataSetModel.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

namespace ui {

// Every row of a dataset as a node of a tree: a row hangs under the row whose key field equals its
// parent field; a row whose parent matches no row (0, null, itself or a cycle) is at the top.
// Children keep the dataset's order. Read-only.
class DbTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit DbTreeModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    db::DataSet* dataSet() const;
    void setKeyField(const QString& name);
    const QString& keyField() const { return keyField_; }
    void setParentField(const QString& name);
    const QString& parentField() const { return parentField_; }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }

    // The node of a dataset row (column 0), invalid when the row has none; and back.
    QModelIndex indexOfRow(int dataSetRow, int column = 0) const;
    int rowOf(const QModelIndex& index) const; // -1 for an invalid index
    QVariant keyOf(const QModelIndex& index) const;
    // The key of a node as the model compares keys, taken when the tree was built (so it is still
    // there while the dataset closes); a null string for a null key.
    QString keyTextOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The model has taken in a change of the data source (the view follows the current row here).
    void synced();

private:
    struct Node {
        int row = -1;       // dataset row
        int parent = -1;    // node index; -1 at the top
        int position = 0;   // place among its siblings
        QList<int> children;
    };
    struct Shape {
        bool active = false;
        QList<QString> keys;
        QList<QString> parents;
        bool operator==(const Shape&) const = default;
    };

    Shape readShape() const;
    void build(const Shape& shape);
    void sync();
    void fieldChanged(db::Field* field);
    void rebuild();
    const Node* nodeOf(const QModelIndex& index) const;
    db::Field* fieldOf(int column) const;

    QPointer<db::DataSource> source_;
    QString keyField_;
    QString parentField_;
    QList<GridColumn> columns_;
    Shape shape_;
    std::vector<Node> nodes_;
    QList<int> roots_;
    QList<int> nodeOfRow_; // dataset row -> node
};

} // namespace ui
