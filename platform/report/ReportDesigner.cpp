/*
 * A designer dialog that edits a report template through a DesignerModel, with a toolbar of
 * actions, a graphics scene showing the page with its bands and items, and a stacked property
 * panel. Each model change signal runs rebuild, which redraws the whole scene from the template
 * and reselects the band and item remembered in band_ and item_. A selection change in the scene
 * sets band_ and item_ and refills the panel. Panel edits go back to the model through applyItem
 * and applyBand, which emits changed again. The filling_ flag stops that loop while the scene or
 * panel is being filled by code. On closing, the designer offers to save unsaved changes and hands
 * its template back to the report.
 */
#include "ReportDesigner.h"
#include "ToolAction.h"

#include "BandView.h"
#include "DesignScale.h"
#include "DesignScene.h"
#include "ItemView.h"
#include "PageSetupDialog.h"
#include "ReportEngine.h"
#include "ReportPreview.h"

#include "DataSet.h"
#include "Field.h"
#include "Messages.h"
#include "ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {

const QString kTemplateFilter = QStringLiteral("报表模板 (*.rmf)");

} // namespace

// model_ starts as the report's template and path_ as the report's file name, so Save writes back
// to the file the report was loaded from.
ReportDesigner::ReportDesigner(Report& report, QWidget* owner)
    : QDialog(owner), report_(report), model_(report.reportTemplate()), path_(report.fileName())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1200, 800);
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QToolBar(this);
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar_);
    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);
    scene_ = new DesignScene(*this);
    view_ = new QGraphicsView(scene_, split);
    view_->setBackgroundBrush(QColor(0x9A, 0x9A, 0x9A));
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setDragMode(QGraphicsView::NoDrag);
    view_->setRenderHint(QPainter::Antialiasing);
    panel_ = new QStackedWidget(split);
    panel_->setMinimumWidth(300);
    split->addWidget(view_);
    split->addWidget(panel_);
    split->setStretchFactor(0, 1);
    split->setSizes({900, 300});
    // Tools and panel must exist before the first rebuild, because rebuild and showProperties use
    // acUndo, acDelete and the panel's widgets.
    buildTools();
    buildPanel();
    // Every model change redraws the whole scene; the selection survives only through band_ and
    // item_.
    connect(&model_, &DesignerModel::changed, this, [this] { rebuild(); });
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        // rebuild clears the scene and sets selections itself, which emits selectionChanged;
        // filling_ keeps those signals from resetting band_ and item_ in the middle of a build.
        if (filling_)
            return;
        const QList<QGraphicsItem*> selected = scene_->selectedItems();
        band_ = -1;
        item_ = -1;
        if (!selected.isEmpty()) {
            // Only the first selected graphics item counts: an item view gives its band and item
            // index, while a band view gives only its band, leaving item_ at -1.
            if (auto* iv = dynamic_cast<ItemView*>(selected.first())) {
                band_ = iv->band();
                item_ = iv->index();
            } else if (auto* bv = dynamic_cast<BandView*>(selected.first())) {
                band_ = bv->band();
            }
        }
        showProperties();
    });
    rebuild();
    // When the template has bands, the first band starts selected, so the panel opens on its
    // settings.
    if (!model_.reportTemplate().bands.isEmpty())
        select(0, -1);
}

ReportDesigner::~ReportDesigner()
{
    // The scene goes with the dialog's children; its last selection change must not reach us.
    scene_->disconnect(this);
}

