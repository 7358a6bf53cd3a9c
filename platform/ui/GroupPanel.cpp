/*
 * Shows the grouping levels of a ListGridModel as a row of buttons between a hint label and a
 * trailing stretch. refresh rebuilds the buttons whenever the model emits rebuilt. A dropped
 * header drag carries a column number and groups by it at the level chosen by the drop position. A
 * button click ungroups its column.
 */
#include "GroupPanel.h"

#include "ListGridHeader.h"
#include "ListGridModel.h"
#include "Messages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

namespace ui {

GroupPanel::GroupPanel(ListGridModel* model, QWidget* parent)
    : QFrame(parent), model_(model), layout_(new QHBoxLayout(this)), hint_(new QLabel(this))
{
    setObjectName(QStringLiteral("GroupPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setMinimumHeight(30);
    layout_->setContentsMargins(6, 3, 6, 3);
    hint_->setText(QStringLiteral("拖动列标题到此处，按该列分组"));
    hint_->setEnabled(false);
    layout_->addWidget(hint_);
    layout_->addStretch();
    connect(model_, &ListGridModel::rebuilt, this, &GroupPanel::refresh);
}

void GroupPanel::refresh()
{
    // Index 0 is the hint and the last item is the stretch; everything between is an old button.
    while (layout_->count() > 2) {
        QLayoutItem* item = layout_->takeAt(1);
        delete item->widget();
        delete item;
    }
    const QList<int>& columns = model_->groupColumns();
    hint_->setVisible(columns.isEmpty());
    for (int i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("group%1").arg(i));
        button->setText(model_->headerData(column, Qt::Horizontal).toString() + QStringLiteral(" ✕"));
        button->setToolTip(QStringLiteral("取消按此列分组"));
        // The column is captured by value, because the list it came from is replaced on the next
        // rebuild.
        connect(button, &QToolButton::clicked, model_, [this, column] { model_->ungroup(column); });
        layout_->insertWidget(1 + i, button);
    }
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(ListGridHeader::mimeType()))
        event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent* event)
{
    bool ok = false;
    // The drag carries the logical column number as text; anything else is ignored.
    const int column = event->mimeData()->data(ListGridHeader::mimeType()).toInt(&ok);
    if (!ok)
        return;
    event->acceptProposedAction();
    // Dropped left of a grouped column's button: that level; else a new innermost level.
    int level = -1;
    // Checks only the buttons between the hint and the stretch. Dropping left of the second
    // button's centre gives level 1, and past every button gives -1.
    for (int i = 1; i + 1 < layout_->count(); ++i) {
        QWidget* w = layout_->itemAt(i)->widget();
        if (w && event->position().x() < w->geometry().center().x()) {
            level = i - 1;
            break;
        }
    }
    // A refusal from the model is reported by guarded rather than escaping the drop handler.
    guarded(this, [&] { model_->groupBy(column, level); });
}

} // namespace ui
