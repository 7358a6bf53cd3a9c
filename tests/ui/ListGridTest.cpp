#include "ListGrid.h"
#include "QtTestMain.h"
#include "UiDbFixture.h"
#include "XlsxRead.h"

#include <QAbstractItemModelTester>
#include <QFontMetricsF>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

using ui::GridColumn;
using ui::ListGrid;
using ui::ListGridModel;

namespace {

QList<GridColumn> columns()
{
    GridColumn code{QStringLiteral("fCode"), QStringLiteral("编号"), 60};
    GridColumn name{QStringLiteral("fName"), QStringLiteral("名称")};
    GridColumn qty{QStringLiteral("fQty"), QStringLiteral("数量"), 0, QStringLiteral("0.00")};
    GridColumn flag{QStringLiteral("fFlag"), QStringLiteral("标记")};
    flag.checkBox = true;
    GridColumn date{QStringLiteral("fDate"), QStringLiteral("日期"), 0, QStringLiteral("yyyy-MM-dd")};
    return {code, name, qty, flag, date};
}

} // namespace

// Six gadgets, two names twice: 丁 A4 0, 丙 A3 3.25, 乙 A2 2 and A6 5, 甲 A1 1.5 and A5 4.
class ListGridTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        db_ = std::make_unique<UiDb>();
        db_->add(QStringLiteral("A5"), QStringLiteral("甲"), 4, false, QDate(2024, 5, 6), {});
        db_->add(QStringLiteral("A6"), QStringLiteral("乙"), 5, true, {}, {});
        grid_ = std::make_unique<ListGrid>();
        grid_->setDataSource(&db_->source);
        grid_->setColumns(columns());
        grid_->setSummed(QStringLiteral("fQty"));
        tester_ = std::make_unique<QAbstractItemModelTester>(grid_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid_->resize(700, 400);
        grid_->show();
        db_->set.open();
    }
    void cleanup()
    {
        tester_.reset();
        grid_.reset();
        db_.reset();
    }

    void groupsCollapseExpandAndSum()
    {
        ListGridModel* m = grid_->model();
        QCOMPARE(m->rowCount(), 6);
        QCOMPARE(m->totalText(2), QStringLiteral("15.75"));
        m->groupBy(1);
        // Four groups, each a header, its rows and a footer with its sum.
        QCOMPARE(m->rowCount(), 4 + 6 + 4);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("名称 : 丁 (1)"));
        const int jia = m->rowCount() - 4; // 甲's header: header, A1, A5, footer
        QCOMPARE(int(m->kind(jia)), int(ListGridModel::RowKind::GroupHeader));
        QCOMPARE(m->index(jia + 3, 2).data().toString(), QStringLiteral("5.50"));
        m->setExpanded(jia, false);
        QCOMPARE(m->rowCount(), 4 + 4 + 3);
        QCOMPARE(m->rowOfRecord(0), -1); // A1 hidden in the collapsed group
        m->setExpanded(jia, true);
        QCOMPARE(m->rowCount(), 14);

        // A second level inside the first.
        m->groupBy(3);
        QCOMPARE(m->groupColumns(), (QList<int>{1, 3}));
        m->setAllExpanded(false);
        QCOMPARE(m->rowCount(), 4);
        m->clearGrouping();
        QCOMPARE(m->rowCount(), 6);
        QCOMPARE(m->totalText(2), QStringLiteral("15.75"));
    }

    // A sum wider than its column shows whole in the footer: over the unsummed columns to its
    // left, or smaller where there are none; the same in a group's footer row.
    void footerShowsTheWholeSum()
    {
        for (int i = 0; i < 100; ++i)
            db_->add(QStringLiteral("B%1").arg(i), QStringLiteral("大"), 99999999.99, false, {}, {});
        db_->set.close();
        db_->set.open();
        ListGridModel* m = grid_->model();
        const QString total = QStringLiteral("10000000014.75");
        QCOMPARE(m->totalText(2), total);
        QHeaderView* header = grid_->view()->horizontalHeader();
        header->resizeSection(2, 40);
        ui::SummaryFooter* footer = grid_->footer();
        auto shownWhole = [&](const ui::FigurePlace& at) {
            return QFontMetricsF(at.font).horizontalAdvance(total) <= at.rect.width() && at.rect.left() >= 0
                   && at.rect.right() < footer->width();
        };
        ui::FigurePlace at = footer->place(2);
        QVERIFY(QFontMetricsF(footer->font()).horizontalAdvance(total) > header->sectionSize(2));
        QVERIFY(shownWhole(at));
        QCOMPARE(at.font, footer->font()); // room enough beside it
        // Still ending under its own column.
        const int columnRight = grid_->view()->viewport()->mapTo(grid_.get(), QPoint(header->sectionViewportPosition(2) + header->sectionSize(2), 0)).x()
                                - footer->pos().x();
        QVERIFY2(at.rect.right() <= columnRight && at.rect.right() >= columnRight - 8, qPrintable(QString::number(columnRight)));
        // First of the columns: no room to its left, a smaller font.
        header->moveSection(header->visualIndex(2), 0);
        at = footer->place(2);
        QVERIFY(shownWhole(at));
        QVERIFY(at.font.pointSizeF() < footer->font().pointSizeF());
        QVERIFY(at.rect.width() <= header->sectionSize(2));
        const QImage painted = footer->grab().toImage();
        QVERIFY(!painted.isNull());
    }

    void dropOnGroupPanelGroups()
    {
        auto* mime = new QMimeData;
        mime->setData(ui::ListGridHeader::mimeType(), QByteArray::number(1));
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid_->groupPanel(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid_->groupPanel(), &drop);
        QCOMPARE(grid_->model()->groupColumns(), QList<int>{1});
        delete mime;
    }

    void headerSortsOnlyWhereAllowed()
    {
        QHeaderView* header = grid_->view()->horizontalHeader();
        auto clickHeader = [&](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        clickHeader(2);
        QCOMPARE(grid_->model()->recordAt(0), 0); // still A1 first
        grid_->setHeaderSorting(true);
        clickHeader(2);
        QCOMPARE(grid_->model()->index(0, 0).data().toString(), QStringLiteral("A4"));
        clickHeader(2);
        QCOMPARE(grid_->model()->index(0, 0).data().toString(), QStringLiteral("A6"));
        // Sorting within groups keeps the groups.
        grid_->model()->groupBy(1);
        QCOMPARE(grid_->model()->index(grid_->model()->rowCount() - 3, 0).data().toString(), QStringLiteral("A5"));
    }

    void currentRowFollowsBothWays()
    {
        ListGridModel* m = grid_->model();
        m->groupBy(1);
        const int a5 = m->rowOfRecord(4);
        QTest::mouseClick(grid_->view()->viewport(), Qt::LeftButton, {},
                          grid_->view()->visualRect(m->index(a5, 0)).center());
        QCOMPARE(db_->set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A5"));
        db_->set.first();
        QCOMPARE(grid_->view()->currentIndex().row(), m->rowOfRecord(0));
        // A click on a group header toggles it and leaves the dataset where it was.
        QTest::mouseClick(grid_->view()->viewport(), Qt::LeftButton, {}, grid_->view()->visualRect(m->index(0, 0)).center());
        QVERIFY(!m->isExpanded(0));
        QCOMPARE(db_->set.field(QStringLiteral("fCode")).asString(), QStringLiteral("A1"));
    }

    void exportWritesEveryRowInTheGridsOrder()
    {
        ListGridModel* m = grid_->model();
        m->groupBy(1);
        m->setAllExpanded(false);
        grid_->setColumnHidden(3, true);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.xlsx"));
        QVERIFY(grid_->exportXlsx(path));
        const QString sheet = xlsxread::part(path);
        QCOMPARE(xlsxread::rowCount(sheet), 1 + 6 + 1);
        // Shown columns only, in order: 编号 名称 数量 日期.
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("D1")).contains(QStringLiteral("日期")));
        // Grouped order: 丁 A4 first, 甲 A1 and A5 last.
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("A2")).contains(QStringLiteral("A4")));
        const QString qty = xlsxread::cell(sheet, QStringLiteral("C6"));
        QVERIFY2(qty.contains(QStringLiteral("<v>1.5</v>")), qPrintable(qty));
        QCOMPARE(xlsxread::numberFormatOf(path, qty), QStringLiteral("0.00"));
        const QString date = xlsxread::cell(sheet, QStringLiteral("D7")); // A5, 2024-05-06 = day 45418
        QVERIFY2(date.contains(QStringLiteral("<v>45418</v>")), qPrintable(date));
        QVERIFY(xlsxread::cell(sheet, QStringLiteral("C8")).contains(QStringLiteral("<v>15.75</v>")));
    }

    void reopenedDataSetRebuilds()
    {
        grid_->model()->groupBy(1);
        db_->set.close();
        QCOMPARE(grid_->model()->rowCount(), 0);
        QCOMPARE(grid_->model()->totalText(2), QString());
        db_->set.open();
        QCOMPARE(grid_->model()->rowCount(), 14);
    }

private:
    std::unique_ptr<UiDb> db_;
    std::unique_ptr<ListGrid> grid_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

GOODS_QT_TEST(ListGridTest)
#include "ListGridTest.moc"
