#pragma once

// The question put to the user when FreeRDP cannot verify a server's
// certificate: connect this once, connect and remember the certificate, or
// not at all. Tests answer it through a seam instead of a user.

#include "rdp/untRDPArgs.h"

#include <QString>

#include <functional>

class QWidget;

namespace korvane::rdp {

enum class TCertificateAnswer { caCancel, caAcceptOnce, caAcceptAlways };

struct TCertificateRequest {
    QWidget* owner = nullptr;
    QString server; // "host:port"
    TRDPCertificate certificate;
    // The certificate the user accepted earlier for this server, when it is another one.
    QString rememberedFingerprint;
};

// A modal box centred on the owner's window.
TCertificateAnswer AskCertificate(const TCertificateRequest& request);

// Tests: every question goes to the handler instead of the screen. An empty
// handler restores the real box.
using TCertificateHandler = std::function<TCertificateAnswer(const TCertificateRequest&)>;
void SetCertificateHandler(TCertificateHandler handler);

} // namespace korvane::rdp