void ReportDesigner::buildTools()
{
    // Each action comes from addToolAction with its text and shortcut, and its triggered signal
    // runs the given lambda with the dialog as context.
    auto action = [this](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = addToolAction(bar_, text, key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    acNew = action(QStringLiteral("新建(&N)"), {}, [this] {
        // The new template keeps the report's main dataset, and path_ is cleared so that the next
        // Save asks for a file.
        Template t;
        t.mainDataset = report_.mainDataset();
        model_.replace(t);
        path_.clear();
        select(-1, -1);
        setWindowTitle(QStringLiteral("报表设计"));
    });
    acOpen = action(QStringLiteral("打开(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        const QString path = chooseFile(this, QStringLiteral("打开报表模板"), kTemplateFilter, false);
        if (!path.isEmpty())
            openTemplate(path);
    });
    acSave = action(QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        // Save writes to the current path and asks for a file only when there is none; Save As
        // always asks.
        QString path = path_;
        if (path.isEmpty())
            path = chooseFile(this, QStringLiteral("保存报表模板"), kTemplateFilter, true);
        if (!path.isEmpty())
            saveTemplate(path);
    });
    acSaveAs = action(QStringLiteral("另存为(&A)"), {}, [this] {
        const QString path = chooseFile(this, QStringLiteral("保存报表模板"), kTemplateFilter, true);
        if (!path.isEmpty())
            saveTemplate(path);
    });
    bar_->addSeparator();
    acUndo = action(QStringLiteral("撤销(&Z)"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
        model_.undo();
        // Undo may leave fewer bands, so the band index is clamped to the last band (-1 when none
        // remain, or when none was selected) and any item selection is dropped.
        select(std::min(band_, int(model_.reportTemplate().bands.size()) - 1), -1);
    });
    acDelete = action(QStringLiteral("删除(&D)"), {}, [this] { deleteSelected(); });
    bar_->addSeparator();
    auto* bands = new QToolButton(this);
    bands->setText(QStringLiteral("添加栏(&B)"));
    bands->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(bands);
    for (BandKind kind : bandKinds())
        connect(menu->addAction(bandKindCaption(kind)), &QAction::triggered, this, [this, kind] {
            const int at = model_.addBand(kind, kind == BandKind::MasterData ? 7 : 12);
            select(at, -1);
        });
    bands->setMenu(menu);
    bar_->addWidget(bands);
    acText = action(QStringLiteral("文本(&T)"), {}, [this] { addItem(ItemKind::Text, QStringLiteral("文本")); });
    acField = action(QStringLiteral("字段(&F)"), {}, [this] {
        const QStringList fields = fieldChoices();
        // A field item starts with the first field listed, in brackets such as "[orders.id]", or
        // with empty brackets when no dataset has fields.
        addItem(ItemKind::Text, fields.isEmpty() ? QStringLiteral("[]") : QLatin1Char('[') + fields.first() + u']');
    });
    acLine = action(QStringLiteral("线(&L)"), {}, [this] { addItem(ItemKind::Line); });
    acRect = action(QStringLiteral("框(&R)"), {}, [this] { addItem(ItemKind::Rect); });
    acImage = action(QStringLiteral("图片(&I)"), {}, [this] {
        const QString path = chooseFile(this, QStringLiteral("选择图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"),
                                        false);
        if (path.isEmpty())
            return;
        QFile file(path);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.read(8 << 20);
        // Data that QImage cannot decode is refused before any item is added, so a failed pick
        // leaves the template unchanged.
        if (QImage::fromData(data).isNull()) {
            ui::Messages::instance().dialog(this, QStringLiteral("“%1”不是可以读取的图片。").arg(path),
                                            ui::Icon::Warning, ui::Button::Ok);
            return;
        }
        // addItem selects the new item, so band_ and item_ point at it on the next line; the image
        // bytes then go in through a second setItem.
        addItem(ItemKind::Image);
        Item it = model_.reportTemplate().bands[band_].items[item_];
        it.image = data;
        model_.setItem(band_, item_, it);
    });
    bar_->addSeparator();
    acPage = action(QStringLiteral("页面设置(&U)"), {}, [this] {
        PageSetupDialog dialog(model_.reportTemplate().page, this);
        if (ui::runModal(dialog) == QDialog::Accepted)
            model_.setPage(dialog.setup());
    });
    acPreview = action(QStringLiteral("预览(&V)"), {}, [this] {
        // The preview runs the report on the designer's template and then restores the report's
        // own, so previewing leaves the report's template as it was.
        const Template kept = report_.reportTemplate();
        report_.setTemplate(model_.reportTemplate());
        // The notice appears only when showReport returned false and no pages were prepared.
        if (!report_.showReport(this) && report_.preparedPages().isEmpty())
            ui::Messages::instance().dialog(this, QStringLiteral("报表没有可显示的页。"), ui::Icon::Information,
                                            ui::Button::Ok);
        report_.setTemplate(kept);
    });
    bar_->addSeparator();
    acClose = action(QStringLiteral("关闭(&C)"), {}, [this] { reject(); });
    setWindowTitle(QStringLiteral("报表设计") + (path_.isEmpty() ? QString() : QStringLiteral(" - ") + path_));
}

// Panel pages are added in a fixed order: 0 for nothing selected, 1 for a band, 2 for an item.
// showProperties switches between them by these indices.
void ReportDesigner::buildPanel()
{
    // Nothing selected: the report's own settings.
    auto* none = new QLabel(QStringLiteral("选中一个栏或元素以编辑它的属性。\n\n"
                                           "文本中的 [数据集.字段] 打印字段的值；\n"
                                           "[Page] 页号，[Pages] 总页数，[Date] 日期，\n"
                                           "[Line] 行号，[Sum(数据集.字段)] 合计。"),
                            panel_);
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    none->setMargin(10);
    panel_->addWidget(none);

    auto* bandPage = new QWidget(panel_);
    auto* bandColumn = new QVBoxLayout(bandPage);
    auto* bandForm = new QFormLayout;
    bandColumn->addLayout(bandForm);
    bandColumn->addStretch(1);
    bandKind_ = new QLabel(bandPage);
    bandHeight_ = new QDoubleSpinBox(bandPage);
    bandHeight_->setRange(1, 500);
    bandHeight_->setDecimals(1);
    bandHeight_->setSuffix(QStringLiteral(" mm"));
    bandDataset_ = new QComboBox(bandPage);
    // The first entry carries an empty dataset name, which rebuild shows as the template's main
    // dataset.
    bandDataset_->addItem(QStringLiteral("（主数据集）"), QString());
    for (const QString& name : report_.datasetNames())
        bandDataset_->addItem(name, name);
    bandForm->addRow(QStringLiteral("栏："), bandKind_);
    bandForm->addRow(QStringLiteral("高度(&H)："), bandHeight_);
    bandForm->addRow(QStringLiteral("数据集(&S)："), bandDataset_);
    // The height is applied only when editing finishes, not on every keystroke in the spin box.
    connect(bandHeight_, &QDoubleSpinBox::editingFinished, this, [this] { applyBand(); });
    connect(bandDataset_, &QComboBox::activated, this, [this] { applyBand(); });
    panel_->addWidget(bandPage);

    auto* itemPage = new QWidget(panel_);
    auto* itemColumn = new QVBoxLayout(itemPage);
    auto* form = new QFormLayout;
    itemColumn->addLayout(form);
    itemColumn->addStretch(1);
    text_ = new QPlainTextEdit(itemPage);
    text_->setMaximumHeight(70);
    field_ = new QComboBox(itemPage);
    field_->addItems(fieldChoices());
    // The built-in names Page, Pages, Date and Line follow the dataset fields; insertField puts
    // any of them in brackets.
    field_->addItems({QStringLiteral("Page"), QStringLiteral("Pages"), QStringLiteral("Date"), QStringLiteral("Line")});
    auto* insert = new QPushButton(QStringLiteral("插入(&J)"), itemPage);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(field_, 1);
    fieldRow->addWidget(insert);
    format_ = new QLineEdit(itemPage);
    format_->setPlaceholderText(QStringLiteral("如 0.00、#,##0.00、yyyy-MM-dd"));
    font_ = new QFontComboBox(itemPage);
    size_ = new QDoubleSpinBox(itemPage);
    size_->setRange(4, 72);
    size_->setDecimals(1);
    bold_ = new QCheckBox(QStringLiteral("粗体"), itemPage);
    italic_ = new QCheckBox(QStringLiteral("斜体"), itemPage);
    auto* style = new QHBoxLayout;
    style->addWidget(size_);
    style->addWidget(bold_);
    style->addWidget(italic_);
    hAlign_ = new QComboBox(itemPage);
    hAlign_->addItem(QStringLiteral("左"), int(Qt::AlignLeft));
    hAlign_->addItem(QStringLiteral("中"), int(Qt::AlignHCenter));
    hAlign_->addItem(QStringLiteral("右"), int(Qt::AlignRight));
    vAlign_ = new QComboBox(itemPage);
    vAlign_->addItem(QStringLiteral("上"), int(Qt::AlignTop));
    vAlign_->addItem(QStringLiteral("中"), int(Qt::AlignVCenter));
    vAlign_->addItem(QStringLiteral("下"), int(Qt::AlignBottom));
    auto* align = new QHBoxLayout;
    align->addWidget(hAlign_);
    align->addWidget(vAlign_);
    wrap_ = new QCheckBox(QStringLiteral("自动换行"), itemPage);
    hideZeros_ = new QCheckBox(QStringLiteral("零不打印"), itemPage);
    auto* flags = new QHBoxLayout;
    flags->addWidget(wrap_);
    flags->addWidget(hideZeros_);
    auto* frame = new QHBoxLayout;
    // The sides are ordered left, top, right, bottom; checkbox i stands for frame bit 1 << i in
    // both showProperties and applyItem.
    const char* sides[] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        frames_[i] = new QCheckBox(QString::fromUtf8(sides[i]), itemPage);
        frame->addWidget(frames_[i]);
    }
    lineWidth_ = new QDoubleSpinBox(itemPage);
    lineWidth_->setRange(0, 5);
    lineWidth_->setDecimals(2);
    lineWidth_->setSingleStep(0.1);
    lineWidth_->setSuffix(QStringLiteral(" mm"));
    fill_ = new QCheckBox(QStringLiteral("灰色底"), itemPage);
    auto* geometry = new QHBoxLayout;
    // The four boxes hold left, top, width and height in that order, matching the label row and
    // showProperties.
    for (int i = 0; i < 4; ++i) {
        geometry_[i] = new QDoubleSpinBox(itemPage);
        geometry_[i]->setRange(i < 2 ? -1000 : -1000, 1000);
        geometry_[i]->setDecimals(1);
        geometry->addWidget(geometry_[i]);
    }
    form->addRow(QStringLiteral("文本(&X)："), text_);
    form->addRow(QStringLiteral("字段(&E)："), fieldRow);
    form->addRow(QStringLiteral("格式(&M)："), format_);
    form->addRow(QStringLiteral("字体(&N)："), font_);
    form->addRow(QStringLiteral("字号："), style);
    form->addRow(QStringLiteral("对齐(&G)："), align);
    form->addRow(QString(), flags);
    form->addRow(QStringLiteral("边框(&K)："), frame);
    form->addRow(QStringLiteral("线宽(&W)："), lineWidth_);
    form->addRow(QString(), fill_);
    form->addRow(QStringLiteral("左 上 宽 高："), geometry);
    panel_->addWidget(itemPage);

    connect(insert, &QPushButton::clicked, this, [this] { insertField(); });
    // Text changes apply on each keystroke, while spin boxes and the format field apply only when
    // editing finishes.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { applyItem(); });
    connect(format_, &QLineEdit::editingFinished, this, [this] { applyItem(); });
    connect(font_, &QFontComboBox::currentFontChanged, this, [this] { applyItem(); });
    for (QDoubleSpinBox* box : {size_, lineWidth_, geometry_[0], geometry_[1], geometry_[2], geometry_[3]})
        connect(box, &QDoubleSpinBox::editingFinished, this, [this] { applyItem(); });
    for (QCheckBox* box : {bold_, italic_, wrap_, hideZeros_, frames_[0], frames_[1], frames_[2], frames_[3], fill_})
        connect(box, &QCheckBox::toggled, this, [this] { applyItem(); });
    for (QComboBox* box : {hAlign_, vAlign_})
        connect(box, &QComboBox::activated, this, [this] { applyItem(); });
}

