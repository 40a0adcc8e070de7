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

// A delete token: 32 random bytes as "k5del-" and 43 base64url characters,
// given once when a post is made. Unguessable, so its hash is a plain SHA-256
// (hex) and a try needs no waiting.
std::string NewDeleteToken();
std::string HashDeleteToken(const std::string& token);
// Whether `text` is a delete token whose hash is `stored` (non-empty).
bool DeleteTokenMatches(const std::string& text, const std::string& stored);

}  // namespace k5::board
