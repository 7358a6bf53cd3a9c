#include "LookupCombo.h"

#include "DataSet.h"
#include "DataSource.h"
#include "EnterMovesOn.h"
#include "Errors.h"
#include "Field.h"
#include "Messages.h"

#include <QPointer>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

bool isNull(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

bool isTyping(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QLineEdit(parent), DataControl(this)
{
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setAutoRaise(true);
    setTextMargins(0, 0, button_->sizeHint().width(), 0);
    connect(button_, &QToolButton::clicked, this, [this] {
        if (isDroppedDown())
            closeUp(false);
        else
            dropDown();
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A window putting text into a free combo chooses the row that text names.
        if (showing_ == 0 && !isBound())
            value_ = keyForText(text);
        emit changed();
    });
    connect(this, &QLineEdit::textEdited, this, &LookupCombo::textTyped);
}

db::DataSet* LookupCombo::lookupDataSet() const
{
    return lookupSource_ ? lookupSource_->dataSet() : nullptr;
}

void LookupCombo::setLookupSource(db::DataSource* source)
{
    if (lookupSource_ == source)
        return;
    if (lookupSource_)
        disconnect(lookupSource_, nullptr, this, nullptr);
    lookupSource_ = source;
    if (source)
        connect(source, &db::DataSource::stateChanged, this, &LookupCombo::lookupStateChanged);
    if (list_)
        list_->setDataSource(source);
    lookupStateChanged();
}

void LookupCombo::setLookupDataSet(db::DataSet* set)
{
    if (!ownSource_)
        ownSource_ = new db::DataSource(nullptr, this);
    ownSource_->setDataSet(set);
    setLookupSource(nullptr);
    setLookupSource(ownSource_);
}

void LookupCombo::setLookupField(const QString& field)
{
    lookupField_ = field;
    lookupStateChanged();
}

void LookupCombo::setDisplayField(const QString& field)
{
    displayField_ = field;
    if (list_ && columns_.isEmpty())
        list_->setColumns({GridColumn{displayField()}});
    lookupStateChanged();
}

QString LookupCombo::displayField() const
{
    return displayField_.isEmpty() ? lookupField_ : displayField_;
}

void LookupCombo::setColumns(const QList<GridColumn>& columns)
{
    columns_ = columns;
    if (list_)
        list_->setColumns(columns_.isEmpty() ? QList<GridColumn>{GridColumn{displayField()}} : columns_);
}

void LookupCombo::setShowTitles(bool on)
{
    showTitles_ = on;
    if (list_)
        list_->horizontalHeader()->setVisible(on);
}

void LookupCombo::setShowGridLines(bool on)
{
    showGridLines_ = on;
    if (list_)
        list_->setShowGrid(on);
}

void LookupCombo::apply(const LookupSettings& settings)
{
    lookupField_ = settings.lookupField;
    displayField_ = settings.displayField;
    setColumns(settings.columns);
    setShowTitles(settings.showTitles);
    setShowGridLines(settings.showGridLines);
    setListOnly(settings.listOnly);
    autoDropDown_ = settings.autoDropDown;
    allowClearKey_ = settings.allowClearKey;
    unknownText_ = settings.unknownText;
    setLookupSource(settings.source);
}

void LookupCombo::setDataSource(db::DataSource* source, const QString& field)
{
    bindTo(source, field);
    if (!source)
        showKey(value_);
}

void LookupCombo::setListOnly(bool on)
{
    listOnly_ = on;
    updateReadOnly();
}

void LookupCombo::setShowButton(bool on)
{
    button_->setVisible(on);
    setTextMargins(0, 0, on ? button_->sizeHint().width() : 0, 0);
}

void LookupCombo::setReadOnly(bool on)
{
    readOnly_ = on;
    if (isBound())
        link().setReadOnly(on);
    updateReadOnly();
}

QVariant LookupCombo::value() const
{
    if (!isBound() || userModified_)
        return value_;
    const db::Field* f = field();
    return f && link().hasRow() ? f->value() : QVariant();
}

void LookupCombo::setValue(const QVariant& key)
{
    if (isBound()) {
        if (!beginChange())
            return;
        value_ = key;
        userModified_ = true;
        showKey(key);
        writeChoice();
        return;
    }
    value_ = key;
    userModified_ = false;
    showKey(key);
}

QString LookupCombo::displayTextFor(const QVariant& key) const
{
    const db::DataSet* set = lookupDataSet();
    if (isNull(key) || !set || !set->isActive() || lookupField_.isEmpty())
        return {};
    const db::Field* shown = set->findField(displayField());
    if (!shown || !set->findField(lookupField_))
        return {};
    return shown->textOf(set->lookup(lookupField_, {key}, shown->name()));
}

bool LookupCombo::keyIsDisplay() const
{
    return displayField().compare(lookupField_, Qt::CaseInsensitive) == 0;
}

QString LookupCombo::displayAt(int row) const
{
    const db::DataSet* set = lookupDataSet();
    const db::Field* shown = set ? set->findField(displayField()) : nullptr;
    if (!shown)
        return {};
    return shown->textOf(set->valueAt(row, shown->index()));
}

QVariant LookupCombo::keyForText(const QString& text) const
{
    if (text.isEmpty())
        return {};
    if (keyIsDisplay())
        return text;
    const db::DataSet* set = lookupDataSet();
    const db::Field* key = set && set->isActive() ? set->findField(lookupField_) : nullptr;
    if (!key)
        return {};
    for (int r = 0; r < set->recordCount(); ++r)
        if (displayAt(r).compare(text, Qt::CaseInsensitive) == 0)
            return set->valueAt(r, key->index());
    return {};
}

bool LookupCombo::holdsUnknownText() const
{
    if (unknownText_.isEmpty() || keyIsDisplay() || !userModified_ || text().isEmpty())
        return false;
    return isNull(keyForText(text()));
}

std::exception_ptr LookupCombo::unknownFailure() const
{
    const QString message = unknownText_.contains(QLatin1String("%1")) ? unknownText_.arg(text()) : unknownText_;
    return std::make_exception_ptr(db::Exception(message));
}

void LookupCombo::showKey(const QVariant& key)
{
    QString text = displayTextFor(key);
    if (text.isEmpty() && keyIsDisplay() && !isNull(key))
        text = key.toString();
    ++showing_;
    setText(text);
    --showing_;
}

void LookupCombo::showField(const db::Field* f)
{
    value_ = QVariant();
    userModified_ = false;
    typedUnknown_ = false;
    searching_ = false;
    searchFrom_.reset();
    showKey(f ? f->value() : QVariant());
}

QVariant LookupCombo::controlValue() const
{
    if (holdsUnknownText())
        std::rethrow_exception(unknownFailure());
    return value();
}

void LookupCombo::setEditable(bool on)
{
    // Only a binding restricts changes; a free combo is changeable unless made read-only.
    editable_ = on || !isBound();
    updateReadOnly();
}

bool LookupCombo::canChange() const
{
    return !readOnly_ && editable_;
}

// The list-only style takes no free text: its keys are handled here, so the edit itself stays read-only.
void LookupCombo::updateReadOnly()
{
    QLineEdit::setReadOnly(listOnly_ || !canChange());
}

// A bound combo starts the edit by the rules of its data source first.
bool LookupCombo::beginChange()
{
    if (!canChange())
        return false;
    if (!isBound())
        return true;
    link().userChanged();
    return link().isModified();
}

void LookupCombo::writeChoice()
{
    if (isBound())
        guarded(window(), [this] { link().writeBack(); });
}

void LookupCombo::lookupStateChanged()
{
    if (userModified_)
        return;
    if (isBound())
        link().refresh();
    else
        showKey(value_);
}

void LookupCombo::textTyped(const QString& text)
{
    if (listOnly_) {
        // Text that reached the edit some other way counts only when it names a row.
        const QVariant key = keyForText(text);
        if (isNull(key) || !beginChange()) {
            showKey(value());
            return;
        }
        value_ = key;
        userModified_ = true;
        return;
    }
    if (!beginChange())
        return;
    value_ = keyForText(text);
    userModified_ = true;
    // Free text: the list shows only while it has a row that begins with the text, so an empty
    // list never opens over the box (and never takes the next click to close it).
    const bool found = search(text);
    if (!found && isDroppedDown())
        closeUp(false);
    else if (found && autoDropDown_ && !isDroppedDown())
        dropDown();
}

bool LookupCombo::search(const QString& prefix)
{
    db::DataSet* set = lookupDataSet();
    if (prefix.isEmpty() || !set || !set->isActive())
        return false;
    // A row that the text names whole comes before the rows it only begins (a longer code listed first).
    int found = -1;
    for (int r = 0; r < set->recordCount(); ++r) {
        const QString shown = displayAt(r);
        if (!shown.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        if (found < 0)
            found = r;
        if (shown.size() == prefix.size()) {
            found = r;
            break;
        }
    }
    if (found < 0)
        return false;
    if (found != set->recNo())
        guarded(window(), [set, found] { set->moveTo(found); });
    return true;
}

// Text typed into a list-only box that names no row: kept as typed, with no key, for the
// write-back to refuse.
void LookupCombo::keepTyped(const QString& typed)
{
    // The rows the search passed on the way were written as they matched: the field goes back to
    // what it held before the search, so nothing shows a row the user did not name.
    const std::optional<QVariant> from = searchFrom_;
    if (isBound() && from.has_value() && !typedUnknown_) {
        const db::Field* f = field();
        if (f && link().hasRow() && f->value() != *from && beginChange()) {
            value_ = *from;
            userModified_ = true;
            writeChoice();
        }
    }
    searchFrom_ = from;
    if (!beginChange())
        return;
    if (isDroppedDown())
        closeUp(false);
    value_ = QVariant();
    userModified_ = true;
    typedUnknown_ = true;
    searching_ = true;
    ++showing_;
    setText(typed);
    --showing_;
}

// What the user typed: a search match's completed tail (selected) is not part of it.
QString LookupCombo::typedPart() const
{
    if (hasSelectedText() && selectionEnd() == text().size())
        return text().left(selectionStart());
    return text();
}

bool LookupCombo::typedNamesCurrentRow() const
{
    const db::DataSet* set = lookupDataSet();
    if (!set || !set->isActive() || set->recNo() < 0)
        return false;
    const QString typed = typedPart();
    return !typed.isEmpty() && typed.compare(displayAt(set->recNo()), Qt::CaseInsensitive) == 0;
}

void LookupCombo::clearValue()
{
    if (!beginChange())
        return;
    value_ = QVariant();
    userModified_ = true;
    typedUnknown_ = false;
    showKey(QVariant());
    writeChoice();
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_F4 || ((key == Qt::Key_Down || key == Qt::Key_Up) && (event->modifiers() & Qt::AltModifier))) {
        if (isDroppedDown())
            closeUp(false);
        else
            dropDown();
        return;
    }
    if (key == Qt::Key_Escape && isBound() && userModified_) {
        link().reset();
        return;
    }
    // Enter on a code typed wrong says so at once; the text stays for the user to put right.
    if (isEnterKey(event) && isBound() && holdsUnknownText()) {
        guarded(window(), [this] { link().writeBack(); });
        return;
    }
    if (!listOnly_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isTyping(event)) {
        if (!canChange())
            return;
        // A match leaves the rest of its text selected: typing on extends the search, otherwise
        // the key starts a new one. Typed text that names no row is extended too.
        const bool extending = (hasSelectedText() && selectionEnd() == text().size())
                               || (searching_ && !hasSelectedText() && cursorPosition() == text().size());
        const QString prefix = (extending ? typedPart() : QString()) + event->text();
        if (!searching_)
            searchFrom_ = value();
        if (autoDropDown_ && !isDroppedDown())
            dropDown();
        db::DataSet* set = lookupDataSet();
        if (!search(prefix) || !set) {
            if (!unknownText_.isEmpty() && !keyIsDisplay())
                keepTyped(prefix);
            else
                QApplication::beep();
            return;
        }
        const std::optional<QVariant> from = searchFrom_;
        pickRow(set->recNo());
        setSelection(int(prefix.size()), int(text().size() - prefix.size()));
        searching_ = true;
        searchFrom_ = from;
        return;
    }
    if (key == Qt::Key_Backspace && typedUnknown_ && !hasSelectedText() && canChange()) {
        const QString prefix = text().left(text().size() - 1);
        db::DataSet* set = lookupDataSet();
        if (prefix.isEmpty()) {
            // Nothing typed is left: the box shows its value again.
            typedUnknown_ = false;
            if (isBound()) {
                link().reset();
            } else {
                userModified_ = false;
                showKey(value_);
            }
        } else if (set && search(prefix)) {
            const std::optional<QVariant> from = searchFrom_;
            typedUnknown_ = false;
            pickRow(set->recNo());
            setSelection(int(prefix.size()), int(text().size() - prefix.size()));
            searching_ = true;
            searchFrom_ = from;
        } else {
            keepTyped(prefix);
        }
        return;
    }
    if (key == Qt::Key_Backspace && hasSelectedText() && selectionStart() > 0) {
        const QString prefix = text().left(selectionStart() - 1);
        if (!prefix.isEmpty() && search(prefix))
            setSelection(int(prefix.size()), int(text().size() - prefix.size()));
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (allowClearKey_)
            clearValue();
        return;
    }
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo))
        return;
    QLineEdit::keyPressEvent(event);
}

