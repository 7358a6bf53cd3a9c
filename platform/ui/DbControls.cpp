#include "DbControls.h"

#include "Catalog.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Errors.h"
#include "Field.h"
#include "Messages.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QValidator>

namespace ui {

namespace {

// Counts the link's own writes into its control for the time of a scope.
class Showing {
public:
    explicit Showing(int& depth) : depth_(depth) { ++depth_; }
    ~Showing() { --depth_; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

private:
    int& depth_;
};

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};


} // namespace

// ---- FieldLink ---------------------------------------------------------------------------------

FieldLink::FieldLink(QWidget* widget, DataControl* control) : widget_(widget), control_(control)
{
}

FieldLink::~FieldLink()
{
    unbind();
}

void FieldLink::setDataSource(db::DataSource* source)
{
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
        if (!changed || changed == own || (own && own->kind() != db::FieldKind::Data))
            refresh();
    });
    source_->addEditor(widget_, [this] { writeBack(); });
}

void FieldLink::unbind()
{
    if (!source_)
        return;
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
    if (isEditing() && canModify()) {
        modified_ = true;
        return;
    }
    if (!isEditable()) {
        refresh();
        return;
    }
    starting_ = true;
    const bool started = guarded(widget_->window(), [this] { source_->edit(); });
    starting_ = false;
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

// ---- DataControl -------------------------------------------------------------------------------

DataControl::~DataControl() = default;

void DataControl::bindTo(db::DataSource* source, const QString& field)
{
    link_.setFieldName(field);
    link_.setDataSource(source);
}

// ---- DbEdit ------------------------------------------------------------------------------------

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), DataControl(this)
{
    QLineEdit::setReadOnly(true);
    connect(this, &QLineEdit::textEdited, this, [this] { link().userChanged(); });
}

DbEdit::DbEdit(db::DataSource* source, const QString& field, QWidget* parent) : DbEdit(parent)
{
    bindTo(source, field);
}

void DbEdit::setUpperCase(bool on)
{
    if (upperCase_ == on)
        return;
    upperCase_ = on;
    if (on)
        setValidator(new UpperCaseValidator(this));
    else if (const QValidator* v = validator()) {
        setValidator(nullptr);
        delete v;
    }
}

QString editText(const db::Field& f, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if ((f.type() == db::FieldType::Decimal || f.type() == db::FieldType::Float) && f.scale() >= 0)
        return QString::number(v.toDouble(), 'f', f.scale());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // The shortest text that reads back as the same number: nothing is rounded away.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

void limitToColumn(QLineEdit* edit, const QString& table, const QString& column)
{
    if (const int size = db::Catalog::instance().textSize(table, column); size > 0)
        edit->setMaxLength(size);
}

void limitToColumns(std::initializer_list<ColumnEntry> entries)
{
    for (const ColumnEntry& e : entries)
        limitToColumn(e.edit, QLatin1String(e.table), QLatin1String(e.column));
}

void DbEdit::setMaxLength(int length)
{
    maxLength_ = std::max(length, 0);
    link().refresh();
}

void DbEdit::showField(const db::Field* f)
{
    int limit = maxLength_;
    if (limit <= 0)
        limit = f && db::isTextType(f->type()) && f->size() > 0 ? f->size() : 32767;
    QLineEdit::setMaxLength(limit);
    if (!f) {
        setText({});
        return;
    }
    // Focused and changeable it offers the value itself; otherwise the text as the field shows it.
    setText(hasFocus() && link().isEditable() ? editText(*f, f->value()) : f->displayText());
}

QVariant DbEdit::controlValue() const
{
    return text();
}

void DbEdit::setEditable(bool on)
{
    QLineEdit::setReadOnly(!on);
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && link().isModified()) {
        link().reset();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbEdit::focusInEvent(QFocusEvent* event)
{
    link().focusIn();
    QLineEdit::focusInEvent(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    link().focusOut(event->reason());
}

// ---- DbMemo ------------------------------------------------------------------------------------

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), DataControl(this)
{
    QPlainTextEdit::setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        limitLength();
        link().userChanged();
    });
}

// A memo takes no more characters than its field holds: typed or pasted beyond that is cut off
// here rather than refused at the save.
void DbMemo::limitLength()
{
    const db::Field* f = link().field();
    if (!f || !db::isTextType(f->type()) || f->size() <= 0)
        return;
    const QString text = toPlainText();
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= f->size())
        return;
    const QSignalBlocker blocker(this);
    setPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), f->size()));
    moveCursor(QTextCursor::End);
}

DbMemo::DbMemo(db::DataSource* source, const QString& field, QWidget* parent) : DbMemo(parent)
{
    bindTo(source, field);
}

