#include "ReportUi.h"

#include "WidgetReportUi.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

namespace report {

namespace {

ReportUi* installed = nullptr;

} // namespace

PrepareProgress ReportUi::preparing(QWidget* owner, const Report&)
{
    // Owned by the progress; the owner may go first when it closes meanwhile.
    struct Window {
        QPointer<QProgressDialog> dialog;
        ~Window() { delete dialog.data(); }
    };
    auto window = std::make_shared<Window>();
    window->dialog = new QProgressDialog(QStringLiteral("正在准备报表…"), QStringLiteral("取消"), 0, 1000, owner);
    QProgressDialog* d = window->dialog;
    d->setWindowTitle(owner ? owner->windowTitle() : QString());
    d->setWindowModality(Qt::WindowModal);
    d->setMinimumDuration(300);
    d->setAutoReset(false);
    d->setAutoClose(false);
    d->setValue(0);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [window, clock](qint64 done, qint64 total, int pages) {
        QProgressDialog* d = window->dialog;
        if (!d)
            return false;
        // Told of every page: the window moves on a few times a second, which is enough.
        if (clock->elapsed() < 40 && done < total)
            return !d->wasCanceled();
        clock->restart();
        d->setLabelText(QStringLiteral("正在准备报表… 已排 %1 页").arg(pages));
        // Once shown, the window takes in the events itself, the 取消 among them.
        // Above the minimum from the first page on: the window counts its time from setValue(0).
        d->setValue(1 + (total > 0 ? int(std::min<qint64>(done, total) * 998 / total) : 0));
        return !d->wasCanceled();
    };
}

ReportUi& ReportUi::instance()
{
    static WidgetReportUi widgets;
    return installed ? *installed : widgets;
}

void ReportUi::install(ReportUi* ui)
{
    installed = ui;
}

} // namespace report
