#pragma once
#include <QByteArray>

// The desktop's Secret Service (through QtKeychain), where the protection key is kept when one
// runs. Its calls block the calling thread until the service answered, at most a bound (a locked
// keyring may ask the user first); the service's jobs run on a thread of this module.
namespace vl::secret::service {

enum class Result {
    Ok,
    Missing,       // the service runs and holds no key
    Unavailable,   // no service, no answer in time, or it refused
};

// The stored key of this desktop user.
Result ReadKey(QByteArray* key);
// Stores the key; false when the service cannot keep it.
bool WriteKey(const QByteArray& key);

}   // namespace vl::secret::service