QStringList ReportDesigner::fieldChoices() const
{
    QStringList list;
    for (const QString& name : report_.datasetNames())
        if (db::DataSet* set = report_.dataset(name))
            for (const auto& f : set->fields())
                list << name + QLatin1Char('.') + f->name();
    return list;
}

void ReportDesigner::rebuild()
{
    filling_ = true;
    // Clearing the scene deletes every band and item view; bandTops_ is refilled below in band
    // order, one top per band.
    scene_->clear();
    scene_->bandTops_.clear();
    const Template& t = model_.reportTemplate();
    const double width = t.page.pageWidth() * kPx;
    const double left = t.page.left * kPx;
    scene_->left_ = left;
    double y = t.page.top * kPx;
    for (const Band& b : t.bands)
        y += b.height * kPx;
    // The paper is the page height or, when the bands overflow it, taller. For example, a page 297
    // high with top and bottom margins of 10 and bands summing to 300 gives 320, times kPx.
    const double height = std::max(t.page.pageHeight() * kPx, y + t.page.bottom * kPx);
    auto* paper = scene_->addRect(0, 0, width, height, QPen(Qt::black, 0), Qt::white);
    paper->setZValue(0);
    // The dotted rectangle marks the printable area inside the margins.
    auto* margins = scene_->addRect(left, t.page.top * kPx, width - left - t.page.right * kPx,
                                    height - (t.page.top + t.page.bottom) * kPx, QPen(QColor(0xC0, 0xC0, 0xFF), 0, Qt::DotLine));
    margins->setZValue(0.5);
    y = t.page.top * kPx;
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        QString caption = bandKindCaption(b.kind);
        if (b.kind == BandKind::MasterData)
            caption += QStringLiteral("：") + (b.dataset.isEmpty() ? t.mainDataset : b.dataset);
        auto* bv = new BandView(i, width - left - t.page.right * kPx, b.height * kPx, caption, left);
        bv->setPos(left, y);
        scene_->addItem(bv);
        scene_->bandTops_ << y;
        for (int j = 0; j < b.items.size(); ++j) {
            const Item& it = b.items[j];
            auto* iv = new ItemView(it, t.fontFamily, i, j);
            iv->setPos(left + it.rect.x() * kPx, y + it.rect.y() * kPx);
            scene_->addItem(iv);
            // The remembered selection is restored on the new views; filling_ keeps the selection
            // handler from firing back.
            if (i == band_ && j == item_)
                iv->setSelected(true);
        }
        if (i == band_ && item_ < 0)
            bv->setSelected(true);
        y += b.height * kPx;
    }
    // The scene rect leaves room to the left of the paper for band captions.
    scene_->setSceneRect(QRectF(-kCaption - 16, -10, width + kCaption + 26, height + 20));
    filling_ = false;
    // After an undo or removal, the remembered indices may point past the template, and then they
    // are dropped.
    if (band_ >= t.bands.size() || (band_ >= 0 && item_ >= t.bands[band_].items.size())) {
        band_ = -1;
        item_ = -1;
    }
    acUndo->setEnabled(model_.canUndo());
    showProperties();
}

