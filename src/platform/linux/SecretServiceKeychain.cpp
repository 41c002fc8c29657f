/*
 * Reads, writes and deletes secrets through libsecret's blocking calls, with each operation
 * wrapped so that its caller waits only a limited time. The public methods convert their strings
 * to UTF-8 and pass a closure to bounded, which runs it on a detached thread and hands back its
 * Result. The workers connect first, then search or create items, and translate GLib errors into a
 * Keychain status through failure. Caller and worker share only a reference-counted block holding
 * the mutex, the result and the cancellable. The reachability check stands apart: it asks D-Bus
 * directly, on the calling thread and without that time limit.
 */
#include "platform/linux/SecretServiceKeychain.h"

#include "util/AppIdentity.h"
#include "util/Wipe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qb {

namespace {

// Items are found by these two attributes alone, so they match whoever wrote them.
const SecretSchema* schema()
{
    // Must be declared before the schema, which keeps a raw pointer into these bytes; being
    // static, both are built once and the pointer stays valid between calls.
    static const QByteArray name = identity::qualified(u".GenericPassword").toUtf8();
    static const SecretSchema schema = {
        name.constData(),
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
// Gives g_list_free_full a plain function of the destroy-callback type.
void unrefObject(gpointer object) { g_object_unref(object); }
template <class T>
struct ObjectUnref {
    void operator()(T* p) const { g_object_unref(p); }
};
using ErrorPtr = std::unique_ptr<GError, Deleter<GError, g_error_free>>;
using HashTable = std::unique_ptr<GHashTable, Deleter<GHashTable, g_hash_table_unref>>;
// Separate from Deleter because secret_value_unref takes an untyped pointer and so does not fit
// that template's function parameter.
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Owns both the list nodes and one reference to each item in them. An empty list is a null
// pointer, which g_list_free_full accepts.
struct ItemList {
    GList* list = nullptr;
    ~ItemList() { g_list_free_full(list, unrefObject); }
};

// The attribute table of one item; the strings live as long as the QByteArrays passed in.
HashTable attributes(const QByteArray& service, const QByteArray& account)
{
    // Created without destroy functions, so freeing the table leaves keys and values alone. The
    // casts only satisfy GLib's signature.
    HashTable table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.constData()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.constData()));
    return table;
}

// Uses the given status unless the error names a more exact cause. For example, unavailable with a
// G_IO_ERROR_CANCELLED error becomes timedOut with an empty detail, since cancellation here comes
// from bounded giving up. The error stays owned by the caller; its message is copied.
Keychain::Result failure(Keychain::Status status, GError* error)
{
    QString detail;
    if (error) {
        detail = QString::fromUtf8(error->message);
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            status = Keychain::Status::timedOut;
        else if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
            status = Keychain::Status::locked;
        else if (error->domain == G_DBUS_ERROR && error->code == G_DBUS_ERROR_ACCESS_DENIED)
            status = Keychain::Status::refused;
        if (status == Keychain::Status::timedOut)
            detail.clear();
    }
    return {status, {}, detail};
}

// The service with a session open, so secrets travel encrypted over the bus.
SecretService* connect(GCancellable* cancellable, Keychain::Result& result)
{
    GError* rawError = nullptr;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &rawError);
    ErrorPtr error(rawError);
    if (!service)
        result = failure(Keychain::Status::unavailable, error.get());
    return service;
}

// Finds the items of that service and account, locked ones included, without unlocking
// anything; answers why there are none, or nothing when some were found.
std::optional<Keychain::Result> find(const QByteArray& serviceName, const QByteArray& account, SecretSearchFlags flags,
                                     GCancellable* cancellable, ItemList& items)
{
    Keychain::Result result;
    std::unique_ptr<SecretService, ObjectUnref<SecretService>> service(connect(cancellable, result));
    if (!service)
        return result;
    HashTable table = attributes(serviceName, account);
    GError* rawError = nullptr;
    items.list = secret_service_search_sync(service.get(), schema(), table.get(), flags, cancellable, &rawError);
    ErrorPtr error(rawError);
    if (error)
        return failure(Keychain::Status::unavailable, error.get());
    // A search without matches is not an error to libsecret, so the empty list has to be told
    // apart here, after the error check.
    if (!items.list)
        return Keychain::Result{Keychain::Status::notFound, {}, {}};
    return std::nullopt;
}

