#include "import/MRemoteNgConnections.h"

#include "import/ImportCrypto.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace korvane::import {

namespace {

// mRemoteNG's own password for files the user did not protect: it is
// published with the program and protects nothing.
const QString kDefaultPassword = QStringLiteral("mR3m");

using Attributes = QHash<QString, QString>;

// How the file's values are encrypted, from the root element.
class FileCipher {
public:
    // False, with error saying what, when the root asks for a cipher this reader does not have.
    bool setUp(const QXmlStreamAttributes& root, QString* error)
    {
        const QString version = root.value(QLatin1String("ConfVersion")).toString();
        m_aead = version.isEmpty() || version.toDouble() >= 2.6;
        if (!m_aead)
            return true;
        const QString engine = root.value(QLatin1String("EncryptionEngine")).toString();
        if (!engine.isEmpty() && engine.compare(QLatin1String("AES"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("encryption engine %1 is not supported (AES is)").arg(engine);
            return false;
        }
        const QString mode = root.value(QLatin1String("BlockCipherMode")).toString();
        if (!mode.isEmpty() && mode.compare(QLatin1String("GCM"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("block cipher mode %1 is not supported (GCM is)").arg(mode);
            return false;
        }
        const QString iterations = root.value(QLatin1String("KdfIterations")).toString();
        m_iterations = iterations.isEmpty() ? 1000 : iterations.toInt();
        if (m_iterations < 1) {
            *error = QStringLiteral("KdfIterations \"%1\" is not a positive number").arg(iterations);
            return false;
        }
        return true;
    }

    void setPassword(const QString& password)
    {
        m_password = password.toUtf8();
        m_keys.clear();
    }

    bool decrypt(const QString& base64, QByteArray* plain)
    {
        const QByteArray data = QByteArray::fromBase64(base64.trimmed().toLatin1());
        if (!m_aead) {
            if (data.size() < 32)
                return false;
            return decryptAesCbc(md5(m_password), data.left(16), data.mid(16), plain);
        }
        constexpr int kSaltSize = 16;
        constexpr int kNonceSize = 16;
        if (data.size() < kSaltSize + kNonceSize + 16)
            return false;
        const QByteArray salt = data.left(kSaltSize);
        // Each value has a salt of its own; a file often repeats one.
        QByteArray& key = m_keys[salt];
        if (key.isEmpty())
            key = pbkdf2Sha1(m_password, salt, m_iterations, 32);
        return decryptAesGcm(key, data.mid(kSaltSize, kNonceSize), salt, data.mid(kSaltSize + kNonceSize), plain);
    }

private:
    bool m_aead = true;
    int m_iterations = 1000;
    QByteArray m_password;
    QHash<QByteArray, QByteArray> m_keys;
};

struct Reader {
    QString shownPath;
    FileCipher cipher;
    ImportResult result;
    QString error;

    // One Node element and everything in it; reader is at its start.
    // parent: the resolved attributes of the container it is in.
    void readNode(QXmlStreamReader& xml, const Attributes& parent, const QStringList& folderPath)
    {
        Attributes own;
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            own.insert(attribute.name().toString(), attribute.value().toString());
        Attributes resolved = own;
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("Inherit")) ||
                it.value().compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
                continue;
            const QString inherited = it.key().mid(7);
            if (parent.contains(inherited))
                resolved.insert(inherited, parent.value(inherited));
        }
        const QString name = resolved.value(QStringLiteral("Name"));
        const QString type = resolved.value(QStringLiteral("Type"));
        if (type.compare(QLatin1String("Container"), Qt::CaseInsensitive) == 0) {
            const QStringList inside = folderPath + QStringList{name};
            readChildren(xml, resolved, inside);
            return;
        }
        addConnection(resolved, folderPath);
        readChildren(xml, resolved, folderPath);
    }

    void readChildren(QXmlStreamReader& xml, const Attributes& parent, const QStringList& folderPath)
    {
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("Node"))
                readNode(xml, parent, folderPath);
            else
                xml.skipCurrentElement();
        }
    }

