#include "GroupPanel.h"
#include "ListGrid.h"
#include "ListGridHeader.h"
#include "QtTestMain.h"
#include "SummaryFooter.h"
#include "UiDbFixture.h"
#include "XlsxRead.h"

#include <QAbstractItemModelTester>
#include <QFontMetricsF>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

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

// A view row as the test reads it: D:<code> for a data row, H<level>:<header text> for a group's
// header, F<level>:<its sum of 数量> for its footer.
QString describe(const ListGridModel& m, int row)
{
    const QModelIndex first = m.index(row, 0);
    const int level = first.data(ListGridModel::LevelRole).toInt();
    switch (m.kind(row)) {
    case ListGridModel::RowKind::Data:
        return QStringLiteral("D:") + first.data().toString();
    case ListGridModel::RowKind::GroupHeader:
        return QStringLiteral("H%1:").arg(level) + first.data().toString();
    case ListGridModel::RowKind::GroupFooter:
        return QStringLiteral("F%1:").arg(level) + m.index(row, 2).data().toString();
    }
    return {};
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

    // Groups, their order, counts, sums, footers and collapsed groups against the rows worked out
    // here from the dataset alone. 乙 holds more rows than a group keeps sums for below (its sums
    // are kept), the others fewer (added up when shown).
    void groupedRowsAreTheirDefinition_data()
    {
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<int>("collapse"); // the n-th outermost group collapsed, -1 none
        QTest::newRow("name") << QList<int>{1} << -1 << false << -1;
        QTest::newRow("name, flag") << QList<int>{1, 3} << -1 << false << -1;
        QTest::newRow("flag, name") << QList<int>{3, 1} << -1 << false << -1;
        QTest::newRow("name, flag, date") << QList<int>{1, 3, 4} << -1 << false << -1;
        QTest::newRow("name by quantity down") << QList<int>{1} << 2 << true << -1;
        QTest::newRow("name, flag by code") << QList<int>{1, 3} << 0 << false << -1;
        QTest::newRow("name sorted down by itself") << QList<int>{1, 3} << 1 << true << -1;
        QTest::newRow("date (nulls), flag") << QList<int>{4, 3} << -1 << false << -1;
        QTest::newRow("name, flag, one collapsed") << QList<int>{1, 3} << -1 << false << 1;
        QTest::newRow("name, flag by quantity, first collapsed") << QList<int>{1, 3} << 2 << false << 0;
        QTest::newRow("no groups, by quantity") << QList<int>{} << 2 << false << -1;
    }
    void groupedRowsAreTheirDefinition()
    {
        QFETCH(QList<int>, groups);
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        QFETCH(int, collapse);
        for (int i = 0; i < 14; ++i)
            db_->add(QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), i < 10 ? QStringLiteral("乙") : QStringLiteral("丁"),
                     (i * 37 % 11) * 0.25 + 0.1, i % 3 == 0, i % 4 == 0 ? QDate() : QDate(2024, 1, 1 + i % 4), {});
        db_->set.close();
        db_->set.open();
        ListGridModel* m = grid_->model();
        m->sort(sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        for (int c : groups)
            m->groupBy(c);

        // The rows in order: the group keys ascending (the sort column's own way when grouped by
        // it), then the sort column; nulls first; ties in the dataset's order.
        const db::DataSet& set = db_->set;
        auto value = [&](int record, int column) { return set.valueAt(record, m->fieldOf(column)->index()); };
        auto compare = [&](int a, int b, int column) {
            const QVariant x = value(a, column), y = value(b, column);
            if (x.isNull() || y.isNull())
                return int(y.isNull()) - int(x.isNull());
            const db::FieldType type = m->fieldOf(column)->type();
            if (type == db::FieldType::DateTime)
                return x.toDateTime() < y.toDateTime() ? -1 : (y.toDateTime() < x.toDateTime() ? 1 : 0);
            if (db::isTextType(type))
                return x.toString() < y.toString() ? -1 : (y.toString() < x.toString() ? 1 : 0);
            return x.toDouble() < y.toDouble() ? -1 : (y.toDouble() < x.toDouble() ? 1 : 0);
        };
        QList<int> keys = groups;
        if (sortColumn >= 0 && !groups.contains(sortColumn))
            keys << sortColumn;
        QList<int> records;
        for (int r = 0; r < set.recordCount(); ++r)
            records << r;
        std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
            for (int column : keys) {
                int c = compare(a, b, column);
                if (column == sortColumn && descending)
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            return false;
        });

        QStringList expected;
        int outermost = 0;
        int collapsing = -1;
        std::function<void(int, int, int)> emitRows = [&](int level, int first, int end) {
            if (level == groups.size()) {
                for (int i = first; i < end; ++i)
                    expected << QStringLiteral("D:") + value(records[i], 0).toString();
                return;
            }
            const int column = groups[level];
            for (int start = first; start < end;) {
                int stop = start + 1;
                while (stop < end && compare(records[start], records[stop], column) == 0)
                    ++stop;
                const QString text = m->fieldOf(column)->textOf(value(records[start], column), columns()[column].displayFormat);
                expected << QStringLiteral("H%1:%2 : %3 (%4)")
                                .arg(level)
                                .arg(m->headerData(column, Qt::Horizontal).toString(), text)
                                .arg(stop - start);
                const bool collapsed = level == 0 && outermost++ == collapsing;
                if (!collapsed) {
                    emitRows(level + 1, start, stop);
                    double sum = 0;
                    for (int i = start; i < stop; ++i)
                        sum += value(records[i], 2).toDouble();
                    expected << QStringLiteral("F%1:").arg(level) + QString::number(sum, 'f', 2);
                }
                start = stop;
            }
        };
        auto shownRows = [&] {
            QStringList shown;
            for (int row = 0; row < m->rowCount(); ++row)
                shown << describe(*m, row);
            return shown;
        };
        emitRows(0, 0, int(records.size()));
        const QStringList expanded = expected;
        QCOMPARE(shownRows(), expanded);

        if (collapse >= 0) {
            expected.clear();
            outermost = 0;
            collapsing = collapse;
            emitRows(0, 0, int(records.size()));
            int seen = 0;
            for (int row = 0; row < m->rowCount(); ++row)
                if (m->kind(row) == ListGridModel::RowKind::GroupHeader && m->index(row, 0).data(ListGridModel::LevelRole).toInt() == 0
                    && seen++ == collapse) {
                    m->setExpanded(row, false);
                    break;
                }
        }
        QCOMPARE(shownRows(), expected);
        // Every data row found again from its dataset row; rows of the collapsed group hidden.
        int hidden = 0;
        for (int r = 0; r < set.recordCount(); ++r) {
            const int row = m->rowOfRecord(r);
            if (row < 0)
                ++hidden;
            else
                QCOMPARE(m->recordAt(row), r);
        }
        QCOMPARE(hidden, set.recordCount() - int(expected.filter(QRegularExpression(QStringLiteral("^D:"))).size()));
        double total = 0;
        for (int r : records)
            total += value(r, 2).toDouble();
        QCOMPARE(m->totalText(2), QString::number(total, 'f', 2));
        m->setAllExpanded(true);
        QCOMPARE(shownRows(), expanded);
    }

    // The summed columns' values as the grid keeps them while it adds up: every value comes back
    // with its units and scale, in place or beside (many decimals, units beyond 60 bits).
    void packedDecimalsKeepEveryValue()
    {
        using D = db::Decimal;
        const D::Units big = D::Units(1) << 70;
        const QList<D> values = {D(),
                                 D::fromUnits(777, 2),
                                 D::fromUnits(-1, 2),
                                 D::fromUnits(-123456789, 6),
                                 D::fromUnits(5, 7),
                                 D::fromUnits((D::Units(1) << 59) - 1, 0),
                                 D::fromUnits(-(D::Units(1) << 59) + 1, 3),
                                 D::fromUnits(D::Units(1) << 59, 0),
                                 D::fromUnits(-big, 2),
                                 D::fromUnits(big, 9)};
        ui::PackedDecimals packed;
        packed.assign(size_t(values.size()));
        for (qsizetype i = values.size(); i-- > 0;) // out of order: the list beside keeps its own
            packed.set(size_t(i), values[i]);
        for (qsizetype i = 0; i < values.size(); ++i) {
            QVERIFY2(packed[size_t(i)].units() == values[i].units(), qPrintable(values[i].toString()));
            QCOMPARE(packed[size_t(i)].scale(), values[i].scale());
        }
    }

    // Texts are ranked by their codes in the row store, made strings once a code: the groups come
    // in the strings' own order (Chinese and Latin, a character beyond 16 bits beside one just below
    // it, the empty text), equal texts are one group, nulls come first, and the row being edited
    // groups by its edited text.
    void groupsTextsInTheStringsOrder()
    {
        const QStringList names{QStringLiteral("乙"), QStringLiteral("b"),  QString(),          QStringLiteral("Ａ"),
                                QStringLiteral("𠀀"), QStringLiteral(""),  QStringLiteral("乙"), QStringLiteral("B"),
                                QStringLiteral("甲乙"), QStringLiteral("甲"), QString(),          QStringLiteral("b")};
        for (int i = 0; i < names.size(); ++i)
            db_->add(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), names[i], i + 0.25, false, {}, {});
        db_->set.close();
        db_->set.open();
        db::DataSet& set = db_->set;
        set.moveTo(1);
        set.edit();
        set.field(QStringLiteral("fName")).setValue(QStringLiteral("丙"));
        ListGridModel* m = grid_->model();
        m->groupBy(1);

        const int name = m->fieldOf(1)->index();
        auto before = [&](int a, int b) {
            const QVariant x = set.valueAt(a, name), y = set.valueAt(b, name);
            if (x.isNull() || y.isNull())
                return !x.isNull() ? false : !y.isNull();
            return x.toString() < y.toString();
        };
        QList<int> expected;
        for (int r = 0; r < set.recordCount(); ++r)
            expected << r;
        std::stable_sort(expected.begin(), expected.end(), before);
        int groups = 0;
        for (int i = 0; i < expected.size(); ++i)
            groups += i == 0 || before(expected[i - 1], expected[i]) ? 1 : 0;
        QList<int> got;
        int headers = 0;
        for (int row = 0; row < m->rowCount(); ++row) {
            if (m->kind(row) == ListGridModel::RowKind::GroupHeader)
                ++headers;
            else if (m->recordAt(row) >= 0)
                got << m->recordAt(row);
        }
        QCOMPARE(got, expected);
        QCOMPARE(headers, groups);
        QCOMPARE(set.valueAt(1, name).toString(), QStringLiteral("丙"));
        set.cancel();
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

    // Rows read in slices: the grid grows as they come, the sums show they are still coming and
    // are exact once the last row is in; sorting or grouping asked meanwhile covers every row.
    void rowsArrivingInSlices_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("codes"); // data rows in the grid's order once complete
        QTest::newRow("as read") << "" << QStringList{"A1", "A2", "A3", "A4", "A5", "A6"};
        QTest::newRow("sorted meanwhile") << "sort" << QStringList{"A6", "A5", "A3", "A2", "A1", "A4"};
        QTest::newRow("grouped meanwhile") << "group" << QStringList{"A4", "A3", "A2", "A6", "A1", "A5"};
    }
    void rowsArrivingInSlices()
    {
        QFETCH(QString, asked);
        QFETCH(QStringList, codes);
        ListGridModel* m = grid_->model();
        db_->set.close();
        db_->set.setReadInSlices(2, 1);
        db_->set.open();
        QVERIFY(!db_->set.isComplete());
        QCOMPARE(m->recordCount(), 2);
        QCOMPARE(m->totalText(2), ListGridModel::stillComing());
        QVERIFY(!grid_->footer()->grab().isNull());
        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);
        if (asked == u"sort")
            m->sort(2, Qt::DescendingOrder);
        else if (asked == u"group")
            m->groupBy(1);
        QTRY_VERIFY(db_->set.isComplete());
        QCOMPARE(m->recordCount(), 6);
        QCOMPARE(m->totalText(2), QStringLiteral("15.75"));
        QStringList shown;
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->kind(row) == ListGridModel::RowKind::Data)
                shown << m->index(row, 0).data().toString();
        QCOMPARE(shown, codes);
        if (asked == u"group")
            QCOMPARE(m->index(m->rowCount() - 1, 2).data().toString(), QStringLiteral("5.50")); // 甲's footer
        if (asked.isEmpty()) {
            // Grown row by row, never reset (the view keeps its place).
            QCOMPARE(inserted.size(), 4);
            QCOMPARE(reset.size(), 0);
        }
    }

private:
    std::unique_ptr<UiDb> db_;
    std::unique_ptr<ListGrid> grid_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

GOODS_QT_TEST(ListGridTest)
#include "ListGridTest.moc"
