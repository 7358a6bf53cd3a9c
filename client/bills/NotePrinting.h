#pragma once

#include <QString>

class TfrmCustomerOut;

namespace report {
class Report;
}

// Printing of the delivery note: its lines into print_temp, six rows in all, then the template
// report/shd.rmf beside the program filled from them, the note and the company record.
class NotePrinting {
public:
    explicit NotePrinting(TfrmCustomerOut& note);

    // 打印: the confirmation, the preparation, then the preview (预览 ticked) or the printer
    // without a dialog. Nothing at all when the window holds no note.
    void print();
    // 设计: the preparation without asking, then the designer on the loaded template.
    void design();
    // Writes this note's print_temp rows, reads them into Qprint and loads the template.
    // False (and nothing written) when the window holds no note.
    bool prepare();

    static QString templatePath();

private:
    void writeRows(const QVariant& id);

    TfrmCustomerOut& note_;
};
