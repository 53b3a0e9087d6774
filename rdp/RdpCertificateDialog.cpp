/*
 * Asks the user whether to connect to a server whose certificate could not be verified, unless an
 * installed handler answers instead. askCertificate checks the handler held in a function-local
 * static first. setCertificateHandler replaces that handler, and an empty std::function falls
 * through to a modal warning box. The box's wording depends on whether the identity looks changed,
 * and the clicked button becomes the answer.
 */
#include "rdp/RdpCertificateDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace korvane::rdp {

namespace {

CertificateHandler& handler()
{
    // Built on first use and shared by askCertificate and setCertificateHandler.
    static CertificateHandler instance;
    return instance;
}

} // namespace

CertificateAnswer askCertificate(const CertificateRequest& request)
{
    if (handler())
        return handler()(request);

    const RdpCertificate& cert = request.certificate;
    QString text;
    // Either a different fingerprint accepted before or the certificate's own changed flag selects
    // the warning about a changed identity.
    if (!request.rememberedFingerprint.isEmpty() || cert.changed)
        text = QCoreApplication::translate(
                   "rdp", "The certificate of %1 has changed since it was last accepted. This can mean that someone "
                          "is listening in between. Connect only if the server's administrator expects the change.")
                   .arg(request.server);
    else
        text = QCoreApplication::translate(
                   "rdp", "The identity of %1 cannot be verified: its certificate is not signed by an authority "
                          "this computer trusts, or it is made out to another name.")
                   .arg(request.server);
    QString details = QCoreApplication::translate("rdp", "Subject: %1\nIssuer: %2\nSHA-256 fingerprint:\n%3")
                          .arg(cert.subject, cert.issuer, cert.fingerprint);
    if (!request.rememberedFingerprint.isEmpty())
        details += QCoreApplication::translate("rdp", "\n\nAccepted before:\n%1").arg(request.rememberedFingerprint);

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvane"), text, QMessageBox::NoButton, request.owner);
    box.setInformativeText(details);
    QPushButton* once = box.addButton(QCoreApplication::translate("rdp", "Connect Once"), QMessageBox::AcceptRole);
    QPushButton* always = box.addButton(QCoreApplication::translate("rdp", "Always Trust"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Enter and Escape never accept.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.adjustSize();
    if (request.owner) {
        const QRect frame = request.owner->window()->frameGeometry();
        // adjustSize above sets the size used here: a 400 x 200 box over a frame centred at (800,
        // 500) moves to (600, 400).
        box.move(frame.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
    if (box.clickedButton() == once)
        return CertificateAnswer::AcceptOnce;
    if (box.clickedButton() == always)
        return CertificateAnswer::AcceptAlways;
    // Any other outcome, Cancel included, refuses the connection.
    return CertificateAnswer::Cancel;
}

void setCertificateHandler(CertificateHandler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace korvane::rdp