void LookupCombo::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void LookupCombo::focusInEvent(QFocusEvent* event)
{
    // Typing after coming back to the box starts a new search (unless the list took the focus).
    if (event->reason() != Qt::PopupFocusReason)
        searching_ = false;
    if (isBound())
        link().focusIn();
    QLineEdit::focusInEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (isBound())
        link().focusOut(event->reason());
}

void LookupCombo::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int w = button_->sizeHint().width();
    button_->setGeometry(width() - w - 1, 1, w, height() - 2);
}

void LookupCombo::ensureList()
{
    if (list_)
        return;
    // A child of the combo: an item view keeps its cell editor open while the focus is inside it.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    list_ = new DbGrid(popup_);
    list_->setColumns(columns_.isEmpty() ? QList<GridColumn>{GridColumn{displayField()}} : columns_);
    list_->setDataSource(lookupSource_);
    list_->horizontalHeader()->setVisible(showTitles_);
    list_->setShowGrid(showGridLines_);
    list_->setTabKeyNavigation(false);
    // The list is as wide as its columns (or the box): the last column takes what is left over.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(list_);
    popup_->installEventFilter(this);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
}

void LookupCombo::placeList()
{
    const int rows = std::clamp(list_->model()->rowCount(), 1, dropDownRows_);
    int height = rows * list_->verticalHeader()->defaultSectionSize() + 2 * (list_->frameWidth() + popup_->frameWidth() + 1);
    if (!list_->horizontalHeader()->isHidden())
        height += list_->horizontalHeader()->sizeHint().height();
    int width = 2 * (list_->frameWidth() + popup_->frameWidth() + 1);
    for (int c = 0; c < list_->model()->columnCount(); ++c)
        width += list_->columnWidth(c);
    if (list_->model()->rowCount() > dropDownRows_)
        width += list_->verticalScrollBar()->sizeHint().width();
    popup_->resize(std::max(width, this->width()), height);
    popup_->move(mapToGlobal(QPoint(0, this->height())));
}

