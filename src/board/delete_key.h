// Delete keys are kept only as salted, slow hashes: a copied database does not
// give away the keys people may have used elsewhere.
#pragma once

#include <string>

namespace k5::board {

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" of `key`, with a fresh salt.
std::string HashDeleteKey(const std::string& key);

// Whether `key` gives `stored` (a HashDeleteKey result); false for anything else.
bool DeleteKeyMatches(const std::string& key, const std::string& stored);

}  // namespace k5::board
