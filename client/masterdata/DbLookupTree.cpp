/*
 * A look-up tree bound to one field of the current record, kept in step both ways. showField looks
 * up the list row whose assign column equals the field's text and picks that row's key node, or
 * clears the tree. A node the user picks reaches nodePicked, which writes the row's assign value
 * into the field only while the record is editing and may be changed. The showing_ flag keeps
 * showField's own pick from being written back, and onDropDown may veto opening the tree by mouse
 * or key.
 */
#include "DbLookupTree.h"

#include "Messages.h"

#include <QKeyEvent>
#include <QMouseEvent>

DbLookupTree::DbLookupTree(db::DataSource* source, const QString& field, QWidget* parent)
    : ui::LookupTreeView(parent), ui::DataControl(this)
{
    // Connected before bindTo, so picks made while the first value is shown already reach
    // nodePicked and stop at showing_.
    connect(this, &ui::LookupTreeView::picked, this, &DbLookupTree::nodePicked);
    bindTo(source, field);
}

bool DbLookupTree::mayDropDown() const
{
    // Without a callback the tree may always drop down.
    return !onDropDown || onDropDown();
}

void DbLookupTree::mousePressEvent(QMouseEvent* event)
{
    // A refused click on a closed tree still takes focus, but the base class never sees it, so
    // nothing opens.
    if (event->button() == Qt::LeftButton && !isDroppedDown() && !mayDropDown()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    ui::LookupTreeView::mousePressEvent(event);
}

void DbLookupTree::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // F4, Space and Alt+Down or Alt+Up are the keys that open the tree; other keys pass through.
    const bool opens = key == Qt::Key_F4 || key == Qt::Key_Space
                       || ((key == Qt::Key_Down || key == Qt::Key_Up) && (event->modifiers() & Qt::AltModifier));
    if (opens && !mayDropDown()) {
        event->accept();
        return;
    }
    ui::LookupTreeView::keyPressEvent(event);
}

void DbLookupTree::listStateChanged()
{
    link().refresh();
}

void DbLookupTree::showField(const db::Field* field)
{
    db::DataSet* list = listDataSet();
    const db::Field* assign = list && list->isActive() ? list->findField(assignField()) : nullptr;
    const db::Field* key = list && list->isActive() ? list->findField(keyField_) : nullptr;
    // While showing_ is set, any pick this loop makes returns early in nodePicked, so showing a
    // value never edits the record.
    showing_ = true;
    bool shown = false;
    if (field && !field->isNull() && assign && key) {
        const QString wanted = field->asString();
        // The first row whose assign column matches decides. Example: the field holds "0102" and
        // row 3's assign column holds "0102", so row 3's key is picked. No match, a null field or
        // a closed list clears the tree.
        for (int r = 0; r < list->recordCount() && !shown; ++r)
            if (list->valueAt(r, assign->index()).toString() == wanted)
                shown = pick(list->valueAt(r, key->index()));
    }
    if (!shown)
        clear();
    showing_ = false;
}

QVariant DbLookupTree::controlValue() const
{
    return assigned_;
}

void DbLookupTree::nodePicked(const QVariant& keyValue)
{
    if (showing_)
        return;
    db::Field* target = field();
    db::DataSet* list = listDataSet();
    // Outside editing or without the right to modify, refresh puts the field's own value back in
    // place of the pick.
    if (!target || !list || !link().isEditing() || !link().canModify()) {
        link().refresh();
        return;
    }
    const db::Field* assign = list->findField(assignField());
    // The value comes from the list's current row; the picked key is used only when the list has
    // no assign column.
    assigned_ = assign ? list->valueAt(list->recNo(), assign->index()) : keyValue;
    ui::guarded(window(), [target, this] { target->setValue(assigned_); });
    link().refresh();
}
