#pragma once

#include "DataSet.h"
#include "DataSource.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <algorithm>

class QFrame;
class QStandardItemModel;
class QTreeView;

namespace ui {

// A combo-like box whose drop-down is a read-only tree over a dataset: rows are nodes, a row's
// parent is the row whose key equals its parent field (rows without such a parent are roots).
// Picking a node makes that node's row the dataset's current row and shows its text. It is not
// an edit control: Enter passes it by (to the dialog's default button and the like).
class LookupTreeView : public QWidget {
    Q_OBJECT
public:
    explicit LookupTreeView(QWidget* parent = nullptr);

    void setListSource(db::DataSource* source);
    db::DataSet* listDataSet() const;
    void setKeyField(const QString& field) { keyField_ = field; }
    void setParentField(const QString& field) { parentField_ = field; }
    void setListField(const QString& field) { listField_ = field; }
    void setParentsSelectable(bool on) { parentsSelectable_ = on; }
    void setDropDownRows(int rows) { dropDownRows_ = std::max(rows, 1); }
    // 0: the box's own width.
    void setDropDownWidth(int width) { dropDownWidth_ = width; }

    QString text() const { return text_; }
    // The key of the node picked last; null after clear().
    QVariant keyValue() const { return key_; }
    // Empties the box; the dataset stays where it is.
    void clear();
    // Picks the node with this key as a click would; false when there is none or it may not be picked.
    bool pick(const QVariant& key);

    void dropDown();
    void closeUp(bool accepted);
    bool isDroppedDown() const;
    // The drop-down tree (exists from the first drop-down on).
    QTreeView* tree() const { return tree_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void picked(const QVariant& key);
    void closedUp(bool accepted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The list was opened or closed: what the box shows may have to be looked up again.
    virtual void listStateChanged() {}

private:
    void ensureTree();
    void buildTree();
    bool pickIndex(const QModelIndex& index);

    QPointer<db::DataSource> source_;
    QString keyField_;
    QString parentField_;
    QString listField_;
    bool parentsSelectable_ = true;
    int dropDownRows_ = 15;
    int dropDownWidth_ = 0;

    QString text_;
    QVariant key_;
    QFrame* popup_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    bool closing_ = false;
};

} // namespace ui
