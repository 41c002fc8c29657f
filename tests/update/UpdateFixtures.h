#pragma once

#include "update/ReleaseManifest.h"

#include <QByteArray>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QUrl>

#include <openssl/types.h>

#include <map>
#include <memory>
#include <vector>

namespace qbtest {

/// What the loopback server answers on one path.
struct Reply {
    enum class Kind {
        whole,
        /// The headers (with a length) and then nothing, ever.
        stallAfterHeaders,
        /// `streamBytes` zero bytes without a length, until the client gives up.
        stream,
    };
    Kind kind = Kind::whole;
    int status = 200;
    QByteArray body;
    qint64 streamBytes = 0;
};

/// An HTTPS server on 127.0.0.1 with a certificate made for the test; only a client given
/// `clientTls()` trusts it.
class LoopbackHttps : public QObject {
public:
    LoopbackHttps();
    ~LoopbackHttps() override;

    [[nodiscard]] bool listening() const { return m_server.isListening(); }
    [[nodiscard]] QUrl url(const QString& path) const;
    [[nodiscard]] QSslConfiguration clientTls() const;

    std::map<QString, Reply> replies;
    /// The paths asked for, in order.
    std::vector<QString> requests;

private:
    void serve(QSslSocket* socket);

    QSslServer m_server;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

/// An Ed25519 key pair made for the test.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    [[nodiscard]] QByteArray publicKey() const;
    [[nodiscard]] QByteArray sign(const QByteArray& message) const;
    /// The private key in PEM form, as the packaging script takes it.
    [[nodiscard]] QByteArray privatePem() const;

private:
    EVP_PKEY* m_key = nullptr;
};

/// One entry of a test archive.
struct Entry {
    enum class Type { file, folder, symlink };
    QString name;
    QByteArray content;
    int mode = 0644;
    Type type = Type::file;
};

/// Writes a zip archive of `entries`; answers its bytes.
[[nodiscard]] QByteArray zipArchive(const std::vector<Entry>& entries);

/// A file of a release: its path in the tree, content and mode.
struct ReleaseFile {
    QString path;
    QByteArray content;
    int mode = 0644;
};

/// The manifest listing `files`.
[[nodiscard]] qb::ReleaseManifest manifestOf(const QString& version, const std::vector<ReleaseFile>& files);

/// Writes a release tree with its signed manifest at `root`.
bool writeTree(const QString& root, const QString& version, const std::vector<ReleaseFile>& files, const SigningKey& key);

/// Every file and folder under `root` with its bytes and permissions, to compare before and after.
[[nodiscard]] std::map<QString, QByteArray> snapshot(const QString& root);

[[nodiscard]] QString sha256Hex(const QByteArray& bytes);

} // namespace qbtest