// Out-of-range indices become -1, and an item index is kept only with a valid band; the scene is
// then rebuilt to show the selection.
void ReportDesigner::select(int band, int item)
{
    const Template& t = model_.reportTemplate();
    band_ = band >= 0 && band < t.bands.size() ? band : -1;
    item_ = band_ >= 0 && item >= 0 && item < t.bands[band_].items.size() ? item : -1;
    rebuild();
}

void ReportDesigner::showProperties()
{
    // filling_ keeps the widget setters below from reaching applyItem and applyBand and writing
    // the values straight back into the model.
    filling_ = true;
    const Template& t = model_.reportTemplate();
    // Delete is enabled for any selected band or item, and only then.
    acDelete->setEnabled(band_ >= 0);
    if (band_ < 0) {
        panel_->setCurrentIndex(0);
    } else if (item_ < 0) {
        const Band& b = t.bands[band_];
        panel_->setCurrentIndex(1);
        bandKind_->setText(bandKindCaption(b.kind));
        bandHeight_->setValue(b.height);
        bandDataset_->setEnabled(b.kind == BandKind::MasterData);
        // findData returns -1 for a dataset that is not in the list, which falls back to entry 0,
        // the main dataset.
        bandDataset_->setCurrentIndex(std::max(0, bandDataset_->findData(b.dataset)));
    } else {
        const Item& it = t.bands[band_].items[item_];
        panel_->setCurrentIndex(2);
        const bool text = it.kind == ItemKind::Text;
        // Line, rectangle and image items keep only line width, fill and geometry editable.
        for (QWidget* w : std::initializer_list<QWidget*>{text_, field_, format_, font_, size_, bold_, italic_, hAlign_,
                                                          vAlign_, wrap_, hideZeros_, frames_[0], frames_[1],
                                                          frames_[2], frames_[3]})
            w->setEnabled(text);
        // Typing emits textChanged, which leads to applyItem, then a model change, a rebuild and
        // back here. Resetting the text unconditionally would move the cursor to the start, so it
        // is replaced only when it differs.
        if (text_->toPlainText() != it.text)
            text_->setPlainText(it.text);
        format_->setText(it.format);
        font_->setCurrentFont(QFont(it.fontFamily.isEmpty() ? t.fontFamily : it.fontFamily));
        size_->setValue(it.fontSize);
        bold_->setChecked(it.bold);
        italic_->setChecked(it.italic);
        // Horizontal centring is tested first, then right, else left. Vertically, top gives index
        // 0, bottom gives 2, and anything else (centre or none) gives 1.
        hAlign_->setCurrentIndex(it.align & Qt::AlignHCenter ? 1 : it.align & Qt::AlignRight ? 2 : 0);
        vAlign_->setCurrentIndex(it.align & Qt::AlignTop ? 0 : it.align & Qt::AlignBottom ? 2 : 1);
        wrap_->setChecked(it.wordWrap);
        hideZeros_->setChecked(it.hideZeros);
        for (int i = 0; i < 4; ++i)
            frames_[i]->setChecked(it.frame & (1 << i));
        lineWidth_->setValue(it.lineWidth);
        // An invalid colour means no fill.
        fill_->setChecked(it.fill.isValid());
        geometry_[0]->setValue(it.rect.x());
        geometry_[1]->setValue(it.rect.y());
        geometry_[2]->setValue(it.rect.width());
        geometry_[3]->setValue(it.rect.height());
    }
    filling_ = false;
}

