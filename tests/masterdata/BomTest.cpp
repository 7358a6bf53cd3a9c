#include "MasterData.h"
#include "QtTestMain.h"

#include "ActionList.h"
#include "CommitRefusal.h"
#include "DataGrid.h"
#include "LookupCombo.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"
#include "frames/ProductFilter.h"
#include "masterdata/BaseProduct.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using apptest::settle;
using mdtest::Fixture;
using ui::Button;

namespace {

const QString kSameAsParent = QStringLiteral("不能与父件相同！");
const QString kPartExists = QStringLiteral("当前子件已经存在！");
const QString kPartIsParent = QStringLiteral("选择的子件是当前产品的父类！");

QByteArray jpeg(const QColor& colour = Qt::red, const QSize& size = QSize(24, 16))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QByteArray png()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Products P, A, B, C under one type; the bills A ⊃ B ⊃ C are stored.
struct Bom {
    explicit Bom(Fixture& f) : f(f)
    {
        type = f.addProductType(QStringLiteral("T"));
        for (const char* code : {"P", "A", "B", "C", "D"})
            ids[QLatin1String(code)] = add(QLatin1String(code));
        line(QStringLiteral("A"), QStringLiteral("B"));
        line(QStringLiteral("B"), QStringLiteral("C"));
        PictureFiles::open = [this](QWidget*, const QString&, const QString&) { return openPath; };
        PictureFiles::save = [this](QWidget*, const QString&, const QString&, const QString& preset) {
            offered = preset;
            return savePath;
        };
    }
    ~Bom() { PictureFiles::restoreDialogs(); }

    int add(const QString& code)
    {
        f.other().execute(QStringLiteral("INSERT INTO tProduct (fCode, fName, fTypeCode, fTypeID, fUnitsName, fIsPackage)"
                                         " VALUES (:c, :c, 'T', :t, '个', TRUE)"),
                          {{QStringLiteral("c"), code}, {QStringLiteral("t"), type}});
        return f.scalar(QStringLiteral("SELECT fID FROM tProduct WHERE fCode = :c"), {{QStringLiteral("c"), code}}).toInt();
    }
    void line(const QString& parent, const QString& part)
    {
        f.other().execute(QStringLiteral("INSERT INTO tBOM (fParentID, fPartID, fQty) VALUES (:p, :c, 2)"),
                          {{QStringLiteral("p"), ids[parent]}, {QStringLiteral("c"), ids[part]}});
    }
    int lines(const QString& parent)
    {
        return f.count(QStringLiteral("tBOM"), QStringLiteral("fParentID = :p"), {{QStringLiteral("p"), ids[parent]}});
    }
    int pictures() { return f.count(QStringLiteral("tProductImage")); }

    // The window on product `code`, being modified.
    TfrmBaseProduct* modify(const QString& code)
    {
        w = Fixture::open<TfrmBaseProduct>(frmmain->windowSlot("frmBaseProduct"));
        w->QBaseInfo->locate(QStringLiteral("fCode"), code);
        w->acModify->trigger();
        return w;
    }
    // Adds a line through 增加 and assigns its part as the grid's combo does.
    void addLine(const QString& part)
    {
        w->tsBom->acAddLine->trigger();
        w->tsBom->QBOM->field(QStringLiteral("fPartID")).setValue(ids.value(part));
    }
    bool tryLine(const QString& part)
    {
        return ui::guarded(w, [&] { addLine(part); });
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    Fixture& f;
    int type = 0;
    QHash<QString, int> ids;
    TfrmBaseProduct* w = nullptr;
    QTemporaryDir dir;
    QString openPath;
    QString savePath;
    QString offered;
};

} // namespace

class BomTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // Lines and pictures only for a saved product being modified; a new line has the quantity 1.
    void enabling()
    {
        Bom b(*f);
        auto* w = new TfrmBaseProduct;
        Fixture::show(w);
        auto lineActions = [w] {
            return QList<bool>{w->tsBom->acAddLine->isEnabled(), w->tsBom->acCopyBom->isEnabled(), w->tsBom->acDelLine->isEnabled(),
                               w->tsBom->acSaveLine->isEnabled(), w->tsBom->acCancelLine->isEnabled(), w->tsPicture->btSelectPic->isEnabled(),
                               w->tsPicture->btDeletePic->isEnabled(), w->tsBom->wwDGBom->isReadOnly()};
        };
        QCOMPARE(lineActions(), QList<bool>({false, false, false, false, false, false, false, true}));
        w->acNew->trigger();
        QCOMPARE(lineActions(), QList<bool>({false, false, true, false, false, false, false, true}));
        w->QBaseInfo->cancel();
        w->QBaseInfo->locate(QStringLiteral("fCode"), QStringLiteral("A"));
        QCOMPARE(w->tsBom->QBOM->recordCount(), 1);
        QCOMPARE(w->tsBom->QBOM->field(QStringLiteral("sPartCode")).asString(), QStringLiteral("B"));
        w->acModify->trigger();
        QCOMPARE(lineActions(), QList<bool>({true, true, true, true, true, true, true, false}));
        w->tsBom->acAddLine->trigger();
        QCOMPARE(w->tsBom->QBOM->field(QStringLiteral("fQty")).asFloat(), 1.0);
        QCOMPARE(w->tsBom->QBOM->field(QStringLiteral("fParentID")).asInteger(), b.ids["A"]);
        w->tsBom->QBOM->cancel();

        // A stored line's quantity changes in the grid and goes with the product's 保存.
        const int qty = 3;
        QVERIFY(w->tsBom->wwDGBom->model()->setData(w->tsBom->wwDGBom->model()->index(0, qty), 7.5));
        w->acSave->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(f->scalar(QStringLiteral("SELECT fQty FROM tBOM WHERE fParentID = :p"), {{QStringLiteral("p"), b.ids["A"]}})
                     .toDouble(),
                 7.5);
    }

