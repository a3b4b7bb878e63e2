#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace pellio::testing {

// Trusts a test server's certificate (PEM) for the life of the object; the default TLS
// configuration is put back when it goes, so no other test trusts it.
class ScopedTrust {
public:
    explicit ScopedTrust(const QByteArray& pem) : _saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration cfg = _saved;
        cfg.addCaCertificates(QSslCertificate::fromData(pem));
        QSslConfiguration::setDefaultConfiguration(cfg);
    }
    ~ScopedTrust() { QSslConfiguration::setDefaultConfiguration(_saved); }
    ScopedTrust(const ScopedTrust&) = delete;
    ScopedTrust& operator=(const ScopedTrust&) = delete;

private:
    QSslConfiguration _saved;
};

}  // namespace pellio::testing