Keychain::Result readItem(const QByteArray& serviceName, const QByteArray& account, GCancellable* cancellable)
{
    ItemList items;
    if (std::optional<Keychain::Result> none = find(serviceName, account, SECRET_SEARCH_LOAD_SECRETS, cancellable, items))
        return *none;
    // Without SECRET_SEARCH_ALL the search yields at most one item, and find has already ruled out
    // an empty list.
    auto* item = static_cast<SecretItem*>(items.list->data);
    if (secret_item_get_locked(item))
        return {Keychain::Status::locked, {}, {}};
    // Null when no secret was loaded for the item, which is reported as locked, not as an empty
    // password.
    ValuePtr value(secret_item_get_secret(item));
    if (!value)
        return {Keychain::Status::locked, {}, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Copied by length, so zero bytes inside the secret survive, and the copy outlives the value
    // released on return.
    return {Keychain::Status::success, QByteArray(bytes, static_cast<qsizetype>(length)), {}};
}

Keychain::Result storeItem(const QByteArray& serviceName, const QByteArray& account, const QByteArray& data,
                           const QByteArray& label, GCancellable* cancellable)
{
    Keychain::Result result;
    std::unique_ptr<SecretService, ObjectUnref<SecretService>> service(connect(cancellable, result));
    if (!service)
        return result;
    // Only into the default keyring as it stands: a missing or locked one would mean a prompt.
    GError* rawError = nullptr;
    std::unique_ptr<SecretCollection, ObjectUnref<SecretCollection>> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &rawError));
    ErrorPtr error(rawError);
    if (error)
        return failure(Keychain::Status::unavailable, error.get());
    // An alias that points to no collection gives null without setting an error, hence a check of
    // its own.
    if (!collection)
        return {Keychain::Status::unavailable, {}, QStringLiteral("there is no default keyring")};
    if (secret_collection_get_locked(collection.get()))
        return {Keychain::Status::locked, {}, {}};

    HashTable table = attributes(serviceName, account);
    // The explicit length lets binary data pass whole. The REPLACE flag below makes a second store
    // with the same service and account overwrite the item instead of adding a duplicate.
    ValuePtr value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
    std::unique_ptr<SecretItem, ObjectUnref<SecretItem>> item(
        secret_item_create_sync(collection.get(), schema(), table.get(), label.constData(), value.get(),
                                SECRET_ITEM_CREATE_REPLACE, cancellable, &rawError));
    // rawError was still null before the create call, as GLib requires, because any earlier error
    // has already returned.
    error.reset(rawError);
    if (!item)
        return failure(Keychain::Status::unavailable, error.get());
    return {Keychain::Status::success, {}, {}};
}

Keychain::Result removeItem(const QByteArray& serviceName, const QByteArray& account, GCancellable* cancellable)
{
    ItemList items;
    if (std::optional<Keychain::Result> none = find(serviceName, account, SECRET_SEARCH_ALL, cancellable, items))
        return *none;
    // Deletes every match, so duplicates go too. The first failure stops the loop, and items
    // deleted before it stay deleted.
    for (GList* node = items.list; node; node = node->next) {
        GError* rawError = nullptr;
        secret_item_delete_sync(static_cast<SecretItem*>(node->data), cancellable, &rawError);
        ErrorPtr error(rawError);
        if (error)
            return failure(Keychain::Status::unavailable, error.get());
    }
    return {Keychain::Status::success, {}, {}};
}

// Runs one keyring call on a thread of its own and waits at most `timeout` for it. On a
// timeout the call is cancelled and left to finish by itself; its answer goes nowhere.
Keychain::Result bounded(std::chrono::milliseconds timeout, std::function<Keychain::Result(GCancellable*)> call)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Keychain::Result> result;
        GCancellable* cancellable = g_cancellable_new();
        // Runs when the last of caller and worker lets go. A result still here arrived after the
        // timeout, so its secret bytes are zeroed before being freed.
        ~Shared()
        {
            if (result)
                result->data.fill('\0');
            g_object_unref(cancellable);
        }
    };
    auto shared = std::make_shared<Shared>();
    // The thread holds its own reference to the shared block, because after a timeout it goes on
    // using the mutex and cancellable when the caller has already returned.
    std::thread([shared, call = std::move(call)] {
        // Called without the lock; holding it would keep the caller from waking at its timeout.
        Keychain::Result result = call(shared->cancellable);
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->done.notify_all();
    }).detach();

    std::unique_lock lock(shared->mutex);
    // The predicate covers spurious wake-ups and a worker that finished before the wait began.
    if (!shared->done.wait_for(lock, timeout, [&] { return shared->result.has_value(); })) {
        // Cancelling is only a request: a store or remove reported as timedOut may still have
        // taken effect.
        g_cancellable_cancel(shared->cancellable);
        return {Keychain::Status::timedOut, {}, {}};
    }
    // Moves the result out and leaves the shared slot empty, so the destructor finds nothing to
    // zero.
    return std::exchange(shared->result, std::nullopt).value();
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds timeout) : timeout_(timeout) {}

Keychain::Result SecretServiceKeychain::read(const QString& service, const QString& account)
{
    // Captures converted copies, since the worker may outlive the caller's strings.
    return bounded(timeout_, [service = service.toUtf8(), account = account.toUtf8()](GCancellable* cancellable) {
        return readItem(service, account, cancellable);
    });
}

Keychain::Result SecretServiceKeychain::store(const QString& service, const QString& account, const QByteArray& data,
                                              const QString& label)
{
    // The worker's own copy of the secret, wiped when it is done with it, even after a timeout.
    auto secret = std::make_shared<QByteArray>(data.constData(), data.size());
    return bounded(timeout_, [service = service.toUtf8(), account = account.toUtf8(), secret,
                              label = label.toUtf8()](GCancellable* cancellable) {
        Keychain::Result result = storeItem(service, account, *secret, label, cancellable);
        // Reached whether storing succeeded or failed; the pointer allows changing the bytes from
        // within a const closure.
        wipe(*secret);
        return result;
    });
}

Keychain::Result SecretServiceKeychain::remove(const QString& service, const QString& account)
{
    return bounded(timeout_, [service = service.toUtf8(), account = account.toUtf8()](GCancellable* cancellable) {
        return removeItem(service, account, cancellable);
    });
}

bool SecretServiceKeychain::serviceReachable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    // A failed D-Bus reply yields false here and falls through to the activatable names, where a
    // service not yet running but startable on demand also counts.
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

} // namespace qb
