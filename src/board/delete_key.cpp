// Delete keys: a salted, slow hash to keep, and the check of a typed key against it.
#include "board/delete_key.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace k5::board {

namespace {

// Each new hash carries this count in its text and DeleteKeyMatches reads it from there, so
// raising it leaves stored hashes checkable.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
// Unlike the count, this length is not kept with a hash: with another value, Derive gives a size
// that SameBytes refuses for the hashes already stored.
constexpr int kHashBytes = 32;

QByteArray Derive(const std::string& key, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                            QByteArray::fromStdString(key), salt, iterations,
                                            kHashBytes);
}

// Hashes made before keys were normalised name the plain scheme; they were
// made from the key as typed and are checked that way.
const char kScheme[] = "pbkdf2-sha256-nfkc";
const char kPlainScheme[] = "pbkdf2-sha256";

}  // namespace

std::string NormalizedDeleteKey(const std::string& key) {
  return QString::fromUtf8(key.data(), qsizetype(key.size()))
      .normalized(QString::NormalizationForm_KC)
      .toStdString();
}

std::string HashDeleteKey(const std::string& key) {
  QByteArray salt(kSaltBytes, '\0');
  // The generator fills whole 32-bit words, here 16 / 4 = 4 of them, so the salt size must stay a
  // multiple of four or its last bytes remain zero.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                        kSaltBytes / sizeof(quint32));
  // Neither the scheme, the number nor the hex can contain "$", so DeleteKeyMatches gets exactly
  // four parts back when it splits there.
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + salt.toHex().toStdString() + "$" +
         Derive(NormalizedDeleteKey(key), salt, kIterations).toHex().toStdString();
}

namespace {

constexpr char kTokenPrefix[] = "k5del-";
constexpr int kTokenBytes = 32;

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  // Two empty arrays do not match: a stored hash whose hex decodes to nothing must not accept a
  // key.
  if (a.size() != b.size() || a.isEmpty()) return false;
  // Every byte compared, so the time taken says nothing about how much matched.
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string NewDeleteToken() {
  QByteArray bytes(kTokenBytes, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kTokenBytes / sizeof(quint32));
  return kTokenPrefix +
         bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// The whole text is hashed, prefix included, so a changed prefix would make the tokens already
// given out fail.
std::string HashDeleteToken(const std::string& token) {
  return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256).toHex().toStdString();
}

bool DeleteTokenMatches(const std::string& text, const std::string& stored) {
  const QString token = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
  // Six characters of prefix, then 32 bytes as unpadded base64: 256 bits at 6 a character need 43.
  // Blanks around a pasted token are already trimmed. A post without a token hash matches nothing.
  if (stored.empty() || !token.startsWith(kTokenPrefix) || token.size() != 6 + 43) return false;
  return SameBytes(QByteArray::fromStdString(HashDeleteToken(token.toStdString())),
                   QByteArray::fromStdString(stored));
}

bool DeleteKeyMatches(const std::string& key, const std::string& stored) {
  const QStringList parts = QString::fromStdString(stored).split('$');
  if (parts.size() != 4 || (parts[0] != kScheme && parts[0] != kPlainScheme)) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  // The count comes from the stored text, so it is bounded before the slow derivation runs; "abc",
  // 0 or 10000001 ends here as no match.
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
  const QByteArray want = QByteArray::fromHex(parts[3].toLatin1());
  const QByteArray got = Derive(parts[0] == kScheme ? NormalizedDeleteKey(key) : key, salt, iterations);
  return SameBytes(got, want);
}

}  // namespace k5::board
