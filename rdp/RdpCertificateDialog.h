#pragma once

// The question put to the user when FreeRDP cannot verify a server's
// certificate: connect this once, connect and remember the certificate, or
// not at all. Tests answer it through a seam instead of a user.

#include "rdp/RdpArguments.h"

#include <QString>

#include <functional>

class QWidget;

namespace korvane::rdp {

enum class CertificateAnswer { Cancel, AcceptOnce, AcceptAlways };

struct CertificateRequest {
    QWidget* owner = nullptr;
    QString server; // "host:port"
    RdpCertificate certificate;
    // The certificate the user accepted earlier for this server, when it is another one.
    QString rememberedFingerprint;
};

// A modal box centred on the owner's window.
CertificateAnswer askCertificate(const CertificateRequest& request);

// Tests: every question goes to the handler instead of the screen. An empty
// handler restores the real box.
using CertificateHandler = std::function<CertificateAnswer(const CertificateRequest&)>;
void setCertificateHandler(CertificateHandler handler);

} // namespace korvane::rdp