    // The part check: the product itself, a part already there (stored or held), an ancestor three
    // levels up. A refused part leaves no line without a part.
    void partRefusals_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("message");
        QTest::newRow("itself") << "A" << "" << "A" << kSameAsParent;
        QTest::newRow("stored twice") << "A" << "" << "B" << kPartExists;
        QTest::newRow("held twice") << "A" << "D" << "D" << kPartExists;
        QTest::newRow("parent") << "B" << "" << "A" << kPartIsParent;
        QTest::newRow("grandparent") << "C" << "" << "A" << kPartIsParent;
        QTest::newRow("accepted") << "C" << "D" << "P" << "";
    }

    void partRefusals()
    {
        QFETCH(QString, product);
        QFETCH(QString, held);
        QFETCH(QString, part);
        QFETCH(QString, message);
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(product);
        const int stored = w->tsBom->QBOM->recordCount();
        if (!held.isEmpty())
            QVERIFY(b.tryLine(held));
        const bool accepted = b.tryLine(part);
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(f->messages().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(f->messages().last().icon, ui::Icon::Error);
        settle();
        const int expected = stored + (held.isEmpty() ? 0 : 1) + (accepted ? 1 : 0);
        QCOMPARE(w->tsBom->QBOM->recordCount(), expected);
        for (int r = 0; r < w->tsBom->QBOM->recordCount(); ++r)
            QVERIFY(!w->tsBom->QBOM->valueAt(r, w->tsBom->QBOM->field(QStringLiteral("fPartID")).index()).isNull());

        w->acSave->trigger();
        QCOMPARE(b.lines(product), expected);
    }

    // 复制 adds the lines of the picked product to those held; a refused part ends the copy with the
    // lines before it held and no line without a part; a cancelled pick copies nothing.
    void copyBillOfMaterial()
    {
        Bom b(*f);
        b.line(QStringLiteral("D"), QStringLiteral("P"));
        b.line(QStringLiteral("D"), QStringLiteral("C"));
        TfrmBaseProduct* w = b.modify(QStringLiteral("A"));
        auto pick = [&](const QString& code) {
            setModalRunner([code](QWidget& window) {
                auto* d = qobject_cast<TfrmProductFilter*>(&window);
                if (!d)
                    return 0;
                d->edtCode->setText(code);
                d->btFilterClick();
                if (code.isEmpty())
                    d->btCancelClick();
                else
                    d->btOkClick();
                return 0;
            });
        };
        pick(QString());
        w->tsBom->acCopyBom->trigger();
        QCOMPARE(w->tsBom->QBOM->recordCount(), 1);

        pick(QStringLiteral("D"));
        w->tsBom->acCopyBom->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(w->tsBom->QBOM->recordCount(), 3);
        QVERIFY(w->tsBom->QBOM->hasPendingUpdates());
        QCOMPARE(b.lines(QStringLiteral("A")), 1);

        // Copying its own lines stops at the first, already there.
        pick(QStringLiteral("A"));
        ui::guarded(w, [w] { w->tsBom->acCopyBom->trigger(); });
        QCOMPARE(f->messages().texts(), QStringList{kPartExists});
        QCOMPARE(w->tsBom->QBOM->recordCount(), 3);
        QCOMPARE(w->tsBom->QBOM->state(), db::DataSetState::Browse);
        setModalRunner({});

        w->tsBom->acSaveLine->trigger();
        QCOMPARE(b.lines(QStringLiteral("A")), 3);
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
    }

    // The product's 保存 writes row, lines and picture in one transaction after the product's
    // checks: a refused product, or a refused commit, stores none of them and keeps them all in
    // the window; saved again, everything is stored.
    void oneTransaction()
    {
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        b.addLine(QStringLiteral("D"));
        b.openPath = b.writeFile(QStringLiteral("p.jpg"), jpeg());
        w->tsPicture->btSelectPic->click();
        QVERIFY(f->messages().shown().isEmpty());

        w->QBaseInfo->field(QStringLiteral("fName")).clear();
        w->acSave->trigger();
        QCOMPARE(f->messages().texts(), QStringList{QStringLiteral("产品名称不能为空，请重新输入！")});
        QCOMPARE(b.lines(QStringLiteral("P")), 0);
        QCOMPARE(b.pictures(), 0);
        QVERIFY(w->tsBom->QBOM->hasPendingUpdates());
        QVERIFY(w->tsPicture->QProductImage->isEditing());
        QVERIFY(!dmClient->adocnClothing->inTransaction());

        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("新名"));
        testsupport::refuseCommits(*dmClient->adocnClothing, QStringLiteral("tBOM"));
        f->messages().clear();
        w->acSave->trigger();
        testsupport::allowCommits(*dmClient->adocnClothing, QStringLiteral("tBOM"));
        QCOMPARE(f->messages().shown().size(), 1);
        QVERIFY2(f->messages().last().text.startsWith(QStringLiteral("存盘失败!")), qPrintable(f->messages().last().text));
        QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Edit);
        QCOMPARE(w->QBaseInfo->field(QStringLiteral("fName")).asString(), QStringLiteral("新名"));
        QCOMPARE(b.lines(QStringLiteral("P")), 0);
        QCOMPARE(b.pictures(), 0);
        QCOMPARE(f->scalar(QStringLiteral("SELECT fName FROM tProduct WHERE fCode = 'P'")).toString(), QStringLiteral("P"));
        QVERIFY(w->tsBom->QBOM->hasPendingUpdates());
        QVERIFY(w->tsPicture->QProductImage->isEditing());

        f->messages().clear();
        w->acSave->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(b.lines(QStringLiteral("P")), 1);
        QCOMPARE(b.pictures(), 1);
        QCOMPARE(f->scalar(QStringLiteral("SELECT fName FROM tProduct WHERE fCode = 'P'")).toString(), QStringLiteral("新名"));
        QVERIFY(!w->tsBom->QBOM->hasPendingUpdates());
    }

    // 取消 and No at the close question discard the held lines and a picture not yet stored.
    void cancelDiscards_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("取消") << false;
        QTest::newRow("No when closing") << true;
    }

    void cancelDiscards()
    {
        QFETCH(bool, closing);
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        b.addLine(QStringLiteral("D"));
        b.openPath = b.writeFile(QStringLiteral("p.jpg"), jpeg());
        w->tsPicture->btSelectPic->click();
        QVERIFY(w->tsPicture->btPicSaveAs->isEnabled());
        if (closing) {
            f->messages().answer(Button::No);
            w->close();
            settle();
        } else {
            f->messages().answer(Button::Ok);
            w->acCancel->trigger();
            QCOMPARE(w->QBaseInfo->state(), db::DataSetState::Browse);
            QCOMPARE(w->tsBom->QBOM->recordCount(), 0);
            QVERIFY(!w->tsPicture->btPicSaveAs->isEnabled());
            QVERIFY(!w->tsPicture->QProductImage->isEditing());
        }
        QCOMPARE(b.lines(QStringLiteral("P")), 0);
        QCOMPARE(b.pictures(), 0);
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // A JPEG goes in and comes out byte for byte under a file name made from the code; other data
    // or an oversized file is refused with nothing stored; stored bytes that are no JPEG show nothing.
    void pictures()
    {
        Bom b(*f);
        f->other().execute(QStringLiteral("UPDATE tProduct SET fCode = 'A/B:1' WHERE fCode = 'P'"));
        TfrmBaseProduct* w = b.modify(QStringLiteral("A/B:1"));
        const QByteArray picture = jpeg(Qt::green);

        const struct {
            const char* file;
            QByteArray bytes;
        } refused[] = {{"p.png", png()}, {"big.jpg", picture + QByteArray(ProductPicturePage::kMaxPictureBytes, 'x')}};
        for (const auto& r : refused) {
            b.openPath = b.writeFile(QLatin1String(r.file), r.bytes);
            f->messages().clear();
            w->tsPicture->btSelectPic->click();
            QCOMPARE(f->messages().shown().size(), 1);
            QCOMPARE(f->messages().last().icon, ui::Icon::Error);
            QVERIFY(!w->tsPicture->QProductImage->isEditing());
            QVERIFY(!w->tsPicture->btPicSaveAs->isEnabled());
        }

        b.openPath = b.writeFile(QStringLiteral("p.jpg"), picture);
        f->messages().clear();
        w->tsPicture->btSelectPic->click();
        QVERIFY(!w->tsPicture->imgProduct->pixmap().isNull());
        w->acSave->trigger();
        QVERIFY(f->messages().shown().isEmpty());
        QCOMPARE(f->scalar(QStringLiteral("SELECT fImage FROM tProductImage")).toByteArray(), picture);

        b.savePath = b.dir.filePath(QStringLiteral("out.jpg"));
        w->tsPicture->btPicSaveAs->click();
        QCOMPARE(b.offered, QStringLiteral("A_B_1"));
        QFile out(b.savePath);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), picture);
        out.close();
        // An existing file: Cancel writes nothing.
        b.writeFile(QStringLiteral("out.jpg"), "old");
        f->messages().answer(Button::Cancel);
        w->tsPicture->btPicSaveAs->click();
        QCOMPARE(f->messages().last().text, QStringLiteral("文件已经存在，是否覆盖？"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("old"));
        out.close();

        f->other().execute(QStringLiteral("UPDATE tProductImage SET fImage = :b"), {{QStringLiteral("b"), png()}});
        w->tsPicture->QProductImage->requery();
        QVERIFY(w->tsPicture->imgProduct->pixmap().isNull());
        QVERIFY(!w->tsPicture->btPicSaveAs->isEnabled());
    }

    // A phone photo is more than Qt decodes whole: it is shown at half its size and stored as the
    // file was. One whose header claims more than even an eighth of it fits is refused as too large.
    void largePhotos()
    {
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        const QByteArray photo = jpeg(Qt::darkCyan, QSize(8000, 6000));
        QByteArray huge = jpeg();
        const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(frame > 0);
        huge[frame + 5] = huge[frame + 7] = char(0xFD); // 65000 × 65000
        huge[frame + 6] = huge[frame + 8] = char(0xE8);

        b.openPath = b.writeFile(QStringLiteral("huge.jpg"), huge);
        w->tsPicture->btSelectPic->click();
        QCOMPARE(f->messages().texts(), QStringList({"图片尺寸太大，未载入！"}));
        QVERIFY(!w->tsPicture->QProductImage->isEditing());

        f->messages().clear();
        b.openPath = b.writeFile(QStringLiteral("photo.jpg"), photo);
        w->tsPicture->btSelectPic->click();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
        QCOMPARE(w->tsPicture->imgProduct->pixmap().size(), QSize(4000, 3000));
        w->acSave->trigger();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));
        QCOMPARE(f->scalar(QStringLiteral("SELECT fImage FROM tProductImage")).toByteArray(), photo);
        w->tsPicture->QProductImage->requery();
        QCOMPARE(w->tsPicture->imgProduct->pixmap().size(), QSize(4000, 3000));
        QVERIFY(w->tsPicture->btPicSaveAs->isEnabled());
    }

    // Another workstation stores a line that makes a held one a cycle (or a second copy): the
    // check inside the save's transaction refuses it and nothing of the save is stored.
    void heldLinesCheckedAtSave()
    {
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        b.addLine(QStringLiteral("D"));
        b.line(QStringLiteral("D"), QStringLiteral("P")); // behind the window's back
        w->tsBom->acSaveLine->trigger();
        QCOMPARE(f->messages().shown().size(), 1);
        QVERIFY2(f->messages().last().text.startsWith(QStringLiteral("存盘失败！\n")), qPrintable(f->messages().last().text));
        QVERIFY(f->messages().last().text.contains(kPartIsParent));
        QCOMPARE(b.lines(QStringLiteral("P")), 0);
        QVERIFY(w->tsBom->QBOM->hasPendingUpdates());
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // A line the database refuses as a second copy (a unique rule on parent and part, added here;
    // another workstation stored the same line first): said in words, the engine's text and code in
    // the box's details, nothing of the save stored and the lines held for another try.
    void duplicateLineRefusedInWords()
    {
        f->other().execute(QStringLiteral("CREATE UNIQUE INDEX bom_once ON tBOM (fParentID, fPartID)"));
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        b.addLine(QStringLiteral("D"));
        b.line(QStringLiteral("P"), QStringLiteral("D"));
        w->tsBom->acSaveLine->trigger();
        QCOMPARE(f->messages().shown().size(), 1);
        QCOMPARE(f->messages().last().text,
                 QStringLiteral("存盘失败！\n该编号（代码）已经存在，不能重复，请改用其他编号后再保存。"));
        QCOMPARE(f->messages().last().icon, ui::Icon::Error);
        const QString detail = f->messages().last().detail;
        QVERIFY2(detail.contains(QStringLiteral(" (错误码:")) && detail.endsWith(u')'), qPrintable(detail));
        QCOMPARE(b.lines(QStringLiteral("P")), 1);
        QVERIFY(w->tsBom->QBOM->hasPendingUpdates());
        QVERIFY(!dmClient->adocnClothing->inTransaction());
    }

    // A part typed into the code cell, its drop-down closed and its editor still open, belongs
    // to the line when a button is clicked: 增加 keeps it, either 保存 stores it, a
    // refused part shows its box and stops the action, 删除 drops the line.
    void typedPartBeforeAction_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("增加") << "D" << "acAddLine" << 2 << "";
        QTest::newRow("保存BOM") << "D" << "acSaveLine" << 1 << "";
        QTest::newRow("保存") << "D" << "acSave" << 1 << "";
        QTest::newRow("删除") << "D" << "acDelLine" << 0 << "";
        QTest::newRow("增加, refused") << "P" << "acAddLine" << 0 << kSameAsParent;
    }

    void typedPartBeforeAction()
    {
        QFETCH(QString, part);
        QFETCH(QString, button);
        QFETCH(int, lines);
        QFETCH(QString, message);
        Bom b(*f);
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        w->PageControl1->setCurrentWidget(w->tsBom);
        ui::DataGrid* grid = w->tsBom->wwDGBom;
        w->tsBom->acAddLine->trigger();
        QTest::keyClicks(grid, part);
        auto* combo = qobject_cast<ui::LookupCombo*>(grid->openEditor());
        QVERIFY(combo && combo->isDroppedDown());
        // Enter would take the code typed whole and move on; Esc only closes the list.
        QTest::keyClick(combo->list(), Qt::Key_Escape);
        QVERIFY(grid->openEditor());

        QTest::mouseClick(w->ALToolbar->button(button), Qt::LeftButton);
        settle();
        QCOMPARE(f->messages().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        db::DataSet* bom = w->tsBom->QBOM;
        QCOMPARE(bom->recordCount(), lines);
        if (lines > 0)
            QCOMPARE(bom->valueAt(0, bom->field(QStringLiteral("fPartID")).index()).toInt(), b.ids.value(part));
        if (w->acSave->isEnabled())
            w->acSave->trigger();
        QCOMPARE(f->messages().shown().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(b.lines(QStringLiteral("P")), lines > 0 ? 1 : 0);
    }

    // The note window knows a product saved after it opened: the picked line shows its code and name.
    void noteSeesANewProduct()
    {
        Bom b(*f);
        f->other().execute(QStringLiteral("INSERT INTO tStorage (fCode, fName) VALUES ('31', '成品库')"));
        auto* note = new TfrmCustomerOut;
        frmmain->windowSlot("frmCustomerOut") = note;
        note->showForm();
        TfrmBaseProduct* w = b.modify(QStringLiteral("P"));
        w->QBaseInfo->cancel();
        w->acNew->trigger();
        w->QBaseInfo->field(QStringLiteral("fCode")).setValue(QStringLiteral("NEW1"));
        w->QBaseInfo->field(QStringLiteral("fName")).setValue(QStringLiteral("新产品"));
        w->QBaseInfo->field(QStringLiteral("fUnitsName")).setValue(QStringLiteral("个"));
        w->DBEdit1->setFocus();
        w->acSave->trigger();
        QVERIFY2(f->messages().shown().isEmpty(), qPrintable(f->messages().texts().join('|')));

        note->acNew->trigger();
        setModalRunner([](QWidget& window) {
            if (auto* d = qobject_cast<TfrmProductFilter*>(&window)) {
                d->edtCode->setText(QStringLiteral("NEW1"));
                d->btFilterClick();
                d->btOkClick();
            }
            return 0;
        });
        note->wwDBLKProductCodeDblClick();
        setModalRunner({});
        QCOMPARE(note->QDetail->field(QStringLiteral("sCode")).asString(), QStringLiteral("NEW1"));
        QCOMPARE(note->QDetail->field(QStringLiteral("sName")).asString(), QStringLiteral("新产品"));
        note->QDetail->cancel();
        note->QMaster->cancel();
        note->close();
        settle();
    }
};

GOODS_QT_TEST(BomTest)
#include "BomTest.moc"
