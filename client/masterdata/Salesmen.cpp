/*
 * Lists the salesmen of the data module's shared tseller query (windowHost().salesmen()) in a grid
 * sorted by code, with a code and name search above it. A search replaces that query's SQL and
 * reopens it; adding, changing by button or double-click and deleting all act on the same query,
 * the first two through a Tbmszeditform kept one at a time in dialog_. Every write goes through
 * saveOrDrop, which cancels a refused row and reads the list again before the error goes on to the
 * caller.
 */
#include "Salesmen.h"

#include "DataSet.h"
#include "EnterMovesOn.h"
#include "ListGrid.h"
#include "Messages.h"
#include "DataSource.h"
#include "FrameHost.h"
#include "WindowHost.h"
#include "WindowWrite.h"
#include "Texts.h"
#include "SqlText.h"

#include <QGroupBox>
#include <QToolButton>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Typed text is matched literally: its own % and _ are escaped, and the patterns go in bound.
const QString kSearchSql = QStringLiteral(
    "select fCode,fName,fNotes from tseller where lower(rtrim(fCode)) like lower(:code) escape '!' "
    "and lower(rtrim(fName)) like lower(:name) escape '!' order by fCode");

// Empty text gives "%%", which matches every row whose trimmed field is not null, so an empty
// search lists those salesmen.
QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + db::sql::likeLiteral(text) + QLatin1Char('%');
}

QFont songFont()
{
    QFont font;
    // The families are tried in order, so the font falls back on a system without the first.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(13);
    return font;
}

} // namespace

// The data module's salesmen source is dereferenced unchecked; callers need it to exist.
db::DataSet& Tbmszform::sellers()
{
    return *windowHost().salesmen()->dataSet();
}

void Tbmszform::saveOrDrop(QWidget* owner, const QString& failure, const std::function<void(db::DataSet&)>& write)
{
    db::DataSet& set = sellers();
    if (!set.isActive())
        set.open();
    // The code is taken before the write so the reread list can return to the same salesman; an
    // empty list gives no code and no locate.
    const QVariant code = set.isEmpty() ? QVariant() : set.field(QStringLiteral("fCode")).value();
    try {
        WindowWrite(owner).run({&set}, failure, [&] { write(set); });
    } catch (...) {
        // A row left appended or in editing by the failed write is cancelled before the reread.
        if (set.isEditing())
            set.cancel();
        // The list as stored now, on the same salesman: what another workstation changed shows,
        // and saving the dialog's texts again is not refused for the same stale values.
        try {
            set.requery();
            if (!code.isNull())
                set.locate(QStringLiteral("fCode"), code);
        } catch (const std::exception&) {
        }
        throw;
    }
}

Tbmszform::Tbmszform(QWidget* owner)
    : Tbaseform(QStringLiteral("bmszform"), owner), Panel2(new QWidget(Panel1)), Edit1(new QLineEdit(Panel2)),
      Edit2(new QLineEdit(Panel2)), Button1(new QPushButton(QStringLiteral("查询"), Panel2))
{
    setWindowTitle(QStringLiteral("业务员资料"));
    ToolButton1->setToolTip(QStringLiteral("增加"));
    ToolButton6->setText(QStringLiteral("导入资料"));
    // Import and ToolButton5 are not offered on this list.
    setButtonShown(ToolButton6, false);
    setButtonShown(ToolButton5, false);
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton1Click(); }); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton2Click(); }); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton3Click(); }); });

    Panel2->setObjectName(QStringLiteral("Panel2"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Panel2->setFixedHeight(88);
    auto* search = new QHBoxLayout(Panel2);
    search->setContentsMargins(16, 8, 16, 8);
    auto* codeLabel = new QLabel(QStringLiteral("编码:"), Panel2);
    auto* nameLabel = new QLabel(QStringLiteral("名称:"), Panel2);
    for (QWidget* w : std::initializer_list<QWidget*>{codeLabel, Edit1, nameLabel, Edit2, Button1})
        w->setFont(songFont());
    Edit1->setFixedWidth(150);
    Edit2->setFixedWidth(200);
    search->addWidget(codeLabel);
    search->addWidget(Edit1);
    search->addSpacing(20);
    search->addWidget(nameLabel);
    search->addWidget(Edit2);
    search->addSpacing(20);
    search->addWidget(Button1);
    search->addStretch();
    // Panel1's layout is taken to be a QVBoxLayout; the search panel goes on top of the grid.
    static_cast<QVBoxLayout*>(Panel1->layout())->insertWidget(0, Panel2);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button1Click(); }); });

    dxDBGrid1->setColumns({{QStringLiteral("fCode"), QStringLiteral("编码"), 106, {}, Qt::AlignLeft},
                           {QStringLiteral("fName"), QStringLiteral("名称"), 199, {}, Qt::AlignLeft},
                           {QStringLiteral("fNotes"), QStringLiteral("备注"), 1204}});
    dxDBGrid1->setHeaderSorting(true);
    dxDBGrid1->setDataSource(windowHost().salesmen());
    // The model's sort and the header's indicator are both set, so the arrow matches the order
    // shown.
    dxDBGrid1->model()->sort(0, Qt::AscendingOrder);
    dxDBGrid1->view()->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    keepAcrossReconnect(windowHost().listConnection(), {&sellers()});
    connect(dxDBGrid1, &ui::ListGrid::rowDoubleClicked, this, [this] { ui::guarded(this, [this] { dxDBGrid1DblClick(); }); });
}

