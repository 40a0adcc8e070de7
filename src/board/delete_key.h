// Delete keys are kept only as salted, slow hashes: a copied database does not
// give away the keys people may have used elsewhere.
#pragma once

#include <string>

namespace k5::board {

// The key as it is hashed: NFKC, so that a key typed in full-width form (or
// with composed and decomposed kana) gives the same hash.
std::string NormalizedDeleteKey(const std::string& key);

// "pbkdf2-sha256-nfkc$<iterations>$<salt hex>$<hash hex>" of the normalised
// `key`, with a fresh salt.
std::string HashDeleteKey(const std::string& key);

// Whether `key` gives `stored` (a HashDeleteKey result, or an older
// "pbkdf2-sha256$…" hash of the key as typed); false for anything else.
bool DeleteKeyMatches(const std::string& key, const std::string& stored);

}  // namespace k5::board