void DbMemo::showField(const db::Field* f)
{
    setPlainText(f ? f->asString() : QString());
}

QVariant DbMemo::controlValue() const
{
    return toPlainText();
}

void DbMemo::setEditable(bool on)
{
    QPlainTextEdit::setReadOnly(!on);
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && link().isModified()) {
        link().reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::focusInEvent(QFocusEvent* event)
{
    link().focusIn();
    QPlainTextEdit::focusInEvent(event);
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    link().focusOut(event->reason());
}

// ---- DbCheckBox --------------------------------------------------------------------------------

DbCheckBox::DbCheckBox(QWidget* parent) : QCheckBox(parent), DataControl(this)
{
}

DbCheckBox::DbCheckBox(db::DataSource* source, const QString& field, const QString& text, QWidget* parent)
    : DbCheckBox(parent)
{
    setText(text);
    bindTo(source, field);
}

void DbCheckBox::setValues(const QVariant& checked, const QVariant& unchecked)
{
    checkedValue_ = checked;
    uncheckedValue_ = unchecked;
    link().refresh();
}

void DbCheckBox::nextCheckState()
{
    if (!editable_)
        return;
    QCheckBox::nextCheckState();
    link().userChanged();
}

void DbCheckBox::focusOutEvent(QFocusEvent* event)
{
    QCheckBox::focusOutEvent(event);
    link().focusOut(event->reason());
}

void DbCheckBox::showField(const db::Field* f)
{
    bool on = false;
    if (f && !f->isNull()) {
        if (checkedValue_.typeId() == QMetaType::Bool)
            on = f->asBoolean() == checkedValue_.toBool();
        else
            on = f->asString().trimmed().compare(checkedValue_.toString(), Qt::CaseInsensitive) == 0;
    }
    setChecked(on);
}

QVariant DbCheckBox::controlValue() const
{
    return isChecked() ? checkedValue_ : uncheckedValue_;
}

void DbCheckBox::setEditable(bool on)
{
    editable_ = on;
}

// ---- DbDateEdit --------------------------------------------------------------------------------

DbDateEdit::DbDateEdit(QWidget* parent) : DateBox(parent), DataControl(this)
{
    init();
}

DbDateEdit::DbDateEdit(db::DataSource* source, const QString& field, QWidget* parent) : DbDateEdit(parent)
{
    bindTo(source, field);
}

void DbDateEdit::init()
{
    QDateEdit::setReadOnly(true);
    connect(this, &QDateEdit::dateChanged, this, [this] { link().userChanged(); });
}

void DbDateEdit::showField(const db::Field* f)
{
    setDate(f && !f->isNull() ? f->asDate() : minimumDate());
}

QVariant DbDateEdit::controlValue() const
{
    return isNull() ? QVariant() : QVariant(date());
}

void DbDateEdit::setEditable(bool on)
{
    QDateEdit::setReadOnly(!on);
}

void DbDateEdit::focusInEvent(QFocusEvent* event)
{
    link().focusIn();
    DateBox::focusInEvent(event);
}

void DbDateEdit::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    link().focusOut(event->reason());
}

// ---- DbText ------------------------------------------------------------------------------------

DbText::DbText(QWidget* parent) : QLabel(parent), DataControl(this)
{
    setTextFormat(Qt::PlainText);
}

DbText::DbText(db::DataSource* source, const QString& field, QWidget* parent) : DbText(parent)
{
    bindTo(source, field);
}

void DbText::showField(const db::Field* f)
{
    setText(f ? f->displayText() : QString());
}

// ---- DbImage -----------------------------------------------------------------------------------

DbImage::DbImage(QWidget* parent) : QLabel(parent), DataControl(this)
{
    setAlignment(Qt::AlignCenter);
}

DbImage::DbImage(db::DataSource* source, const QString& field, QWidget* parent) : DbImage(parent)
{
    bindTo(source, field);
}

QByteArray DbImage::imageBytes() const
{
    const db::Field* f = field();
    return f && link().hasRow() ? f->asBytes() : QByteArray();
}

void DbImage::setImageBytes(const QByteArray& bytes)
{
    db::Field* f = field();
    if (!f)
        throw db::Exception(QStringLiteral("数据集没有打开"));
    if (!link().isEditing() && dataSource())
        dataSource()->edit();
    if (bytes.isEmpty())
        f->clear();
    else
        f->setValue(bytes);
}

void DbImage::showField(const db::Field* f)
{
    QPixmap picture;
    const QByteArray bytes = f ? f->asBytes() : QByteArray();
    hasPicture_ = !bytes.isEmpty() && picture.loadFromData(bytes);
    if (hasPicture_)
        setPixmap(picture);
    else
        clear();
}

} // namespace ui
