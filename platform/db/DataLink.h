#pragma once

#include <QMap>
#include <QString>

namespace db {

// The contents of an OLE DB data-link file (.udl): "[oledb]", a comment line and one line of
// key=value pairs separated by ';'. Keys are kept without regard to case.
class DataLink {
public:
    // Parses the text of a data-link file. Throws ConnectionError when it holds no property line.
    static DataLink parse(const QString& text);
    // Reads and parses a file (UTF-16LE with BOM, or UTF-8 with or without BOM).
    static DataLink load(const QString& path);
    // The file named by a connection string "File name=<path>" (other keys are ignored).
    static QString fileFromConnectionString(const QString& connectionString);

    QString value(const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& key) const;
    QString provider() const { return value(QStringLiteral("Provider")); }
    // Folder of the file the link was loaded from (empty when parsed from text).
    QString folder() const { return folder_; }

    QMap<QString, QString> properties() const { return props_; } // keys in lower case

private:
    QMap<QString, QString> props_;
    QString folder_;
};

} // namespace db