void LookupCombo::dropDown()
{
    db::DataSet* set = lookupDataSet();
    if (isDroppedDown() || !canChange() || !set || !set->isActive())
        return;
    if (set->recordCount() == 0) {
        QApplication::beep();
        return;
    }
    ensureList();
    // The list opens on the row of the current value.
    const QVariant key = value();
    if (!isNull(key) && set->findField(lookupField_))
        guarded(window(), [set, this, &key] { set->locate(lookupField_, key); });
    placeList();
    popup_->show();
    list_->setFocus(Qt::PopupFocusReason);
}

bool LookupCombo::isDroppedDown() const
{
    return popup_ && popup_->isVisible();
}

void LookupCombo::closeUp(bool accepted)
{
    if (!isDroppedDown())
        return;
    closing_ = true;
    popup_->hide();
    closing_ = false;
    if (accepted) {
        const db::DataSet* set = lookupDataSet();
        if (set && set->isActive() && set->recNo() >= 0)
            pickRow(set->recNo());
        else
            accepted = false;
    }
    emit closedUp(accepted);
}

void LookupCombo::pickRow(int row)
{
    db::DataSet* set = lookupDataSet();
    const db::Field* key = set && set->isActive() ? set->findField(lookupField_) : nullptr;
    if (!key || row < 0 || row >= set->recordCount())
        return;
    if (row != set->recNo() && !guarded(window(), [set, row] { set->moveTo(row); }))
        return;
    if (!beginChange())
        return;
    value_ = set->valueAt(row, key->index());
    userModified_ = true;
    typedUnknown_ = false;
    showKey(value_);
    writeChoice();
}

