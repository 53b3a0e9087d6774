/*
 * Converts a session's note between its stored text and a list of NoteTab. writeNoteText builds
 * the JSON by hand through appendEscaped, so the output stays ASCII with the escapes stored notes
 * use. readNoteText parses with QJsonDocument. It turns blank text, non-JSON text, non-array JSON
 * and an empty array into a single default tab, and it fails, with a translated message, only on a
 * malformed array element. notePlainText flattens a stored note through readNoteText for search
 * and export.
 */
#include "catalog/NoteCodec.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace korvane::catalog {

namespace {

void appendEscaped(QString& out, const QString& value)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    for (const QChar ch : value) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'"':
            out += QLatin1String("\\\"");
            continue;
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        case u'/':
            out += QLatin1String("\\/");
            continue;
        case 8:
            out += QLatin1String("\\b");
            continue;
        case 9:
            out += QLatin1String("\\t");
            continue;
        case 10:
            out += QLatin1String("\\n");
            continue;
        case 12:
            out += QLatin1String("\\f");
            continue;
        case 13:
            out += QLatin1String("\\r");
            continue;
        default:
            break;
        }
        // 127 stays literal; surrogate halves are escaped one by one.
        if (unit < 32 || unit > 127) {
            out += QLatin1String("\\u");
            // Shifts of 12, 8, 4 and 0 emit the four nibbles from high to low.
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(hexDigits[(unit >> shift) & 0xF]);
        } else {
            out += ch;
        }
    }
}

// True when trimming blanks and control characters would leave nothing.
bool isBlankText(const QString& data)
{
    for (const QChar ch : data) {
        // Every unit up to U+0020 counts as blank; a non-breaking space (U+00A0) does not.
        if (ch.unicode() > 32)
            return false;
    }
    return true;
}

QString numberText(double number)
{
    // Whole numbers as integers ("22", not "22.0"); others in their shortest exact form.
    // The range is checked first: converting a larger value to an integer is undefined.
    if (qAbs(number) < 9007199254740992.0 && number == std::trunc(number))
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Wording for the error messages; Undefined and Null both read as "null".
QString kindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a true/false value");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    default:
        return QStringLiteral("null");
    }
}

// A member read as text into *text: a string's contents or a number's text;
// missing or null gives `fallback`; anything else cannot be shown in a tab.
bool readMemberText(const QJsonObject& object, const QString& member, int position, const QString& fallback,
                    QString* text, QString* error)
{
    const QJsonValue value = object.value(member);
    switch (value.type()) {
    // Undefined is how QJsonObject::value reports a missing member.
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        *text = fallback;
        return true;
    case QJsonValue::String:
        *text = value.toString();
        return true;
    case QJsonValue::Double:
        *text = numberText(value.toDouble());
        return true;
    default:
        // A bool, array or object fails; the message names the member, the 1-based tab position
        // and the kind found.
        if (error)
            *error =
                QCoreApplication::translate(
                    "NoteWindow", "The notes of this session cannot be read: the \"%1\" of tab %2 is %3, not a text.")
                    .arg(member)
                    .arg(position)
                    .arg(kindName(value));
        return false;
    }
}

} // namespace

QString defaultTabName()
{
    return QStringLiteral("Default");
}

QString writeNoteText(const QList<NoteTab>& tabs)
{
    QString out;
    out += QLatin1Char('[');
    bool first = true;
    for (const NoteTab& tab : tabs) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += QLatin1String("{\"name\":\"");
        appendEscaped(out, tab.name);
        out += QLatin1String("\",\"text\":\"");
        appendEscaped(out, tab.text);
        out += QLatin1String("\"}");
    }
    out += QLatin1Char(']');
    return out;
}

bool readNoteText(const QString& data, QList<NoteTab>* tabs, QString* error)
{
    // Blank text gives one empty default tab, so the result is never empty.
    if (isBlankText(data)) {
        *tabs = {{defaultTabName(), QString()}};
        return true;
    }

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &parseError);
    // Text that is no JSON, or JSON other than an array: a note kept as plain text.
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        *tabs = {{defaultTabName(), data}};
        return true;
    }

    const QJsonArray array = document.array();
    // An empty array also gives one empty default tab, keeping the never-empty rule.
    if (array.isEmpty()) {
        *tabs = {{defaultTabName(), QString()}};
        return true;
    }

    QList<NoteTab> read;
    read.reserve(array.size());
    int position = 0;
    for (const QJsonValue& element : array) {
        // Positions count from 1, matching the "Tab %1" fallback name and the error messages.
        ++position;
        if (!element.isObject()) {
            if (error)
                *error = QCoreApplication::translate(
                             "NoteWindow", "The notes of this session cannot be read: tab %1 is %2, not an object.")
                             .arg(position)
                             .arg(kindName(element));
            return false;
        }
        const QJsonObject object = element.toObject();
        NoteTab tab;
        // A missing or null name becomes "Tab N" from the position; a missing text becomes empty.
        // Reading stops at the first bad member, and *tabs is assigned only after the loop, so on
        // failure it keeps its old value.
        if (!readMemberText(object, QStringLiteral("name"), position, QStringLiteral("Tab %1").arg(position), &tab.name,
                            error) ||
            !readMemberText(object, QStringLiteral("text"), position, QString(), &tab.text, error))
            return false;
        read << tab;
    }
    *tabs = std::move(read);
    return true;
}

QString notePlainText(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    QList<NoteTab> tabs;
    // The reader fails only on a malformed array element; the stored text is then returned as it
    // is.
    if (!readNoteText(stored, &tabs))
        return stored; // kept as it is rather than lost
    // A lone tab under another name still gets its name line.
    if (tabs.size() == 1 && tabs.constFirst().name == defaultTabName())
        return tabs.constFirst().text;
    QStringList parts;
    for (const NoteTab& tab : std::as_const(tabs))
        parts << tab.name + QLatin1Char('\n') + tab.text;
    // Tabs A with text "x" and B with text "y" give "A\nx\n\nB\ny".
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace korvane::catalog