void ReportDesigner::applyItem()
{
    // Nothing is written while the panel is being filled or when no item is selected.
    if (filling_ || band_ < 0 || item_ < 0)
        return;
    const Template& t = model_.reportTemplate();
    Item it = t.bands[band_].items[item_];
    // Text properties are taken from the widgets only for text items; other kinds keep theirs.
    if (it.kind == ItemKind::Text) {
        it.text = text_->toPlainText();
        it.format = format_->text().trimmed();
        const QString family = font_->currentFont().family();
        // A font equal to the template's default is stored as empty, so the item follows later
        // changes to the default.
        it.fontFamily = family == t.fontFamily ? QString() : family;
        it.fontSize = size_->value();
        it.bold = bold_->isChecked();
        it.italic = italic_->isChecked();
        it.align = Qt::Alignment(hAlign_->currentData().toInt() | vAlign_->currentData().toInt());
        it.wordWrap = wrap_->isChecked();
        it.hideZeros = hideZeros_->isChecked();
        it.frame = 0;
        for (int i = 0; i < 4; ++i)
            if (frames_[i]->isChecked())
                it.frame |= 1 << i;
    }
    it.lineWidth = lineWidth_->value();
    // Checking the box keeps an existing fill colour or uses light grey; unchecking stores an
    // invalid QColor.
    it.fill = fill_->isChecked() ? (it.fill.isValid() ? it.fill : QColor(0xE8, 0xE8, 0xE8)) : QColor();
    it.rect = QRectF(geometry_[0]->value(), geometry_[1]->value(), geometry_[2]->value(), geometry_[3]->value());
    // Lines keep a signed width and height, so their direction survives. Other kinds are
    // normalized: x 30 with width -10 becomes x 20 with width 10.
    if (it.kind != ItemKind::Line)
        it.rect = it.rect.normalized();
    const int band = band_, item = item_;
    model_.setItem(band, item, it);
}

