/*
 * Reads and writes record texts as JSON objects. parseRecord hands text to QJsonDocument.
 * readStringMembers scans UTF-8 bytes directly for the all-string shape and returns false on
 * anything else, so callers can fall back to the general parser. writeJsonRecord escapes every
 * string with appendEscaped, and writeRecord reopens that output to append extra members of any
 * JSON type. jsonValueText turns parsed values into the text callers keep, and the last functions
 * make keys and place private key files.
 */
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

std::optional<QJsonObject> parseRecord(const QString& text)
{
    // The text is encoded to UTF-8 so both overloads share one parse.
    return parseRecord(QByteArrayView(text.toUtf8()));
}

std::optional<QJsonObject> parseRecord(QByteArrayView utf8)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8.toByteArray(), &error);
    // Arrays and bare values are no records: they read as unreadable.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p (advanced past them), or -1.
int readHex4(const char*& p, const char* end)
{
    // p moves only when all four digits are valid, so a failed read leaves it where it was.
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    p += 4;
    return value;
}

// A JSON string at p (standing on its opening quote) into *out; p ends past
// the closing quote. False for anything the general parser might read
// differently: raw control characters, invalid UTF-8, unpaired surrogates.
bool readJsonString(const char*& p, const char* end, QString* out)
{
    if (p == end || *p != '"')
        return false;
    ++p;
    QString value;
    for (;;) {
        // Each pass scans a run of bytes up to the next quote or backslash; a raw control byte
        // below 0x20 ends the read, as JSON allows none unescaped.
        const char* run = p;
        bool ascii = true;
        while (p < end && *p != '"' && *p != '\\') {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x20)
                return false;
            ascii = ascii && byte < 0x80;
            ++p;
        }
        if (p == end)
            return false;
        const QByteArrayView chunk(run, p - run);
        // UTF-8 is checked only for runs holding a byte of 0x80 or more, since pure ASCII runs are
        // always valid.
        if (!ascii && !chunk.isValidUtf8())
            return false;
        // A string without escapes is one run ending at the quote, and becomes the value in a
        // single conversion.
        if (*p == '"' && value.isEmpty()) {
            value = QString::fromUtf8(chunk); // the usual case: one run, no escapes
            ++p;
            break;
        }
        value += QString::fromUtf8(chunk);
        if (*p == '"') {
            ++p;
            break;
        }
        ++p; // the backslash
        if (p == end)
            return false;
        // The byte after the backslash picks the escape; one JSON does not define, such as "\x",
        // fails the read.
        switch (*p++) {
        case '"': value += QLatin1Char('"'); break;
        case '\\': value += QLatin1Char('\\'); break;
        case '/': value += QLatin1Char('/'); break;
        case 'b': value += QLatin1Char('\b'); break;
        case 'f': value += QLatin1Char('\f'); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'u': {
            const int unit = readHex4(p, end);
            if (unit < 0)
                return false;
            // A low surrogate with no high one before it fails the read.
            if (QChar::isLowSurrogate(static_cast<char32_t>(unit)))
                return false;
            if (QChar::isHighSurrogate(static_cast<char32_t>(unit))) {
                if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                    return false;
                p += 2;
                const int low = readHex4(p, end);
                if (low < 0 || !QChar::isLowSurrogate(static_cast<char32_t>(low)))
                    return false;
                value += QChar(static_cast<char16_t>(unit));
                value += QChar(static_cast<char16_t>(low));
            } else {
                value += QChar(static_cast<char16_t>(unit));
            }
            break;
        }
        default:
            return false;
        }
    }
    *out = std::move(value);
    return true;
}

// Escapes a string for the inside of a JSON string literal; everything but these controls, quote,
// slash and backslash is copied literally, non-ASCII included.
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

