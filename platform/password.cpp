// Hashed passwords through the system's crypt(3): a script may hold a hash
// in place of the plain word, so that reading the script does not give the
// password away.
#include <crypt.h>

#include <cstring>

#include "platform/platform.h"

int Platform_Password_Check(const char* hash, const char* typed) {
    // Only a hash of a method the library takes as sound counts: a plain
    // word that happens to look like an old DES hash stays a plain word.
    if (!hash || !typed || crypt_checksalt(hash) != CRYPT_SALT_OK) return password_not_hashed;
    static crypt_data work;
    std::memset(&work, 0, sizeof work);
    const char* result = crypt_r(typed, hash, &work);
    bool same = result && result[0] != '*' && std::strcmp(result, hash) == 0;
    std::memset(&work, 0, sizeof work);
    return same ? password_matches : password_differs;
}