void ReportDesigner::applyBand()
{
    // Band settings apply only while a band itself, not one of its items, is selected.
    if (filling_ || band_ < 0 || item_ >= 0)
        return;
    // setBandHeight triggers a rebuild that can reset band_, so the index is kept for the second
    // call.
    const int band = band_;
    model_.setBandHeight(band, bandHeight_->value());
    // The box is enabled only for master data bands, so other kinds never get a dataset here.
    if (bandDataset_->isEnabled())
        model_.setBandDataset(band, bandDataset_->currentData().toString());
}

void ReportDesigner::insertField()
{
    if (band_ < 0 || item_ < 0 || field_->currentText().isEmpty())
        return;
    // The text goes in at the cursor, and the resulting textChanged stores it through applyItem.
    text_->insertPlainText(QLatin1Char('[') + field_->currentText() + QLatin1Char(']'));
    text_->setFocus();
}

void ReportDesigner::addItem(ItemKind kind, const QString& text)
{
    const Template& t = model_.reportTemplate();
    int band = band_;
    // With no band selected, the item goes into the first band, or into a new title band when the
    // template has none.
    if (band < 0) {
        if (t.bands.isEmpty()) {
            band = model_.addBand(BandKind::Title, 20);
        } else {
            band = 0;
        }
    }
    Item it;
    it.kind = kind;
    it.text = text;
    switch (kind) {
    case ItemKind::Line:
        it.rect = QRectF(2, 2, 60, 0);
        break;
    case ItemKind::Image:
        it.rect = QRectF(2, 1, 20, 12);
        break;
    default:
        it.rect = QRectF(2, 1, 40, 6);
    }
    const double room = model_.reportTemplate().bands[band].height;
    // An item reaching below the band is moved up to fit, never above 0. A text item (top 1,
    // height 6) in a band 5 high moves to top 0 and still overflows by 1.
    if (it.rect.bottom() > room)
        it.rect.moveTop(std::max(0.0, room - it.rect.height()));
    const int at = model_.addItem(band, it);
    select(band, at);
    // Focus moves to the text box so the new text can be typed at once.
    if (kind == ItemKind::Text)
        text_->setFocus();
}