    void addConnection(const Attributes& values, const QStringList& folderPath)
    {
        const QString name = values.value(QStringLiteral("Name"));
        const QString protocol = values.value(QStringLiteral("Protocol"));
        const QString shownName =
            folderPath.isEmpty() ? name : folderPath.join(QLatin1Char('/')) + QLatin1Char('/') + name;
        ImportedSession session;
        if (protocol == QLatin1String("SSH1") || protocol == QLatin1String("SSH2")) {
            session.record.protocol = catalog::Protocol::Ssh;
        } else if (protocol == QLatin1String("RDP")) {
            session.record.protocol = catalog::Protocol::Rdp;
        } else {
            result.skipped.append(
                {shownName, QStringLiteral("a %1 connection: only SSH and RDP connections are imported")
                                .arg(protocol.isEmpty() ? QStringLiteral("protocol-less") : protocol)});
            return;
        }
        session.record.name = name;
        session.folderPath = folderPath;
        session.record.address = values.value(QStringLiteral("Hostname")).trimmed();
        if (session.record.address.isEmpty()) {
            result.skipped.append({shownName, QStringLiteral("no host name")});
            return;
        }
        if (const QString reason = takePort(&session, values.value(QStringLiteral("Port"))); !reason.isEmpty()) {
            result.skipped.append({shownName, reason});
            return;
        }
        session.record.user = values.value(QStringLiteral("Username"));
        const QString domain = values.value(QStringLiteral("Domain"));
        if (session.record.isRdp() && !domain.isEmpty() && !session.record.user.isEmpty())
            session.record.user = domain + QLatin1Char('\\') + session.record.user;
        const QString encrypted = values.value(QStringLiteral("Password"));
        if (!encrypted.isEmpty()) {
            QByteArray plain;
            if (cipher.decrypt(encrypted, &plain))
                session.record.password = QString::fromUtf8(plain);
            else
                result.notices
                    << QStringLiteral("%1: the password could not be decrypted and was not imported").arg(shownName);
        }
        session.note = values.value(QStringLiteral("Descr"));
        result.sessions.append(session);
    }

    // Reads the Node elements of a document; false with error set for malformed XML.
    bool readNodes(QXmlStreamReader& xml, const QString& where)
    {
        readChildren(xml, Attributes(), QStringList());
        if (xml.hasError()) {
            error =
                QStringLiteral("%1, line %2%3: %4").arg(shownPath).arg(xml.lineNumber()).arg(where, xml.errorString());
            return false;
        }
        return true;
    }
};

ImportResult failure(const QString& error)
{
    ImportResult result;
    result.error = error;
    return result;
}

} // namespace

ImportResult readMRemoteNgConnections(const QString& path, const QString& password)
{
    Reader reader;
    reader.shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: %2").arg(reader.shownPath, file.errorString()));
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement()) {
        return failure(QStringLiteral("%1, line %2: %3")
                           .arg(reader.shownPath)
                           .arg(xml.lineNumber())
                           .arg(xml.hasError() ? xml.errorString() : QStringLiteral("no root element")));
    }
    if (xml.name() != QLatin1String("Connections"))
        return failure(QStringLiteral("%1, line %2: the root element is <%3>, not <Connections>: not an mRemoteNG "
                                      "connection file")
                           .arg(reader.shownPath)
                           .arg(xml.lineNumber())
                           .arg(xml.qualifiedName()));
    const QXmlStreamAttributes root = xml.attributes();
    QString error;
    if (!reader.cipher.setUp(root, &error))
        return failure(QStringLiteral("%1, <Connections>: %2").arg(reader.shownPath, error));

    reader.cipher.setPassword(password.isEmpty() ? kDefaultPassword : password);
    const QString guard = root.value(QLatin1String("Protected")).toString();
    if (!guard.isEmpty()) {
        QByteArray plain;
        const bool opened = reader.cipher.decrypt(guard, &plain);
        // The default password opens only files that say they are not protected.
        const bool fits =
            opened && (plain == "ThisIsNotProtected" || (!password.isEmpty() && plain == "ThisIsProtected"));
        if (!fits) {
            ImportResult locked;
            locked.passwordRequired = true;
            return locked;
        }
    }

    if (root.value(QLatin1String("FullFileEncryption")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        const int line = int(xml.lineNumber());
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
        if (xml.hasError())
            return failure(
                QStringLiteral("%1, line %2: %3").arg(reader.shownPath).arg(xml.lineNumber()).arg(xml.errorString()));
        QByteArray inner;
        if (!reader.cipher.decrypt(text, &inner))
            return failure(QStringLiteral("%1, line %2: the encrypted content of <Connections> does not decrypt")
                               .arg(reader.shownPath)
                               .arg(line));
        QXmlStreamReader innerXml(QByteArray("<Connections>") + inner + QByteArray("</Connections>"));
        innerXml.readNextStartElement();
        if (!reader.readNodes(innerXml, QStringLiteral(" of the decrypted content")))
            return failure(reader.error);
        return reader.result;
    }
    if (!reader.readNodes(xml, QString()))
        return failure(reader.error);
    // Anything after the root element must still be well-formed.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return failure(
            QStringLiteral("%1, line %2: %3").arg(reader.shownPath).arg(xml.lineNumber()).arg(xml.errorString()));
    return reader.result;
}

} // namespace korvane::import