// Walks one JSON object by hand: a brace, then name, colon and string value per member with commas
// between, whitespace allowed around each token.
bool readStringMembers(QByteArrayView utf8, const std::function<QString*(QLatin1StringView name)>& slotFor)
{
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    const auto skipSpace = [&] {
        while (p < end && isJsonSpace(*p))
            ++p;
    };
    skipSpace();
    if (p == end || *p != '{')
        return false;
    ++p;
    skipSpace();
    // An empty object is accepted and fills no slot.
    if (p < end && *p == '}') {
        ++p;
        skipSpace();
        return p == end;
    }
    for (;;) {
        // A member name: plain ASCII without escapes, as every known name is.
        if (p == end || *p != '"')
            return false;
        const char* name = ++p;
        while (p < end && *p != '"') {
            const auto byte = static_cast<unsigned char>(*p);
            if (byte == '\\' || byte < 0x20 || byte >= 0x80)
                return false;
            ++p;
        }
        if (p == end)
            return false;
        // slotFor decides before the value is read; a null slot stops the fast read, which is how
        // a caller turns away unknown or repeated names.
        QString* slot = slotFor(QLatin1StringView(name, p - name));
        if (!slot)
            return false;
        ++p;
        skipSpace();
        if (p == end || *p != ':')
            return false;
        ++p;
        skipSpace();
        if (!readJsonString(p, end, slot))
            return false;
        skipSpace();
        if (p == end)
            return false;
        if (*p == '}') {
            ++p;
            skipSpace();
            // Anything but whitespace after the closing brace, such as a second object, fails the
            // read.
            return p == end;
        }
        if (*p != ',')
            return false;
        ++p;
        skipSpace();
    }
}

QString createKey()
{
    // The new UUID loses its braces and has its hex letters lowered, giving 36 characters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString jsonValueText(const QJsonValue& value)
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
        // Values beyond 2^53 in size or with a fraction come here: 1.5 gives "1.5", where 22.0
        // gave "22".
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays, objects and missing members all read as empty text.
    default:
        return {};
    }
}

QString jsonValue(const QString& jsonText, const QString& pairName)
{
    // Parses the whole text for one member; a missing member is an undefined value, which
    // jsonValueText turns into empty text.
    const auto object = parseRecord(jsonText);
    if (!object)
        return {};
    return jsonValueText(object->value(pairName));
}

QString writeJsonRecord(const QList<JsonMember>& members)
{
    QString out;
    // Reserves an estimate of 64 characters per member to limit reallocation.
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

QString keyFolder(const QString& sessionFile)
{
    return QFileInfo(sessionFile).absolutePath() + QLatin1String("/key/");
}

QString resolveKeyFile(const QString& sessionFile, const QString& value)
{
#ifdef Q_OS_WIN
    const QChar separator = QLatin1Char('\\');
    // A value with no backslash, or whose first backslash is its first character, is joined to the
    // key folder written with backslashes; a later backslash makes it a path used unchanged.
    const qsizetype first = value.indexOf(separator);
    if (first <= 0)
        return QDir::toNativeSeparators(keyFolder(sessionFile)) + value;
    return value;
#else
    // A bare file name lives in the key folder; a value with a folder in it is a path.
    if (!value.contains(QLatin1Char('/')))
        return keyFolder(sessionFile) + value;
    return value;
#endif
}

ExtraMembers extraMembersOf(const QJsonObject& object, std::initializer_list<QLatin1StringView> known)
{
    ExtraMembers extra;
    // QJsonObject iterates its members in name order, which becomes the order extra members are
    // kept and written.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            extra.append({it.key(), it.value()});
    }
    return extra;
}

QString writeRecord(const QList<JsonMember>& members, const ExtraMembers& extra)
{
    QString out = writeJsonRecord(members);
    if (extra.isEmpty())
        return out;
    // Dropping the brace lets the extra members follow the written ones inside the same object.
    out.chop(1); // the closing brace
    for (const auto& [name, value] : extra) {
        // After the chop out is just "{" when members was empty, so the first extra member gets no
        // leading comma.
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
            // Nested objects and arrays are written compact by QJsonDocument, not through
            // appendEscaped, so their strings take its escaping.
            out += QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        } else if (value.isArray()) {
            out += QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        } else if (value.isBool()) {
            out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        } else if (value.isDouble()) {
            // Numbers go through jsonValueText, so a stored 22 is written back as "22".
            out += jsonValueText(value);
        } else {
            out += QLatin1String("null");
        }
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace korvane::catalog
