#include "catalog/RecordJson.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace korvane::catalog {

std::optional<QJsonObject> ParseRecord(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Arrays and bare values are no records: they read as unreadable.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

void appendEscaped(QString& out, const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        default:
            // Other control characters must be escaped, or the record would no
            // longer be JSON and every value in it would read as empty.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
}

} // namespace

QString CreateKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString JSONValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers as integers ("22", not "22.0"); others in their shortest exact form.
        // The range is checked first: converting a larger value to an integer is undefined.
        if (qAbs(number) < 9007199254740992.0 && number == std::trunc(number))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QString GetJSONValue(const QString& jsonText, const QString& pairName)
{
    const auto object = ParseRecord(jsonText);
    if (!object)
        return {};
    return JSONValueText(object->value(pairName));
}

QString WriteJSONRecord(const QList<JsonMember>& members)
{
    QString out;
    out.reserve(64 * members.size());
    out += QLatin1Char('{');
    bool first = true;
    for (const auto& [name, value] : members) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += QLatin1Char('"');
        appendEscaped(out, name);
        out += QLatin1String("\":\"");
        appendEscaped(out, value);
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

QString KeyFolder(const QString& dbFile)
{
    return QFileInfo(dbFile).absolutePath() + QLatin1String("/key/");
}

QString ResolveKeyFile(const QString& dbFile, const QString& value)
{
#ifdef Q_OS_WIN
    const QChar separator = QLatin1Char('\\');
    const qsizetype first = value.indexOf(separator);
    if (first <= 0)
        return QDir::toNativeSeparators(KeyFolder(dbFile)) + value;
    return value;
#else
    // A bare file name lives in the key folder; a value with a folder in it is a path.
    if (!value.contains(QLatin1Char('/')))
        return KeyFolder(dbFile) + value;
    return value;
#endif
}

ExtraMembers ExtraMembersOf(const QJsonObject& object, std::initializer_list<QLatin1StringView> known)
{
    ExtraMembers extra;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            extra.append({it.key(), it.value()});
    }
    return extra;
}

QString WriteRecord(const QList<JsonMember>& members, const ExtraMembers& extra)
{
    QString out = WriteJSONRecord(members);
    if (extra.isEmpty())
        return out;
    out.chop(1); // the closing brace
    for (const auto& [name, value] : extra) {
        if (out.size() > 1)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        appendEscaped(out, name);
        out += QLatin1String("\":");
        if (value.isString()) {
            out += QLatin1Char('"');
            appendEscaped(out, value.toString());
            out += QLatin1Char('"');
        } else if (value.isObject()) {
            out += QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        } else if (value.isArray()) {
            out += QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        } else if (value.isBool()) {
            out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        } else if (value.isDouble()) {
            out += JSONValueText(value);
        } else {
            out += QLatin1String("null");
        }
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace korvane::catalog
