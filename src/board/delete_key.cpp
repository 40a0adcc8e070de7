// Delete keys: a salted, slow hash to keep, and the check of a typed key against it.
#include "board/delete_key.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace k5::board {

namespace {

constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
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
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                        kSaltBytes / sizeof(quint32));
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + salt.toHex().toStdString() + "$" +
         Derive(NormalizedDeleteKey(key), salt, kIterations).toHex().toStdString();
}

bool DeleteKeyMatches(const std::string& key, const std::string& stored) {
  const QStringList parts = QString::fromStdString(stored).split('$');
  if (parts.size() != 4 || (parts[0] != kScheme && parts[0] != kPlainScheme)) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
  const QByteArray want = QByteArray::fromHex(parts[3].toLatin1());
  const QByteArray got = Derive(parts[0] == kScheme ? NormalizedDeleteKey(key) : key, salt, iterations);
  if (want.size() != got.size() || want.isEmpty()) return false;
  // Every byte compared, so the time taken says nothing about how much matched.
  unsigned char diff = 0;
  for (qsizetype i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(got[i] ^ want[i]);
  return diff == 0;
}

}  // namespace k5::board
