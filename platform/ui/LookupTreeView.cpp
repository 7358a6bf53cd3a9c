/*
 * Implements a combo-like box whose drop-down is a tree built from a dataset, and moves the
 * dataset when a node is picked. dropDown creates the popup frame and tree on first use
 * (ensureTree), rebuilds the model from every record (buildTree), selects the node of the picked
 * key or of the dataset's current row, and shows the popup under the box. A click on a node's
 * text, or Enter, goes through pickIndex to closeUp(true), which hides the popup and calls pick.
 * pick moves the dataset, stores the key and text, and emits picked. The closing_ flag tells a
 * hide done by closeUp apart from a hide done by Qt, such as a click outside the popup, which
 * eventFilter reports as closedUp(false).
 */
#include "LookupTreeView.h"

#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "Messages.h"

#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTreeView>
#include <QVBoxLayout>

namespace ui {

namespace {

// Item data role that holds a row's key; dropDown searches by it and closeUp reads it back.
constexpr int KeyRole = Qt::UserRole + 1;

// An invalid QVariant counts as null too, so both mean "no key".
bool isNull(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

} // namespace

LookupTreeView::LookupTreeView(QWidget* parent) : QWidget(parent)
{
    // Strong focus lets the box take focus by Tab or click, so keyPressEvent receives F4, Space
    // and Alt+arrows.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

db::DataSet* LookupTreeView::listDataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void LookupTreeView::setListSource(db::DataSource* source)
{
    // Cuts every connection from the old source to this box, so its state changes no longer reach
    // listStateChanged.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &db::DataSource::stateChanged, this, [this] { listStateChanged(); });
}

void LookupTreeView::clear()
{
    text_.clear();
    key_ = QVariant();
    update();
}

// Keys are compared as strings, so an int key 5 matches a stored "5". One pass over all rows finds
// the first row with the key and notes whether any other row names that key as its parent; a row
// that is its own parent does not count as a child.
bool LookupTreeView::pick(const QVariant& key)
{
    db::DataSet* set = listDataSet();
    if (isNull(key) || !set || !set->isActive())
        return false;
    const db::Field* keyField = set->findField(keyField_);
    const db::Field* parentField = set->findField(parentField_);
    const db::Field* shown = set->findField(listField_);
    if (!keyField || !shown)
        return false;
    int row = -1;
    bool hasChildren = false;
    for (int r = 0; r < set->recordCount(); ++r) {
        const QVariant k = set->valueAt(r, keyField->index());
        if (row < 0 && !isNull(k) && k.toString() == key.toString())
            row = r;
        if (parentField && set->valueAt(r, parentField->index()).toString() == key.toString()
            && k.toString() != key.toString())
            hasChildren = true;
    }
    if (row < 0 || (hasChildren && !parentsSelectable_))
        return false;
    // The dataset moves only when the row differs from the current one; if moveTo throws, guarded
    // shows the error and key_ and text_ keep their old values.
    if (row != set->recNo() && !guarded(window(), [set, row] { set->moveTo(row); }))
        return false;
    key_ = set->valueAt(row, keyField->index());
    text_ = shown->textOf(set->valueAt(row, shown->index()));
    update();
    // Emitted on every successful pick, even when the key did not change.
    emit picked(key_);
    return true;
}

void LookupTreeView::ensureTree()
{
    if (tree_)
        return;
    // As a Qt::Popup the frame is hidden by Qt when the user clicks outside it; eventFilter
    // catches that Hide.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    model_ = new QStandardItemModel(this);
    tree_ = new QTreeView(popup_);
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setUniformRowHeights(true);
    layout->addWidget(tree_);
    // Key presses reach the popup or the tree, and mouse releases reach the viewport, so all three
    // are filtered.
    popup_->installEventFilter(this);
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);
}

void LookupTreeView::buildTree()
{
    // The model is rebuilt on every drop-down so that it matches the dataset as it is now.
    model_->clear();
    const db::DataSet* set = listDataSet();
    const db::Field* keyField = set ? set->findField(keyField_) : nullptr;
    const db::Field* parentField = set ? set->findField(parentField_) : nullptr;
    const db::Field* shown = set ? set->findField(listField_) : nullptr;
    if (!keyField || !shown)
        return;
    QHash<QString, QStandardItem*> byKey;
    QList<QPair<QStandardItem*, QString>> items;
    // First pass: one item per row, indexed by key. Items are attached in a second pass because a
    // parent row may come after its child.
    for (int r = 0; r < set->recordCount(); ++r) {
        const QVariant key = set->valueAt(r, keyField->index());
        auto* item = new QStandardItem(shown->textOf(set->valueAt(r, shown->index())));
        item->setData(key, KeyRole);
        item->setEditable(false);
        const QString parent = parentField ? set->valueAt(r, parentField->index()).toString() : QString();
        items.append({item, parent});
        // With duplicate keys, only the first row with that key can become a parent.
        if (!isNull(key) && !byKey.contains(key.toString()))
            byKey.insert(key.toString(), item);
    }
    // A row whose parent is no row of the set (or itself) is a root.
    for (const auto& [item, parent] : std::as_const(items)) {
        // Walks up from the intended parent; reaching the item itself would close a cycle, so the
        // item goes to the root instead. Example: A has parent B and B has parent A. A is attached
        // under B, which is still unattached. B then finds A, whose parent is B, so B becomes a
        // root with A under it. A row that is its own parent also becomes a root.
        QStandardItem* above = parent.isEmpty() ? nullptr : byKey.value(parent);
        for (QStandardItem* p = above; p; p = p->parent())
            if (p == item)
                above = nullptr;
        (above ? above : model_->invisibleRootItem())->appendRow(item);
    }
}

void LookupTreeView::dropDown()
{
    const db::DataSet* set = listDataSet();
    if (isDroppedDown() || !set || !set->isActive())
        return;
    ensureTree();
    buildTree();
    tree_->expandAll();
    const db::Field* keyField = set->findField(keyField_);
    // The key to select: the key picked last, else the key of the dataset's current row, else
    // none.
    const QVariant current = !isNull(key_) ? key_
                             : keyField && set->recNo() >= 0 ? set->valueAt(set->recNo(), keyField->index())
                                                             : QVariant();
    // MatchRecursive searches every level; only the first exact match is used.
    const QModelIndexList found = isNull(current) ? QModelIndexList()
                                                  : model_->match(model_->index(0, 0), KeyRole, current, 1,
                                                                  Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
        tree_->setCurrentIndex(found.first());
        tree_->scrollTo(found.first());
    }
    // Falls back to the font height plus 4 when the tree reports no usable row height. Example:
    // rowHeight 20, 15 rows and frame widths of 1 give 300 + 2*(1+1+1) = 306 px.
    const int rowHeight = std::max(tree_->sizeHintForRow(0), fontMetrics().height() + 4);
    popup_->resize(dropDownWidth_ > 0 ? dropDownWidth_ : width(), rowHeight * dropDownRows_ + 2 * (tree_->frameWidth() + popup_->frameWidth() + 1));
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    tree_->setFocus(Qt::PopupFocusReason);
}

bool LookupTreeView::isDroppedDown() const
{
    return popup_ && popup_->isVisible();
}

void LookupTreeView::closeUp(bool accepted)
{
    if (!isDroppedDown())
        return;
    // closing_ brackets the hide so that eventFilter does not report it as a cancel; closedUp is
    // emitted once, below, with the outcome of pick.
    closing_ = true;
    popup_->hide();
    closing_ = false;
    if (accepted)
        accepted = pick(tree_->currentIndex().data(KeyRole));
    emit closedUp(accepted);
}

bool LookupTreeView::pickIndex(const QModelIndex& index)
{
    // A parent node is refused while parentsSelectable_ is off, and the popup then stays open.
    if (!index.isValid() || (!parentsSelectable_ && model_->hasChildren(index)))
        return false;
    tree_->setCurrentIndex(index);
    closeUp(true);
    return true;
}

bool LookupTreeView::eventFilter(QObject* watched, QEvent* event)
{
    // A hide that closeUp did not start, such as Qt closing the popup on an outside click, is
    // reported as a cancel. Returning false lets the hide go ahead.
    if (watched == popup_ && event->type() == QEvent::Hide && !closing_) {
        emit closedUp(false);
        return false;
    }
    // visualRect covers the item's text but not the branch sign to its left, so a click on the
    // sign falls through to the tree's own expand and fold handling.
    if (tree_ && watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = tree_->indexAt(mouse->position().toPoint());
        // A click on a branch sign opens or folds the node; a click on the text picks it.
        if (mouse->button() == Qt::LeftButton && index.isValid()
            && tree_->visualRect(index).contains(mouse->position().toPoint()))
            return pickIndex(index);
        return false;
    }
    if ((watched == tree_ || watched == popup_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_F4:
            closeUp(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is consumed even when the current node cannot be picked, and the popup then
            // stays open.
            pickIndex(tree_->currentIndex());
            return true;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize LookupTreeView::sizeHint() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    // Room for 15 'x' characters, which the style grows into a combo box size with frame and
    // arrow.
    const QSize text(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 15, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize LookupTreeView::minimumSizeHint() const
{
    // The minimum equals the hint, so layouts never shrink the box below it.
    return sizeHint();
}

void LookupTreeView::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    option.frame = true;
    option.currentText = text_;
    // State_On draws the box as pressed while the popup is open.
    if (isDroppedDown())
        option.state |= QStyle::State_On;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void LookupTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A left click toggles the popup.
    if (isDroppedDown())
        closeUp(false);
    else
        dropDown();
}

void LookupTreeView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_F4 || key == Qt::Key_Space
        || ((key == Qt::Key_Down || key == Qt::Key_Up) && (event->modifiers() & Qt::AltModifier))) {
        dropDown();
        return;
    }
    // Enter and everything else belong to the window.
    event->ignore();
}

} // namespace ui
