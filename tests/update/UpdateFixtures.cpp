/*
 * Makes what the update tests need on the spot: an HTTPS server on the loopback address, Ed25519
 * keys, zip archives and signed release trees. The server works in Qt's event loop, so a test must
 * keep that loop running to get an answer; each request is noted in requests and looked up in
 * replies. writeTree ties the release helpers together: manifestOf hashes the files, the key signs
 * the written manifest, and both are stored beside the files. snapshot turns a tree into a map
 * that can be compared.
 */
#include "update/UpdateFixtures.h"

#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslSocket>

#include <sys/stat.h>

#include <array>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace qbtest {

namespace {

QByteArray pemOf(EVP_PKEY* key, X509* certificate, bool wantKey)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (wantKey)
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the bytes are copied before BIO_free.
    QByteArray pem(data, int(size));
    BIO_free(bio);
    return pem;
}

} // namespace

LoopbackHttps::LoopbackHttps()
{
    // A throwaway P-256 certificate for 127.0.0.1, valid for a day.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = X509_new();
    // X.509 counts versions from 0: 2 means version 3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Starts a minute back, so that a small difference between clocks does not make it not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 60 * 60);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same and the certificate is signed with its own key, so a client
    // can check it with nothing but the certificate itself.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // Clients look for an address in subjectAltName. CA:TRUE lets the certificate serve as the
    // authority in clientTls.
    const std::pair<const char*, const char*> extensions[] = {{"subjectAltName", "IP:127.0.0.1"},
                                                               {"basicConstraints", "critical,CA:TRUE"}};
    for (const auto& [extensionName, extensionValue] : extensions) {
        X509_EXTENSION* made = X509V3_EXT_conf(nullptr, &context, extensionName, extensionValue);
        X509_add_ext(certificate, made, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(made);
    }
    // The signature covers the fields and extensions above, so signing has to come after them.
    X509_sign(certificate, key, EVP_sha256());
    m_certificate = QSslCertificate(pemOf(key, certificate, false));
    m_key = QSslKey(pemOf(key, certificate, true), QSsl::Ec);
    X509_free(certificate);
    EVP_PKEY_free(key);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certificate);
    tls.setPrivateKey(m_key);
    m_server.setSslConfiguration(tls);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(static_cast<QSslSocket*>(socket));
    });
    // With no port given the system picks a free one, which url reads back.
    m_server.listen(QHostAddress::LocalHost);
}

LoopbackHttps::~LoopbackHttps() = default;

QUrl LoopbackHttps::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QSslConfiguration LoopbackHttps::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the usual authorities, so a client with these settings accepts this server but not
    // public sites.
    tls.setCaCertificates({m_certificate});
    return tls;
}

// Collects input until the blank line that ends the headers, then answers according to the reply's
// kind. The buffer is shared with the handler because it must outlive this call.
void LoopbackHttps::serve(QSslSocket* socket)
{
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        if (!request->contains("\r\n\r\n") || request->isEmpty())
            return;
        // In GET /q.zip HTTP/1.1 the second word is the path.
        const QString path = QString::fromLatin1(request->split(' ').value(1));
        request->clear();
        // Replaces the headers just handled, so bytes that arrive later are not matched against
        // the same blank line again.
        request->append("answered");
        requests.push_back(path);
        const auto found = replies.find(path);
        const Reply reply = found == replies.end() ? Reply{Reply::Kind::whole, 404, "<html>not found</html>", 0} : found->second;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\nConnection: close\r\n";
        switch (reply.kind) {
        case Reply::Kind::whole:
            socket->write(head + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
            // The socket closes only after the data waiting in it has been written.
            socket->disconnectFromHost();
            break;
        case Reply::Kind::stallAfterHeaders:
            // Promises 100000 bytes, sends none and keeps the connection open, so the client is
            // left waiting.
            socket->write(head + "Content-Length: 100000\r\n\r\n");
            break;
        case Reply::Kind::stream: {
            // No length is given, so the close marks the end of the body.
            socket->write(head + "\r\n");
            auto left = std::make_shared<qint64>(reply.streamBytes);
            const auto more = [socket, left] {
                static const QByteArray block(1024 * 1024, '\0');
                // Stops once about 4 MiB are waiting and is called again as bytes leave, so a long
                // stream is not held in memory whole. With 2.5 MiB left, the blocks are 1, 1 and
                // 0.5 MiB.
                while (*left > 0 && socket->encryptedBytesToWrite() + socket->bytesToWrite() < 4 * block.size()) {
                    const qint64 size = std::min<qint64>(*left, block.size());
                    socket->write(block.constData(), size);
                    *left -= size;
                }
                // After the last block the count becomes -1, so signals that still come while the
                // socket drains do not close it a second time.
                if (*left == 0) {
                    *left = -1;
                    socket->disconnectFromHost();
                }
            };
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
            more();
            break;
        }
        }
    });
}

