/*
 * Edits a template's page setup in a form: a paper list, width and height, orientation and four
 * margins, all in millimetres. The constructor fills the widgets from the given setup, and setup()
 * reads them back into a new PageSetup. The paper list only writes sizes into the width and height
 * boxes and is never read back. The OK button checks the margins against the page before the
 * dialog closes.
 */
#include "PageSetupDialog.h"

#include "Messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

namespace report {

namespace {

struct Paper {
    const char* name;
    double w, h;
};
// Portrait width by height in millimetres; each size becomes its item's QSizeF data, which the
// preselection compares and the activated handler copies.
const Paper kPapers[] = {{"A4 (210×297)", 210, 297},
                         {"A5 (148×210)", 148, 210},
                         {"B5 (176×250)", 176, 250},
                         {"二等分 (241×140)", 241, 140},
                         {"三等分 (241×93)", 241, 93}};

} // namespace

PageSetupDialog::PageSetupDialog(const PageSetup& s, QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("页面设置"));
    auto* form = new QFormLayout(this);
    // Every box gets the range 0..max at one decimal; width and height then raise their minimum to
    // 20 mm, while the margins keep 0..200.
    auto spin = [this](double v, double max) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(0, max);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" mm"));
        box->setValue(v);
        return box;
    };
    paper = new QComboBox(this);
    for (const Paper& p : kPapers)
        paper->addItem(QString::fromUtf8(p.name), QSizeF(p.w, p.h));
    paper->addItem(QStringLiteral("自定义"));
    width = spin(s.width, 2000);
    height = spin(s.height, 2000);
    width->setMinimum(20);
    height->setMinimum(20);
    orientation = new QComboBox(this);
    orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    orientation->setCurrentIndex(s.landscape ? 1 : 0);
    left = spin(s.left, 200);
    top = spin(s.top, 200);
    right = spin(s.right, 200);
    bottom = spin(s.bottom, 200);
    // Starts on the last item (custom), then moves to any preset whose size equals the setup's
    // width and height exactly, so 210×297 shows A4 and anything else stays custom.
    int custom = paper->count() - 1;
    paper->setCurrentIndex(custom);
    for (int i = 0; i < custom; ++i)
        if (paper->itemData(i).toSizeF() == QSizeF(s.width, s.height))
            paper->setCurrentIndex(i);
    connect(paper, &QComboBox::activated, this, [this](int i) {
        const QSizeF size = paper->itemData(i).toSizeF();
        // The custom item carries no data, so its QSizeF is invalid and choosing it leaves the
        // typed sizes alone; activated fires only on a user's choice, not on the preselection
        // above.
        if (size.isValid()) {
            width->setValue(size.width());
            height->setValue(size.height());
        }
    });
    form->addRow(QStringLiteral("纸张(&P)："), paper);
    form->addRow(QStringLiteral("宽度(&W)："), width);
    form->addRow(QStringLiteral("高度(&H)："), height);
    form->addRow(QStringLiteral("方向(&O)："), orientation);
    form->addRow(QStringLiteral("左边距(&L)："), left);
    form->addRow(QStringLiteral("上边距(&T)："), top);
    form->addRow(QStringLiteral("右边距(&R)："), right);
    form->addRow(QStringLiteral("下边距(&B)："), bottom);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const PageSetup p = setup();
        // The margins must leave more than 5 mm: with a page width of 210, left plus right must
        // stay under 205. After the warning the dialog stays open.
        if (p.left + p.right >= p.pageWidth() - 5 || p.top + p.bottom >= p.pageHeight() - 5) {
            ui::Messages::instance().dialog(this, QStringLiteral("页边距太大，纸张上没有可打印的地方。"),
                                            ui::Icon::Warning, ui::Button::Ok);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

PageSetup PageSetupDialog::setup() const
{
    PageSetup s;
    s.width = width->value();
    s.height = height->value();
    // Index 1 is landscape, following the order in which the combo's items were added.
    s.landscape = orientation->currentIndex() == 1;
    s.left = left->value();
    s.top = top->value();
    s.right = right->value();
    s.bottom = bottom->value();
    return s;
}

} // namespace report
