#pragma once
#include <QString>

// Per-user protection of stored passwords: libsodium secretbox under a random key, made on first
// use. The key is kept in the desktop's Secret Service where one runs (a key file from before is
// moved there), else in a 0600 file in the user's config folder ($XDG_CONFIG_HOME/DRAV/velmora.key).
namespace vl::secret {

// The protected form of a text, printable, to be stored in a profile or ini value.
// Empty stays empty. Returns an empty string only when the key cannot be had (`ok` false).
QString Protect(const QString& clear, bool* ok = nullptr);

// The clear text of a stored value. A value that cannot be unprotected (stored in the clear by
// hand or by an older version, or protected under another key) is returned as it stands.
QString Unprotect(const QString& stored);

// True when the value is in the protected form and opens under this user's key.
bool IsProtected(const QString& stored);

}   // namespace vl::secret