SigningKey::SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

SigningKey::~SigningKey() { EVP_PKEY_free(m_key); }

QByteArray SigningKey::publicKey() const
{
    // A raw Ed25519 public key is 32 bytes. size goes in as the room available and comes back as
    // the length.
    QByteArray raw(32, '\0');
    std::size_t size = std::size_t(raw.size());
    EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    QByteArray signature(64, '\0');
    std::size_t size = std::size_t(signature.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so no digest may be named and the message is signed in one
    // call.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()), std::size_t(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray SigningKey::privatePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(size));
    BIO_free(bio);
    return pem;
}

QByteArray zipArchive(const std::vector<Entry>& entries)
{
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // The finished archive has to fit in these 64 MiB; used follows how much is filled.
    std::vector<char> buffer(64 * 1024 * 1024);
    std::size_t used = 0;
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (const Entry& item : entries) {
        struct archive_entry* entry = archive_entry_new();
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_perm(entry, mode_t(item.mode));
        switch (item.type) {
        case Entry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // Type and size belong to the header, so they are set before it is written.
            archive_entry_set_size(entry, item.content.size());
            break;
        case Entry::Type::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Type::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            // For a link, content holds the target path, and no data follows the header.
            archive_entry_set_symlink(entry, item.content.constData());
            break;
        }
        archive_write_header(writer, entry);
        if (item.type == Entry::Type::file)
            archive_write_data(writer, item.content.constData(), std::size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes the zip's central directory, so used is final only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    return QByteArray(buffer.data(), qsizetype(used));
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

qb::ReleaseManifest manifestOf(const QString& version, const std::vector<ReleaseFile>& files)
{
    qb::ReleaseManifest manifest{qb::ReleaseManifest::identifier, version, {}};
    for (const ReleaseFile& file : files)
        manifest.files.push_back({file.path, sha256Hex(file.content), file.content.size(), file.mode});
    return manifest;
}

bool writeTree(const QString& root, const QString& version, const std::vector<ReleaseFile>& files, const SigningKey& key)
{
    // Written out once, so the signature covers the very bytes that are stored.
    const QByteArray manifest = manifestOf(version, files).write();
    bool written = writeFile(root + QStringLiteral("/manifest.json"), manifest)
                   && writeFile(root + QStringLiteral("/manifest.sig"), key.sign(manifest));
    for (const ReleaseFile& file : files) {
        const QString path = root + u'/' + file.path;
        // After a first failure the remaining writes are skipped and the result stays false. chmod
        // needs the file to exist, and it sets the mode that the manifest states.
        written = written && writeFile(path, file.content)
                  && ::chmod(QFile::encodeName(path).constData(), mode_t(file.mode)) == 0;
    }
    return written;
}

std::map<QString, QByteArray> snapshot(const QString& root)
{
    std::map<QString, QByteArray> found;
    // Hidden and System bring in dot files and broken links, which a comparison would otherwise
    // miss. Linked folders are not entered.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        // Qt's permission bits in hex: mode 0755 reads as 7755 for the file's owner, with digits
        // for owner, current user, group and others. Times are left out, so a file rewritten with
        // the same content and mode compares equal.
        QByteArray state = QByteArray::number(int(entry.permissions()), 16) + (entry.isDir() ? " folder " : " file ");
        if (entry.isFile())
            state += readFile(entry.filePath());
        found[QDir(root).relativeFilePath(entry.filePath())] = state;
    }
    return found;
}

} // namespace qbtest