void Tbmszform::FormShow()
{
    if (!sellers().isActive())
        sellers().open();
}

bool Tbmszform::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in either search field runs the search and is not passed on.
    if ((watched == Edit1 || watched == Edit2) && ui::isEnterPress(event)) {
        ui::guarded(this, [this] { Button1Click(); });
        return true;
    }
    return Tbaseform::eventFilter(watched, event);
}

void Tbmszform::Button1Click()
{
    db::DataSet& set = sellers();
    // The search SQL stays on the shared query for every later use until it is replaced again.
    set.close();
    set.setSql(kSearchSql);
    set.param(QStringLiteral("code")).value = containsPattern(Edit1->text().trimmed());
    set.param(QStringLiteral("name")).value = containsPattern(Edit2->text().trimmed());
    set.open();
}

Tbmszeditform* Tbmszform::newDialog(bool editMode)
{
    // Only the latest dialog is kept; an older one is closed and nothing refers to it again.
    if (dialog_)
        dialog_->deleteLater();
    dialog_ = new Tbmszeditform(this, editMode, this);
    // Closing only hides the dialog, so dialog_ stays valid until newDialog replaces it.
    dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog_;
}

void Tbmszform::ToolButton1Click()
{
    Tbmszeditform* dialog = newDialog(false);
    frameHost().runModal(*dialog);
}

Tbmszeditform* Tbmszform::testclick()
{
    db::DataSet& set = sellers();
    // With no row there is nothing to change (an edit would begin a new, codeless salesman).
    if (!set.isActive() || set.isEmpty())
        return nullptr;
    Tbmszeditform* dialog = newDialog(true);
    // The row enters editing before the dialog opens; the dialog's closeEvent cancels it when it
    // is not saved.
    set.edit();
    dialog->FlatEdit1->setText(set.field(QStringLiteral("fCode")).asString());
    dialog->FlatEdit2->setText(set.field(QStringLiteral("fName")).asString());
    dialog->FlatMemo1->setPlainText(set.field(QStringLiteral("fNotes")).asString());
    // The code stays as it is, unless there is none yet: then it has to be given before a save.
    dialog->FlatEdit1->setEnabled(dialog->FlatEdit1->text().trimmed().isEmpty());
    return dialog;
}

void Tbmszform::ToolButton2Click()
{
    // With no row to change nothing opens.
    if (Tbmszeditform* dialog = testclick())
        frameHost().runModal(*dialog);
}

void Tbmszform::dxDBGrid1DblClick()
{
    ToolButton2Click();
}

void Tbmszform::ToolButton3Click()
{
    db::DataSet& set = sellers();
    if (!set.isActive())
        set.open();
    if (set.isEmpty())
        return;
    const QString name = set.field(QStringLiteral("fName")).asString();
    // Only OK deletes; the removal runs through saveOrDrop, so a refused delete rereads the list
    // on the same salesman.
    if (ui::Messages::instance().box(this, QStringLiteral("您确认要删除[ ") + name + QStringLiteral(" ]区域信息吗？"),
                                     QStringLiteral("提示"), ui::Icon::Question, ui::Button::Ok | ui::Button::Cancel)
        == ui::Button::Ok)
        saveOrDrop(this, texts::deleteFailed, [](db::DataSet& rows) { rows.remove(); });
}

void Tbmszform::FormClose(CloseAction& action)
{
    Tbaseform::FormClose(action);
    // The host's slot is cleared so it no longer refers to this window after it closes.
    windowHost().windowSlot(QStringLiteral("bmszform")) = nullptr;
}
