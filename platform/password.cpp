// Hashed passwords through the system's crypt(3): a script may hold a hash
// in place of the plain word, so that reading the script does not give the
// password away.
#include <crypt.h>

#include <cstring>
#include <string.h>

#include "platform/platform.h"
#include "platform/posix.h"

namespace {
// A typed word holds at most 140 bytes, each up to four in host text.
constexpr std::size_t typed_host_room = 140 * 4 + 1;
}  // namespace

int Platform_Password_Check(const char* hash, const char* typed) {
    // Only a hash of a method the library takes as sound counts: a plain
    // word that happens to look like an old DES hash stays a plain word.
    if (!hash || !typed || crypt_checksalt(hash) != CRYPT_SALT_OK) return password_not_hashed;
    // The hash was made from the word as the host writes it: UTF-8 on a
    // UTF-8 host, whatever code page the edition keeps it in.
    char host_word[typed_host_room];
    if (!Platform_Host_Text(typed, host_word, sizeof host_word)) return password_differs;
    // In the large-data section, apart from the globals every start writes.
    VX_SELDOM_TOUCHED static crypt_data work;
    std::memset(&work, 0, sizeof work);
    const char* result = crypt_r(host_word, hash, &work);
    bool same = result && result[0] != '*' && std::strcmp(result, hash) == 0;
    explicit_bzero(&work, sizeof work);
    explicit_bzero(host_word, sizeof host_word);
    return same ? password_matches : password_differs;
}