bool LookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == popup_ && event->type() == QEvent::Hide && !closing_) {
        // Closed from outside (a click elsewhere): nothing taken.
        emit closedUp(false);
        return false;
    }
    if (watched == popup_ && event->type() == QEvent::MouseButtonPress) {
        // A click beside the open list closes it and still reaches what was clicked (a button of
        // the window, another box), as the list only offered choices while typing.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!popup_->rect().contains(mouse->position().toPoint())) {
            const QPointF global = mouse->globalPosition();
            closeUp(false);
            QWidget* target = QApplication::widgetAt(global.toPoint());
            if (target && target->window() == window() && target != this) {
                // The whole click: the release of this press went to the list's grab.
                const QPointF local = target->mapFromGlobal(global);
                QPointer<QWidget> guard(target);
                QMouseEvent press(QEvent::MouseButtonPress, local, global, mouse->button(), mouse->buttons(),
                                  mouse->modifiers());
                QApplication::sendEvent(target, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, mouse->button(), Qt::NoButton,
                                    mouse->modifiers());
                if (guard)
                    QApplication::sendEvent(target, &release);
            }
            return true;
        }
        return false;
    }
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && list_->indexAt(mouse->position().toPoint()).isValid()) {
            closeUp(true);
            return true;
        }
        return false;
    }
    if ((watched == list_ || watched == popup_) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            closeUp(false);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The list's frame sees the key again when the list leaves it unaccepted.
            key->accept();
            if (!isDroppedDown())
                return true;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // The row typed whole is taken, and the key goes on to the box to move on from there.
            const bool exact = typedNamesCurrentRow();
            closeUp(enter || exact);
            if (exact) {
                QApplication::sendEvent(this, event);
                key->accept();
            }
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() & Qt::AltModifier) {
                closeUp(false);
                return true;
            }
            return false;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return false;
        default:
            // Typing goes on in the box while its list is down.
            QApplication::sendEvent(this, event);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace ui
