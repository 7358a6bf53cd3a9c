#pragma once

#include <QString>
#include <stdexcept>

namespace report {

// A template that cannot be read: not ours, damaged, or a newer version.
class TemplateError : public std::runtime_error {
public:
    explicit TemplateError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace report
