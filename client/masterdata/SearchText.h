#pragma once

#include <QString>

// A text to be matched literally by LIKE ... ESCAPE '!': its wildcards and the escape character
// lose their meaning.
inline QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}
