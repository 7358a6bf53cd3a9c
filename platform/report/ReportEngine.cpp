/*
 * Implements Report. It loads a template from a file, saves it atomically, and keeps a
 * case-insensitive registry of named datasets. It prepares pages through detail::layOut and hands
 * preview, printing and design to ReportUi. Failures come back as false, a lastError text, or an
 * exception, depending on the call.
 */
#include "ReportEngine.h"

#include "Layout.h"
#include "ReportUi.h"

#include "DataSet.h"
#include "Messages.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace report {

namespace {

// The message takes the file's path as %1 and the parser's reason as %2. It also tells the user
// that the current template is unchanged.
const QString kBadTemplate = QStringLiteral("无法读取报表模板“%1”：%2\n当前的模板保持不变。");

} // namespace

Report::Report(QObject* parent) : QObject(parent) {}

Report::~Report() = default;

bool Report::loadFromFile(const QString& path, QWidget* owner)
{
    QString name = path;
    // Only a name with no suffix gets one: "sales" opens "sales.rmf", while "sales.old" is opened
    // as given.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".rmf");
    // Cleared first, so a call that returns false for a missing file leaves lastError() empty.
    lastError_.clear();
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    try {
        // template_ and fileName_ are assigned only after fromFile returns, so a throwing parse
        // leaves both as they were.
        template_ = Template::fromFile(file);
        fileName_ = name;
        return true;
    } catch (const TemplateError& e) {
        lastError_ = kBadTemplate.arg(QDir::toNativeSeparators(name), e.text());
        if (owner)
            ui::Messages::instance().error(owner, lastError_);
        return false;
    }
}

void Report::saveToFile(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any existing template file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(template_.toXml()) < 0 || !file.commit())
        throw TemplateError(QStringLiteral("无法保存报表模板“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

void Report::addDataset(const QString& name, db::DataSet* set)
{
    // order_ keeps the first spelling and the order of registration. Adding "Orders" after
    // "orders" replaces the dataset but adds no second list entry.
    if (!sets_.contains(name.toLower()))
        order_ << name;
    sets_.insert(name.toLower(), set);
}

db::DataSet* Report::dataset(const QString& name) const
{
    return sets_.value(name.toLower());
}

const PreparedPages& Report::prepare(const PrepareProgress& progress)
{
    try {
        // Only detail::Stopped is caught here. Any other exception propagates to the caller with
        // pages_ unchanged.
        pages_ = detail::layOut(*this, progress);
    } catch (const detail::Stopped&) {
        pages_ = {};
    }
    return pages_;
}

bool Report::prepareShown(QWidget* owner)
{
    // ui::guarded runs the lambda and returns false if it failed, so errors from prepare() surface
    // through it.
    return ui::guarded(owner, [&] {
        const PrepareProgress progress = ReportUi::instance().preparing(owner, *this);
        prepare(progress);
    });
}

void Report::tellNotice(QWidget* owner) const
{
    if (!pages_.notice.isEmpty())
        ui::Messages::instance().dialog(owner, pages_.notice, ui::Icon::Information, ui::Button::Ok);
}

bool Report::showReport(QWidget* owner)
{
    if (!prepareShown(owner))
        return false;
    // A preparation stopped from its progress window leaves empty pages, so the call returns false
    // without a preview or a message.
    if (pages_.isEmpty())
        return false;
    tellNotice(owner);
    ReportUi::instance().preview(owner, *this);
    return true;
}

bool Report::printReport(QWidget* owner)
{
    if (!prepareShown(owner))
        return false;
    if (pages_.isEmpty())
        return false;
    tellNotice(owner);
    return ReportUi::instance().print(owner, *this, showPrintDialog);
}

void Report::designReport(QWidget* owner)
{
    ReportUi::instance().design(owner, *this);
}

} // namespace report
