/*
 * Checks and normalises a board address, and posts a JSON body, blocking until the reply has
 * finished.
 */
#include "qt/board_post.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace k5 {

namespace {

constexpr int kTimeoutMs = 60000;

}  // namespace

bool QtPostTransport::BoardFolder(const std::string& board_url, std::string& folder) {
  const QUrl base(QString::fromStdString(board_url), QUrl::StrictMode);
  if (!base.isValid() || base.isRelative() || (base.scheme() != "http" && base.scheme() != "https") ||
      base.host().isEmpty())
    return false;
  QUrl own = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
  if (!own.path().endsWith('/')) own.setPath(own.path() + '/');
  folder = own.toString().toStdString();
  return true;
}

PostAnswer QtPostTransport::Post(const std::string& url, std::string& body) {
  QNetworkRequest http(QUrl(QString::fromStdString(url)));
  http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  http.setRawHeader("Accept", "application/json");
  http.setTransferTimeout(kTimeoutMs);

  QNetworkAccessManager network;
  QNetworkReply* reply = network.post(http, QByteArray::fromStdString(body));
  QEventLoop loop;
  // finished comes after errors and the transfer timeout too, so the loop ends in those cases as
  // well.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();

  PostAnswer answer;
  // With no HTTP response the attribute is an invalid variant and the status becomes 0; the reason
  // is then in why.
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll().toStdString();
  answer.why = reply->errorString().toStdString();
  reply->deleteLater();
  return answer;
}

}  // namespace k5
