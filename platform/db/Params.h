/*
 * Declares a parameter record and a collection of them looked up by name. The accessors of Param
 * turn both an unset and a typed null value into empty text, 0, 0.0 or false. Params gives lookups
 * that add, return null or throw, plus direct access to its list.
 */
#pragma once

#include "Engine.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace db {

enum class ParamDirection { Input, Output, InputOutput, ReturnValue };

struct Param {
    QString name; // without the leading ':' or '@'
    QVariant value;
    ParamDirection direction = ParamDirection::Input;
    FieldType type = FieldType::Unknown;
    int size = 0;

    // Covers both a default QVariant and a typed null such as one read back from a null column.
    bool isNull() const { return value.isNull() || !value.isValid(); }
    QString asString() const { return isNull() ? QString() : value.toString(); }
    int asInteger() const { return isNull() ? 0 : value.toInt(); }
    double asFloat() const { return isNull() ? 0.0 : value.toDouble(); }
    bool asBoolean() const { return isNull() ? false : value.toBool(); }
};

// Named parameters, looked up without regard to case and without a leading ':' or '@'.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> values);

    // Names added here are normalised, so a later find(":ID") reaches the same entry as "id".
    Param& operator[](const QString& name); // adds the parameter when missing
    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    Param& byName(const QString& name); // throws Exception when missing
    const Param& byName(const QString& name) const;
    QVariant value(const QString& name) const;

    void add(Param p);
    bool isEmpty() const { return list_.isEmpty(); }
    qsizetype size() const { return list_.size(); }
    // Entries changed through this list are not normalised again, so renaming one here bypasses
    // the case and prefix rules.
    QList<Param>& list() { return list_; }
    const QList<Param>& list() const { return list_; }

    static QString normalise(const QString& name);

private:
    QList<Param> list_;
};

} // namespace db
