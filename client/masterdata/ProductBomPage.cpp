/*
 * The BOM tab of the product window: lines of tBOM held in batch mode under the window's product
 * record and written together. QBOM follows the window's data source as master and shows part
 * details from QProducts through lookup fields. Each part put into fPartID is checked by its
 * validator against the product itself, the other held lines and a stored procedure. open,
 * refreshParts, enableFor and discard let the window drive the tab; the tool-bar actions add,
 * copy, delete, save and cancel lines. Saving applies the batch and then checks the stored rows
 * again for repeated parts and cycles.
 */
#include "ProductBomPage.h"

#include "ActionList.h"
#include "DataGrid.h"
#include "Errors.h"
#include "FormBase.h"
#include "FrameHost.h"
#include "InfoBase.h"
#include "LookupCombo.h"
#include "ProductFilter.h"
#include "StoredProc.h"
#include "WindowWrite.h"
#include "Texts.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kBomSql = QStringLiteral("select * from tBOM \nwhere fParentID= :fID");
const QString kProductsSql = QStringLiteral("Select fID,fCode,fName,fColor,fSpec,fUnitsName from vProduct");
// Only part and quantity are copied; afterInsert gives each copied line the current product as its
// parent.
const QString kCopyBomSql = QStringLiteral("Select fPartID,fQty from tBOM \nwhere fParentID=:ProductID");
const QString kPartCheckProc = QStringLiteral("pBomPartChedk;1");
// What the held lines leave stored, checked inside their transaction: lines written meanwhile by
// another workstation count as well.
const QString kPartTwice = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT fPartID FROM tBOM WHERE fParentID = :id GROUP BY fPartID HAVING COUNT(*) > 1) d");
// Walks up from the product through every line that holds it, directly or through other parts. A
// count above zero means the product is one of its own ancestors. Example: A holds B and B holds
// A; the ancestors of A are B, then A, so the count is 1.
const QString kInsideItself = QStringLiteral(
    "WITH RECURSIVE ancestors(id) AS ("
    " SELECT fParentID FROM tBOM WHERE fPartID = :id"
    " UNION SELECT b.fParentID FROM tBOM b JOIN ancestors a ON b.fPartID = a.id)"
    " SELECT COUNT(*) FROM ancestors WHERE id = :id");

const QString kSameAsParent = QStringLiteral("不能与父件相同！");
const QString kPartExists = QStringLiteral("当前子件已经存在！");
const QString kPartIsParent = QStringLiteral("选择的子件是当前产品的父类！");
const QString& kLinesSaveFailed = texts::linesSaveFailed;
const QString kAskCancelBom = QStringLiteral("您确定要取消BOM的修改吗?");

// Held rows may give an invalid QVariant as well as a null one; both count as "no part".
bool isNullValue(const QVariant& v)
{
    return v.isNull() || !v.isValid();
}

} // namespace

