/*
 * Connects one data-aware control to a field of the dataset behind a data source. setDataSource
 * hooks the source's stateChanged and dataChanged signals to refresh and registers the widget with
 * a callback that runs writeBack. refresh pushes the field into the control through showField
 * while showing_ is raised, so the change signals that causes are not taken as the user's.
 * userChanged marks modified_ or starts the edit through source_->edit(), with starting_ holding
 * off the refresh that the resulting state change would fire. writeBack and focusOut then copy the
 * pending value into the field.
 */
#include "FieldLink.h"

#include "DataControl.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Messages.h"

#include <QWidget>

namespace ui {

namespace {

// Counts the link's own writes into its control for the time of a scope.
class Showing {
public:
    // The counter rather than a flag lets such scopes nest; each destructor undoes exactly one
    // increment.
    explicit Showing(int& depth) : depth_(depth) { ++depth_; }
    ~Showing() { --depth_; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

private:
    int& depth_;
};

} // namespace

FieldLink::FieldLink(QWidget* widget, DataControl* control) : widget_(widget), control_(control)
{
}

FieldLink::~FieldLink()
{
    // The registered callback captures this, so it must leave the source before the link is
    // destroyed.
    unbind();
}

void FieldLink::setDataSource(db::DataSource* source)
{
    // Binding the same source twice would double every connection and the editor entry.
    if (source_ == source)
        return;
    unbind();
    source_ = source;
    bind();
    refresh();
}

void FieldLink::setFieldName(const QString& name)
{
    fieldName_ = name;
    refresh();
}

db::DataSet* FieldLink::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

db::Field* FieldLink::field() const
{
    db::DataSet* set = dataSet();
    if (!set || !set->isActive() || fieldName_.isEmpty())
        return nullptr;
    return set->findField(fieldName_);
}

bool FieldLink::hasRow() const
{
    db::DataSet* set = dataSet();
    return set && set->isActive() && set->recNo() >= 0;
}

void FieldLink::bind()
{
    if (!source_)
        return;
    connect(source_, &db::DataSource::stateChanged, this, &FieldLink::refresh);
    connect(source_, &db::DataSource::dataChanged, this, [this](db::Field* changed) {
        // Look-up and calculated fields follow any change of their row.
        const db::Field* own = field();
        // A null field or this link's own field refreshes, and so does any change while the bound
        // field is not a Data field.
        if (!changed || changed == own || (own && own->kind() != db::FieldKind::Data))
            refresh();
    });
    source_->addEditor(widget_, [this] { writeBack(); });
}

void FieldLink::unbind()
{
    if (!source_)
        return;
    // Drops every connection from the source to this link, the dataChanged lambda included.
    disconnect(source_, nullptr, this, nullptr);
    source_->removeEditor(widget_);
}

void FieldLink::setReadOnly(bool on)
{
    readOnly_ = on;
    updateEditable();
}

bool FieldLink::canModify() const
{
    const db::Field* f = field();
    return !readOnly_ && f && f->kind() == db::FieldKind::Data && !f->readOnly;
}

bool FieldLink::isEditing() const
{
    const db::DataSet* set = dataSet();
    return set && set->isEditing();
}

bool FieldLink::isEditable() const
{
    // canModify() true means field() found a field, which needs source_, so source_ is set
    // whenever the right side is evaluated.
    return canModify() && (isEditing() || source_->autoEdit());
}

void FieldLink::updateEditable()
{
    control_->setEditable(isEditable());
}

void FieldLink::refresh()
{
    // Starting the edit on the user's first change must not wipe out that change.
    if (starting_)
        return;
    {
        Showing showing(showing_);
        control_->showField(hasRow() ? field() : nullptr);
    }
    // Cleared after the scope closes, so a value just shown from the field never counts as the
    // user's.
    modified_ = false;
    updateEditable();
}

void FieldLink::reset()
{
    modified_ = false;
    refresh();
}

void FieldLink::userChanged()
{
    if (isShowing() || starting_)
        return;
    // Already editing: only remember the change, which writeBack copies later.
    if (isEditing() && canModify()) {
        modified_ = true;
        return;
    }
    // Neither editing nor able to start: putting the field's value back undoes the keystroke.
    if (!isEditable()) {
        refresh();
        return;
    }
    starting_ = true;
    const bool started = guarded(widget_->window(), [this] { source_->edit(); });
    starting_ = false;
    // Both the call's result and the dataset's state must agree; otherwise the field's value
    // returns to the control.
    if (started && isEditing()) {
        modified_ = true;
        updateEditable();
    } else {
        refresh();
    }
}

void FieldLink::writeBack()
{
    if (!modified_)
        return;
    db::Field* f = field();
    // With the field or the edit gone there is nowhere to write, so the change is dropped.
    if (!f || !isEditing()) {
        modified_ = false;
        return;
    }
    // A refusal leaves modified_ set: the control keeps what the user typed.
    f->setValue(control_->controlValue());
    modified_ = false;
}

void FieldLink::focusIn()
{
    if (!modified_)
        refresh();
}

void FieldLink::focusOut(Qt::FocusReason reason)
{
    // A popup, a message box or another window taking the focus is no move to another control.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    try {
        writeBack();
        refresh();
    } catch (...) {
        // The error is held and reported only from the event loop, after the focus has finished
        // moving.
        const std::exception_ptr failure = std::current_exception();
        QWidget* w = widget_;
        QMetaObject::invokeMethod(
            w,
            [w, failure] {
                w->setFocus(Qt::TabFocusReason);
                showFailure(w->window(), failure);
            },
            Qt::QueuedConnection);
    }
}

} // namespace ui
