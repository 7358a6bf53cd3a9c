/*
 * Layout helpers for the two-column field pages, plus list and search helpers shared by the
 * customer and product windows. FieldGrid fills cells of a grid made by fieldGrid: labels in
 * columns 0 and 2, controls in 1 and 3. Alongside, it records each data control's field name
 * against its label's caption in a hash the caller owns, which labelFields later copies onto the
 * data set's fields.
 */
#include "FormLayout.h"

#include "DataSet.h"
#include "DbControls.h"
#include "Params.h"
#include "PickDialog.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>

namespace {

// The caption of a label as messages name its field: without the colon and the padding.
QString caption(const QString& label)
{
    QString out = label;
    out.remove(u'：').remove(u' ').remove(QChar(0x3000));
    return out;
}

} // namespace

FieldGrid::FieldGrid(QWidget* panel, QHash<QString, QString>& labels)
    : panel_(panel), grid_(fieldGrid(panel)), labels_(labels)
{
}

void FieldGrid::place(const QString& label, QWidget* control)
{
    // Only data controls name a field, so other controls get a label but no caption entry.
    if (auto* data = dynamic_cast<ui::DataControl*>(control))
        labels_.insert(data->dataField(), caption(label));
    auto* l = new QLabel(label, panel_);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(control);
    // slot_ counts cells left to right, then down. Example: slot 0 is row 0, columns 0 and 1; slot
    // 1 is row 0, columns 2 and 3; slot 2 is row 1, columns 0 and 1.
    const int row = slot_ / 2;
    const int column = (slot_ % 2) * 2;
    grid_->addWidget(l, row, column);
    grid_->addWidget(control, row, column + 1);
    ++slot_;
}

void FieldGrid::placeWide(QWidget* control)
{
    // The wide control takes a new row even when the last row has only its left cell filled.
    const int row = grid_->rowCount();
    grid_->addWidget(control, row, 0, 1, 4);
    // Points place at the left cell of the row below. Example: a wide control on row 3 sets slot_
    // to 8, which is row 4, column 0.
    slot_ = (row + 1) * 2;
}

void FieldGrid::stretchBelow()
{
    // The stretch goes on an empty row past the last one, so the filled rows keep their natural
    // height.
    grid_->setRowStretch(grid_->rowCount(), 1);
}

ui::DbEdit* fieldEdit(db::DataSource* source, const char* field, QWidget* panel)
{
    auto* e = new ui::DbEdit(source, QLatin1String(field), panel);
    e->setObjectName(QStringLiteral("DBEdit_") + QLatin1String(field));
    return e;
}

QGridLayout* fieldGrid(QWidget* panel)
{
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Only the control columns grow; the label columns 0 and 2 keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return grid;
}

void labelFields(db::DataSet& set, const QHash<QString, QString>& labels)
{
    // Labels whose field is not in the set are skipped.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        if (db::Field* f = set.findField(it.key()); f && f->displayLabel.isEmpty())
            f->displayLabel = it.value();
}

void setPagesReadOnly(const QList<QWidget*>& pages, bool readOnly)
{
    for (QWidget* page : pages) {
        // Only direct children are touched; edits inside a nested container keep their state.
        for (ui::DbEdit* edit : page->findChildren<ui::DbEdit*>(QString(), Qt::FindDirectChildrenOnly))
            edit->setReadOnly(readOnly);
        for (ui::DbMemo* memo : page->findChildren<ui::DbMemo*>(QString(), Qt::FindDirectChildrenOnly))
            memo->setReadOnly(readOnly);
    }
}

void styleListHeader(QHeaderView* header)
{
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #808000; color: white; }"));
}

void openSearch(db::DataSet& list, const QString& sql, const db::Params& params)
{
    // The set is closed before its statement changes, so the new statement and its parameters take
    // effect when it opens.
    list.close();
    list.setSql(sql);
    for (const db::Param& p : params.list())
        list.param(p.name).value = p.value;
    list.open();
}

void listUnderNode(db::DataSet& list, const QString& sql, const QString& param, const QString& nodeCode)
{
    list.setSql(sql);
    // likeLiteral keeps the node's code literal and the added "%" makes it a prefix. Example: node
    // "01" lists codes "01", "0102" and so on.
    list.param(param).value = likeLiteral(nodeCode) + u'%';
    if (list.isActive())
        list.requery();
    else
        list.open();
}
