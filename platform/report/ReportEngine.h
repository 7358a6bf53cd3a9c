#pragma once

#include "PreparedPages.h"
#include "ReportTemplate.h"
#include "ReportUi.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace db {
class DataSet;
}

namespace report {

namespace detail {
class Layout;
}

// A report: one template, the datasets it may read by name, and the pages prepared from them.
// The five operations the windows use are loadFromFile, addDataset, showReport, printReport and
// designReport.
class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject* parent = nullptr);
    ~Report() override;

    // Loads a template; ".rmf" is added to a name without extension. A missing file keeps the
    // current template and says nothing (false). A file that is not a readable template keeps it
    // too and says why in an error box (owner) or, without owner, only through lastError().
    bool loadFromFile(const QString& path, QWidget* owner = nullptr);
    // Writes the template; throws TemplateError when the file cannot be written.
    void saveToFile(const QString& path) const;
    void setTemplate(const Template& t) { template_ = t; }
    const Template& reportTemplate() const { return template_; }
    QString fileName() const { return fileName_; }
    QString lastError() const { return lastError_; }

    // Named datasets. The template reads [name.field]; one it uses is opened when closed and
    // left open. The main dataset is the rows a master band repeats over when the band and the
    // template name none.
    void addDataset(const QString& name, db::DataSet* set);
    db::DataSet* dataset(const QString& name) const;
    QStringList datasetNames() const { return order_; }
    void setMainDataset(const QString& name) { main_ = name; }
    QString mainDataset() const { return main_; }
    // Values the program hands to the template by name: [name].
    void setVariable(const QString& name, const QVariant& value) { variables_.insert(name.toLower(), value); }

    // Print settings of the component.
    bool showPrintDialog = true;
    // The name of the printed document (the print job's, the PDF's title): the template's title
    // unless the program names it (a note: 送货单 and its number).
    void setDocumentName(const QString& name) { documentName_ = name; }
    QString documentName() const { return documentName_.isEmpty() ? template_.title : documentName_; }

    // Lays out the pages; throws std::exception with the user's text when a dataset cannot be
    // opened or the template names a dataset or field that is not there. Stopped by its
    // progress, it leaves no pages.
    const PreparedPages& prepare(const PrepareProgress& progress = {});
    const PreparedPages& preparedPages() const { return pages_; }

    // Prepare and preview (no preview without pages); prepare and print. A failure shows its
    // text in the standard error box; false then. Pages shrunk to fit the paper say so first.
    // The preparation reports to ReportUi::preparing(); stopped there, nothing is shown or printed.
    bool showReport(QWidget* owner = nullptr);
    bool printReport(QWidget* owner = nullptr);
    // The designer, modal, on the current template (empty when none was loaded).
    void designReport(QWidget* owner = nullptr);

    // Shows the prepared pages' notice, if they have one.
    void tellNotice(QWidget* owner) const;

private:
    // Prepares behind the progress window; false when it failed (the error box said why).
    bool prepareShown(QWidget* owner);

    Template template_;
    QString fileName_;
    QString documentName_;
    QString lastError_;
    QHash<QString, QPointer<db::DataSet>> sets_; // by lower-case name
    QStringList order_;
    QString main_;
    QHash<QString, QVariant> variables_;
    PreparedPages pages_;

    friend class detail::Layout;
};

} // namespace report
