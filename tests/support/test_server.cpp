/*
 * Runs a local HTTP or HTTPS server on its own thread, so network code can be tested against real
 * sockets. Tests register routes, and asking for the port or a URL starts the server on demand.
 * Each request is recorded before routing, under a mutex, because worker threads write the list
 * while the test thread reads it. Stopping raises a flag first, which lets held and endless
 * responses finish, and then joins the thread. For HTTPS a new key and certificate are made per
 * server, and the certificate is kept as PEM.
 */
#include "support/test_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pellio::testing {

namespace {

// Owns both objects. The OpenSSL free functions accept null, so a half-filled pair is released
// correctly when make_self_signed throws.
struct KeyAndCert {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~KeyAndCert()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

void add_extension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        throw std::runtime_error("cannot build certificate extension");
    }
    // X509_add_ext stores a copy at the end of the list (-1), so the original is still ours to
    // free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A fresh P-256 key and a self-signed certificate for 127.0.0.1 / localhost, valid for a day.
void make_self_signed(KeyAndCert& out)
{
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (out.key == nullptr || out.cert == nullptr) {
        throw std::runtime_error("cannot generate test key");
    }
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), 1);
    // Starts an hour in the past, so a small clock difference doesn't make the certificate not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(out.cert, name);
    // Clients match the host they connect to against these names. Extensions must be in place
    // before signing, because the signature covers them.
    add_extension(out.cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(out.cert, NID_basic_constraints, "critical,CA:TRUE");
    if (X509_sign(out.cert, out.key, EVP_sha256()) == 0) {
        throw std::runtime_error("cannot sign test certificate");
    }
}

QByteArray to_pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // Copies the bytes, since data points into memory that BIO_free releases.
    QByteArray pem(data, static_cast<int>(len));
    BIO_free(bio);
    return pem;
}

bool iequals(const std::string& a, const std::string& b)
{
    // The size check comes first because std::equal would read past the end of a shorter b. The
    // casts are needed as tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Header names match in any letter case and the first match wins. A missing header and an empty
// one both return an empty string.
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) {
            return value;
        }
    }
    return {};
}

TestServer::TestServer(Tls tls) : _tls(tls == Tls::SelfSigned)
{
    if (_tls) {
        KeyAndCert kc;
        make_self_signed(kc);
        _cert_pem = to_pem(kc.cert);
        // The server context takes its own references.
        _server = std::make_unique<httplib::SSLServer>(kc.cert, kc.key);
    } else {
        _server = std::make_unique<httplib::Server>();
    }
    // One request per connection, so an idle kept-alive connection doesn't occupy a worker.
    _server->set_keep_alive_max_count(1);
    // Enough workers that a few held requests never starve the next one.
    _server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Runs before route lookup, so requests for unknown paths are recorded too. Unhandled passes
    // the request on to the normal routes.
    _server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(RecordedRequest{req.method, req.path, req.headers});
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

TestServer::~TestServer()
{
    stop();
}

void TestServer::serve(const std::string& path, int status, const std::string& content_type,
                       const std::string& body)
{
    // Captured by value, because the handler runs long after this call has returned.
    _server->Get(path, [status, content_type, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        // With no type given, the body is set directly so that no Content-Type header is added.
        if (content_type.empty()) {
            res.body = body;
        } else {
            res.set_content(body, content_type);
        }
    });
}

void TestServer::serve(const std::string& path, int status, const std::string& content_type,
                       const QByteArray& body)
{
    // The conversion goes by length, so binary bodies with zero bytes arrive whole.
    serve(path, status, content_type, body.toStdString());
}

void TestServer::redirect(const std::string& path, const std::string& location, int status)
{
    _server->Get(path, [location, status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", location);
    });
}

// Calling it again while running does nothing, which lets port() call it each time.
void TestServer::start()
{
    if (_started) {
        return;
    }
    if (!_server->is_valid()) {
        throw std::runtime_error("test server is not valid");
    }
    // Binding happens here, before the thread starts, so the port is known and a failure throws to
    // the caller.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) {
        throw std::runtime_error("test server cannot bind");
    }
    _started = true;
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it.
    while (!_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestServer::stop()
{
    if (!_started) {
        return;
    }
    // Must be set before the join: a handler inside hold() or an endless response watches this
    // flag, and the join waits for them.
    _stopping = true;
    _server->stop();
    if (_thread.joinable()) {
        _thread.join();
    }
    _started = false;
}

int TestServer::port()
{
    start();
    return _port;
}

// Starts the server through port(), so the address can be used at once.
QString TestServer::base_url()
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

QString TestServer::url(const QString& path)
{
    return base_url() + path;
}

int TestServer::request_count() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(_requests.size());
}

int TestServer::request_count(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(),
                                          [&](const RecordedRequest& r) { return r.path == path; }));
}

std::vector<RecordedRequest> TestServer::requests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Returns a copy made under the lock, so the caller can read it while more requests arrive.
    return _requests;
}

// Meant to be called inside a handler to delay its response. It returns after max or soon after
// stop() begins, checking every 5 ms.
void TestServer::hold(std::chrono::milliseconds max)
{
    const auto until = std::chrono::steady_clock::now() + max;
    while (!_stopping.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sends the same block until the client disconnects or the server stops. srv is captured by
// reference and must outlive the route.
void serve_endless(TestServer& srv, const std::string& path, const std::string& content_type, size_t chunk)
{
    srv.server().Get(path, [&srv, content_type, chunk](const httplib::Request&, httplib::Response& res) {
        // Shared with the provider, which is still called after this handler has returned.
        auto block = std::make_shared<std::string>(chunk, 'x');
        res.set_chunked_content_provider(content_type, [&srv, block](size_t, httplib::DataSink& sink) {
            if (srv.stopping() || !sink.is_writable()) {
                // Returning false aborts the response, the only way out of the endless body
                // besides a failed write.
                return false;
            }
            return sink.write(block->data(), block->size());
        });
    });
}

}  // namespace pellio::testing