ProductBomPage::ProductBomPage(TfrmInfoBase& form, QWidget* parent) : QWidget(parent), form_(form)
{
    setObjectName(QStringLiteral("tsBom"));
    db::Connection* connection = form.QBaseInfo->connection();
    QProducts = new db::DataSet(connection, &form);
    QProducts->setObjectName(QStringLiteral("QProducts"));
    QProducts->setSql(kProductsSql);
    dsProducts = new db::DataSource(QProducts, &form);
    QBOM = new db::DataSet(connection, &form);
    QBOM->setObjectName(QStringLiteral("QBOM"));
    QBOM->setSql(kBomSql);
    // Line changes are held in the data set until applyBatch writes them or cancelBatch drops
    // them.
    QBOM->setBatchMode(true);
    QBOM->setMasterSource(form.dsBaseInfo);
    // Each lookup field matches the line's fPartID against QProducts.fID and shows the named
    // product column.
    auto partLookup = [this](const char* name, const char* result, const char* label) {
        QBOM->addLookupField(QLatin1String(name), QProducts, QStringLiteral("fPartID"), QStringLiteral("fID"),
                             QLatin1String(result))
            .displayLabel = QString::fromUtf8(label);
    };
    partLookup("sPartCode", "fCode", "子产品代码");
    partLookup("sPartName", "fName", "名称");
    partLookup("sPartColor", "fColor", "颜色");
    partLookup("sPartSpec", "fSpec", "规格");
    partLookup("sPartUnitsName", "fUnitsName", "单位");
    QBOM->beforeInsert = [this](db::DataSet& set) { QBOMBeforeInsert(set); };
    QBOM->afterInsert = [this](db::DataSet& set) { QBOMAfterInsert(set); };
    // The fields exist only once the set is open, so the validator, labels and hidden columns are
    // set again after each open.
    QBOM->afterOpen = [this](db::DataSet& set) {
        set.field(QStringLiteral("fPartID")).onValidate = [this](db::Field& f) { QBOMfPartIDValidate(f); };
        set.field(QStringLiteral("fQty")).displayLabel = QStringLiteral("用量");
        set.field(QStringLiteral("fParentID")).visible = false;
        set.field(QStringLiteral("fPartID")).visible = false;
    };
    // The line grid may change a line as soon as it is not read-only.
    dsBOM = new db::DataSource(QBOM, &form);
    spBomPartCheck = new db::StoredProc(connection, &form);
    spBomPartCheck->setObjectName(QStringLiteral("spBomPartCheck"));
    spBomPartCheck->setProcedureName(kPartCheckProc);
    QCopyBOM = new db::DataSet(connection, &form);
    QCopyBOM->setObjectName(QStringLiteral("QCopyBOM"));
    QCopyBOM->setSql(kCopyBomSql);

    ui::ActionList* actions = form.ALToolbar;
    acAddLine = actions->add(QStringLiteral("acAddLine"), QStringLiteral("增加"), {}, 18, QStringLiteral("增加子件"));
    acCopyBom = actions->add(QStringLiteral("acCopyBom"), QStringLiteral("复制"), {}, 17, QStringLiteral("复制BOM"));
    acDelLine = actions->add(QStringLiteral("acDelLine"), QStringLiteral("删除"), {}, 19, QStringLiteral("删除子件"));
    acSaveLine = actions->add(QStringLiteral("acSaveLine"), QStringLiteral("保存"), {}, 4, QStringLiteral("保存BOM"));
    acCancelLine = actions->add(QStringLiteral("acCancelLine"), QStringLiteral("取消"), {}, 5, QStringLiteral("取消"));
    bind(acAddLine, &ProductBomPage::acAddLineExecute);
    bind(acCopyBom, &ProductBomPage::acCopyBomExecute);
    bind(acDelLine, &ProductBomPage::acDelLineExecute);
    bind(acSaveLine, &ProductBomPage::acSaveLineExecute);
    bind(acCancelLine, &ProductBomPage::acCancelLineExecute);
    for (ui::Action* a : {acDelLine, acCancelLine})
        a->setDropsCellEdits(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QToolBar* bar = actions->buildToolBar(this, {QStringLiteral("acAddLine"), QStringLiteral("acCopyBom"),
                                                 QStringLiteral("acDelLine"), QStringLiteral("-"),
                                                 QStringLiteral("acSaveLine"), QStringLiteral("acCancelLine")});
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1 = bar;
    layout->addWidget(bar);
    wwDGBom = new ui::DataGrid(this);
    wwDGBom->setObjectName(QStringLiteral("wwDGBom"));
    wwDGBom->setDataSource(dsBOM);
    QFont font = wwDGBom->font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    wwDGBom->setFont(font);
    wwDGBom->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Column widths come from the font's width of "0". Example: a unit of 7 pixels makes a
    // 12-character column 12 × 7 + 8 = 92 pixels wide.
    const int unit = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    auto column = [unit](const char* field, const char* title, int chars) {
        return ui::GridColumn{QLatin1String(field), QString::fromUtf8(title), chars * unit + 8};
    };
    wwDGBom->setColumns({column("sPartCode", "子产品代码", 12), column("sPartName", "名称", 23),
                         column("sPartColor", "颜色", 10), column("fQty", "用量", 9),
                         column("sPartSpec", "规格", 10), column("sPartUnitsName", "单位", 10)});
    // The code column drops down the product list; picking a row writes its fID into fPartID,
    // which runs the validator.
    ui::LookupSettings part;
    part.source = dsProducts;
    part.lookupField = QStringLiteral("fID");
    part.displayField = QStringLiteral("fCode");
    part.dataField = QStringLiteral("fPartID");
    part.columns = {column("fCode", "编码", 10), column("fName", "名称", 20), column("fColor", "颜色", 10),
                    column("fSpec", "规格", 10), column("fUnitsName", "单位", 10)};
    part.listOnly = true;
    part.autoDropDown = true;
    part.allowClearKey = false;
    wwDGBom->setColumnLookup(0, part);
    // The grid stays read-only until enableFor allows lines.
    wwDGBom->setReadOnly(true);
    layout->addWidget(wwDGBom, 1);
}

// Inside the application's error boundary, with the window as the owner of any box.
void ProductBomPage::bind(ui::Action* action, void (ProductBomPage::*handler)())
{
    action->setHandler([this, handler] { ui::guarded(&form_, [this, handler] { (this->*handler)(); }); });
}

void ProductBomPage::open()
{
    // Each set opens only if closed, so calling this again does not reread held lines.
    for (db::DataSet* set : {QProducts, QBOM})
        if (!set->isActive())
            set->open();
}

void ProductBomPage::refreshParts()
{
    // requery keeps the lookup list open while taking in products added since it was opened.
    if (QProducts->isActive())
        QProducts->requery();
    else
        QProducts->open();
}

// Delete follows editing alone; adding, copying, saving, cancelling and grid editing follow lines.
// Example: editing true and lines false leaves only delete enabled, with the grid read-only.
void ProductBomPage::enableFor(bool editing, bool lines)
{
    acAddLine->setEnabled(lines);
    for (ui::Action* a : {acCopyBom, acSaveLine, acCancelLine})
        a->setEnabled(lines);
    acDelLine->setEnabled(editing);
    wwDGBom->setReadOnly(!lines);
}

void ProductBomPage::discard()
{
    if (QBOM->isActive()) {
        // The line being edited is cancelled before the held batch is dropped.
        QBOM->cancel();
        QBOM->cancelBatch();
    }
}

bool ProductBomPage::isProductId(const db::Field& field) const
{
    const db::Field& id = form_.QBaseInfo->field(QStringLiteral("fID"));
    // A null product id never matches, so an unsaved product passes this check.
    return !id.isNull() && !field.isNull() && id.asInteger() == field.asInteger();
}

void ProductBomPage::acAddLineExecute()
{
    QBOM->append();
    wwDGBom->setFocus();
    // Focus goes to the code column, whose lookup drops down on its own.
    wwDGBom->setCurrentColumn(0);
}

void ProductBomPage::acDelLineExecute()
{
    QBOM->remove();
}

void ProductBomPage::QBOMBeforeInsert(db::DataSet&)
{
    // A product without a record or an fID gets no line, and no message is shown.
    if (!form_.QBaseInfo->isActive() || form_.QBaseInfo->field(QStringLiteral("fID")).isNull())
        db::abortSilently();
}

void ProductBomPage::QBOMAfterInsert(db::DataSet& DataSet)
{
    DataSet.field(QStringLiteral("fParentID")).setValue(form_.QBaseInfo->field(QStringLiteral("fID")).value());
    // Each new line starts with a quantity of 1.
    DataSet.field(QStringLiteral("fQty")).setValue(1);
}

void ProductBomPage::refuseLine(const QString& text)
{
    showErrorBox(&form_, text);
    // A new line whose part was refused goes: no line stays without a part. (The refused value is
    // still in the field while this runs; the line is looked at once it is taken back.)
    if (QBOM->state() == db::DataSetState::Insert) {
        QPointer<db::DataSet> lines = QBOM;
        QTimer::singleShot(0, &form_, [lines] {
            if (lines && lines->state() == db::DataSetState::Insert && lines->field(QStringLiteral("fPartID")).isNull())
                lines->cancel();
        });
    }
    // Called last, after the box and the deferred cancel are queued.
    db::abortSilently();
}

void ProductBomPage::QBOMfPartIDValidate(db::Field& Sender)
{
    // Clearing the part is not checked.
    if (Sender.isNull())
        return;
    if (isProductId(Sender))
        refuseLine(kSameAsParent);
    // The lines held in the window count as well as the stored ones.
    const int part = Sender.asInteger();
    // Compares fPartID by column index in every held row except the one being edited.
    for (int r = 0; r < QBOM->recordCount(); ++r) {
        if (r == QBOM->recNo())
            continue;
        const QVariant other = QBOM->valueAt(r, Sender.index());
        if (!isNullValue(other) && other.toInt() == part)
            refuseLine(kPartExists);
    }
    spBomPartCheck->param(QStringLiteral("ParentID")).value = form_.QBaseInfo->field(QStringLiteral("fID")).value();
    spBomPartCheck->param(QStringLiteral("PartID")).value = part;
    spBomPartCheck->execProc();
    // Return 1 means the part is already stored, 2 means it is a parent of this product; any other
    // value accepts the part.
    switch (spBomPartCheck->returnValue()) {
    case 1:
        refuseLine(kPartExists);
    case 2:
        refuseLine(kPartIsParent);
    default:
        break;
    }
}

void ProductBomPage::dropLineWithoutPart()
{
    if (QBOM->state() == db::DataSetState::Insert && QBOM->field(QStringLiteral("fPartID")).isNull())
        QBOM->cancel();
}

void ProductBomPage::writeLines()
{
    if (!QBOM->isActive())
        return;
    // A new line still without a part is dropped rather than written.
    dropLineWithoutPart();
    // Nothing held and nothing being edited: no write and no checks.
    if (!QBOM->isEditing() && !QBOM->hasPendingUpdates())
        return;
    // The batch is applied before the counts, so they see the held lines together with rows stored
    // by others.
    QBOM->applyBatch();
    const db::Params id{{QStringLiteral("id"), form_.QBaseInfo->field(QStringLiteral("fID")).value()}};
    db::Connection& c = *QBOM->connection();
    // Either count above zero raises db::Exception with the same message the validator gives,
    // which fails the write.
    if (c.scalar(kPartTwice, id).toInt() > 0)
        throw db::Exception(kPartExists);
    if (c.scalar(kInsideItself, id).toInt() > 0)
        throw db::Exception(kPartIsParent);
}

void ProductBomPage::acSaveLineExecute()
{
    WindowWrite(&form_).run(
        {QBOM}, kLinesSaveFailed,
        [this] {
            // The wait cursor goes before a failure's box shows.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard also restores the cursor when writeLines throws.
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            writeLines();
        },
        kLinesSaveFailed, QStringLiteral("\n"));
}

void ProductBomPage::acCancelLineExecute()
{
    if (!askOkCancel(&form_, kAskCancelBom))
        return;
    // Only after the user agrees: the current edit first, then every held change.
    QBOM->cancel();
    QBOM->cancelBatch();
}

void ProductBomPage::acCopyBomExecute()
{
    // The filter dialog is created once and reused for later copies.
    if (!frmProductFilter)
        frmProductFilter = new TfrmProductFilter(&form_);
    frameHost().runModal(*frmProductFilter);
    // Zero or less means no product was chosen.
    if (SelectedID <= 0)
        return;
    QCopyBOM->param(QStringLiteral("ProductID")).value = SelectedID;
    if (QCopyBOM->isActive())
        QCopyBOM->requery();
    else
        QCopyBOM->open();
    for (QCopyBOM->first(); !QCopyBOM->eof(); QCopyBOM->next()) {
        QBOM->append();
        try {
            // Setting fPartID runs the validator, so parts already held or the product itself are
            // refused here as when typed.
            QBOM->field(QStringLiteral("fPartID")).setValue(QCopyBOM->field(QStringLiteral("fPartID")).value());
        } catch (...) {
            // The refused line goes; those copied before it stay held.
            dropLineWithoutPart();
            throw;
        }
        // Quantities are copied as floats.
        QBOM->field(QStringLiteral("fQty")).setValue(QCopyBOM->field(QStringLiteral("fQty")).asFloat());
    }
    // The last appended line is still being edited after the loop, so it is posted; every copied
    // line stays held until saved.
    if (QBOM->isEditing())
        QBOM->post();
}
