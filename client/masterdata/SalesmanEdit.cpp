/*
 * Edits one salesman in the shared salesmen query of Tbmszform rather than a dataset of its own.
 * In add mode SpeedButton1 appends a row, posts the trimmed texts and empties the fields for the
 * next salesman; in edit mode editbutton posts into the current row, which testclick already put
 * into editing and copied into the fields. Both saves check fieldsValid first and write through
 * Tbmszform::saveOrDrop. Closing an edit dialog cancels an edit still open on the shared query.
 */
#include "SalesmanEdit.h"
#include "Salesmen.h"

#include "DataSet.h"
#include "DataSource.h"
#include "EnterMovesOn.h"
#include "Messages.h"
#include "Texts.h"
#include "WindowHost.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The fields are children of RzGroupBox1 and the extra button of the base form's button row, which
// exist before these members are built.
Tbmszeditform::Tbmszeditform(Tbmszform* list, bool editMode, QWidget* parent)
    : Tbaseeditform(QStringLiteral("bmszeditform"), parent), FlatEdit1(new QLineEdit(RzGroupBox1)),
      FlatEdit2(new QLineEdit(RzGroupBox1)), FlatMemo1(new QPlainTextEdit(RzGroupBox1)),
      editbutton(new QPushButton(QStringLiteral("保存"), buttonRow())), list_(list), editMode_(editMode)
{
    setWindowTitle(QStringLiteral("业务员设置"));
    FlatEdit1->setObjectName(QStringLiteral("FlatEdit1"));
    FlatEdit2->setObjectName(QStringLiteral("FlatEdit2"));
    FlatMemo1->setObjectName(QStringLiteral("FlatMemo1"));
    editbutton->setObjectName(QStringLiteral("editbutton"));
    FlatEdit1->setMaxLength(50);
    FlatEdit2->setMaxLength(50);
    const QString flat = QStringLiteral("border: 1px solid navy; background: white;");
    FlatEdit1->setStyleSheet(flat);
    FlatEdit2->setStyleSheet(flat);
    FlatMemo1->setStyleSheet(flat);
    auto* grid = new QGridLayout(RzGroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("编   号："), RzGroupBox1), 0, 0);
    grid->addWidget(FlatEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("名     称："), RzGroupBox1), 1, 0);
    grid->addWidget(FlatEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("备        注："), RzGroupBox1), 2, 0, Qt::AlignTop);
    grid->addWidget(FlatMemo1, 2, 1);
    // editbutton stands where 保存 stands; the mode shows one of them.
    editbutton->setFixedSize(SpeedButton1->size());
    editbutton->setIcon(SpeedButton1->icon());
    editbutton->setFlat(true);
    editbutton->setAutoDefault(false);
    // The button row's layout is taken to be a QHBoxLayout; index 2 puts editbutton beside
    // SpeedButton1.
    static_cast<QHBoxLayout*>(buttonRow()->layout())->insertWidget(2, editbutton);
    SpeedButton1->setVisible(!editMode);
    editbutton->setVisible(editMode);
    // Enter in these fields is handled by eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{FlatEdit1, FlatEdit2, FlatMemo1})
        w->installEventFilter(this);
    setTabOrder(FlatEdit1, FlatEdit2);
    setTabOrder(FlatEdit2, FlatMemo1);
    // Tab leaves the notes instead of typing a tab character.
    FlatMemo1->setTabChangesFocus(true);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton1Click(); }); });
    connect(editbutton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { editbuttonClick(); }); });
    setFixedSize(561, 277);
}

void Tbmszeditform::clearFields()
{
    FlatEdit1->clear();
    FlatEdit2->clear();
    FlatMemo1->clear();
    FlatEdit1->setFocus();
}

// A refusal keeps every text as typed and puts the cursor where the correction goes.
bool Tbmszeditform::fieldsValid()
{
    // The code is checked before the name, and text of only blanks counts as empty.
    const struct {
        QLineEdit* edit;
        QString refusal;
    } required[] = {{FlatEdit1, QStringLiteral("编号不能为空，请输入编号。")},
                    {FlatEdit2, QStringLiteral("名称不能为空，请名称。")}};
    for (const auto& r : required) {
        if (!r.edit->text().trimmed().isEmpty())
            continue;
        // OK and Cancel are both answered by refusing the save.
        ui::Messages::instance().box(this, r.refusal, QStringLiteral("提示"), ui::Icon::Information,
                                     ui::Button::Ok | ui::Button::Cancel);
        if (r.edit->isEnabled())
            r.edit->setFocus();
        return false;
    }
    return true;
}

void Tbmszeditform::SpeedButton1Click()
{
    if (!fieldsValid())
        return;
    // If saveOrDrop throws, clearFields is not reached, so the typed texts stay for a correction.
    Tbmszform::saveOrDrop(this, texts::saveFailed, [this](db::DataSet& set) {
        set.append();
        postFields(set);
        set.next();
    });
    clearFields();
}

void Tbmszeditform::editbuttonClick()
{
    if (!fieldsValid())
        return;
    // The dialog stays open after a save, showing the texts just written.
    Tbmszform::saveOrDrop(this, texts::saveFailed, [this](db::DataSet& set) {
        set.edit();
        postFields(set);
    });
}

void Tbmszeditform::postFields(db::DataSet& set)
{
    // All three texts are trimmed before they are stored, the notes too.
    set.field(QStringLiteral("fCode")).setValue(FlatEdit1->text().trimmed());
    set.field(QStringLiteral("fName")).setValue(FlatEdit2->text().trimmed());
    set.field(QStringLiteral("fNotes")).setValue(FlatMemo1->toPlainText().trimmed());
    set.post();
}

// Enter moves on to the next field and never starts a new line in the notes.
bool Tbmszeditform::eventFilter(QObject* watched, QEvent* event)
{
    // Swallowing Enter keeps it from reaching the notes as a new line.
    if (ui::isEnterPress(event)) {
        focusNextChild();
        return true;
    }
    return Tbaseeditform::eventFilter(watched, event);
}

// Leaving without 保存 writes nothing: the row the dialog opened is left as it was.
void Tbmszeditform::closeEvent(QCloseEvent* event)
{
    // The salesmen source is checked first because sellers() dereferences it; a save already
    // posted or a refusal already cancelled leaves nothing in editing.
    if (editMode_ && windowHost().salesmen() && Tbmszform::sellers().isEditing())
        Tbmszform::sellers().cancel();
    Tbaseeditform::closeEvent(event);
}