void ReportDesigner::deleteSelected()
{
    if (band_ < 0)
        return;
    const int band = band_;
    // Removing an item selects its band. Removing a band selects the band now at the same index,
    // or the last one, or none.
    if (item_ >= 0) {
        model_.removeItem(band, item_);
        select(band, -1);
    } else {
        model_.removeBand(band);
        select(std::min(band, int(model_.reportTemplate().bands.size()) - 1), -1);
    }
}

bool ReportDesigner::openTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::Messages::instance().error(this, QStringLiteral("无法打开“%1”：%2").arg(path, file.errorString()));
        return false;
    }
    try {
        // A template that fails to load leaves the model and path_ as they were.
        model_.reset(Template::fromFile(file));
    } catch (const TemplateError& e) {
        ui::Messages::instance().error(this, QStringLiteral("无法读取报表模板“%1”：%2").arg(path, e.text()));
        return false;
    }
    path_ = path;
    setWindowTitle(QStringLiteral("报表设计 - ") + path_);
    select(model_.reportTemplate().bands.isEmpty() ? -1 : 0, -1);
    return true;
}

bool ReportDesigner::saveTemplate(const QString& path)
{
    QString target = path;
    // Only a name without a suffix gets ".rmf": "daily" becomes "daily.rmf", while "daily.txt" is
    // kept.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".rmf");
    Report copy;
    copy.setTemplate(model_.reportTemplate());
    // A template that could not be loaded again is not written.
    if (const QString why = model_.reportTemplate().problem(); !why.isEmpty()) {
        ui::Messages::instance().error(this, QStringLiteral("无法保存报表模板：") + why);
        return false;
    }
    try {
        copy.saveToFile(target);
    } catch (const TemplateError& e) {
        ui::Messages::instance().error(this, e.text());
        return false;
    }
    path_ = target;
    // path_ and the window title change only after a successful write.
    model_.setSaved();
    setWindowTitle(QStringLiteral("报表设计 - ") + path_);
    return true;
}

// Close and Escape reach here through reject, so every way of closing is asked about unsaved
// changes.
void ReportDesigner::done(int result)
{
    if (model_.isModified()) {
        const ui::Button answer = ui::Messages::instance().dialog(
            this, QStringLiteral("是否保存对报表模板的修改？"), ui::Icon::Warning,
            ui::Button::Yes | ui::Button::No | ui::Button::Cancel);
        if (answer == ui::Button::Cancel)
            return;
        if (answer == ui::Button::Yes) {
            QString path = path_;
            if (path.isEmpty())
                path = chooseFile(this, QStringLiteral("保存报表模板"), kTemplateFilter, true);
            // Cancelling the file choice or a failed save keeps the dialog open.
            if (path.isEmpty() || !saveTemplate(path))
                return;
        }
    }
    // The report goes on with what the designer left (as the loaded template does).
    report_.setTemplate(model_.reportTemplate());
    QDialog::done(result);
}

void ReportDesigner::keyPressEvent(QKeyEvent* event)
{
    // Delete acts only while the page view has focus, so in the panel's text fields it still
    // deletes text.
    if (event->key() == Qt::Key_Delete && view_->hasFocus()) {
        deleteSelected();
        return;
    }
    if (view_->hasFocus() && band_ >= 0 && item_ >= 0
        && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Up
            || event->key() == Qt::Key_Down)) {
        // Arrow keys nudge the selected item by half a millimetre.
        QRectF r = model_.reportTemplate().bands[band_].items[item_].rect;
        const double step = 0.5;
        // With Shift, the arrows resize the item instead of moving it, never below 0.5 in either
        // direction: a width of 0.8 with Left gives 0.5, not 0.3.
        const bool resize = event->modifiers() & Qt::ShiftModifier;
        const double dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
        const double dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
        if (resize)
            r.setSize(QSizeF(std::max(0.5, r.width() + dx), std::max(0.5, r.height() + dy)));
        else
            r.translate(dx, dy);
        const int band = band_, item = item_;
        model_.setItemRect(band, item, r);
        // select rebuilds the scene with the moved item still selected.
        select(band, item);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace report
